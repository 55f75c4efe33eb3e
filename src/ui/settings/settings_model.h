#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "ui/base/services_model.h"

struct AppSettings;

// The settings page's groups "Reproducción", "Apariencia", "Datos" and "Acerca de": the value each
// row shows and what its control stores. Every change goes to the controller as a copy of the
// settings with one field replaced, and the rows follow the controller's notifications.
class SettingsModel : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool autoplay READ autoplay NOTIFY changed)
    // Enumerations as ints.
    Q_PROPERTY(int liveFormat READ liveFormat NOTIFY changed)
    Q_PROPERTY(QString liveFormatDetail READ liveFormatDetail NOTIFY changed)
    Q_PROPERTY(double vodBufferSeconds READ vodBufferSeconds NOTIFY changed)
    Q_PROPERTY(QString vodBufferLabel READ vodBufferLabel NOTIFY changed)
    Q_PROPERTY(double nextEpisodeLeadSeconds READ nextEpisodeLeadSeconds NOTIFY changed)
    Q_PROPERTY(QString nextEpisodeLeadLabel READ nextEpisodeLeadLabel NOTIFY changed)
    Q_PROPERTY(bool allowInsecureFallback READ allowInsecureFallback NOTIFY changed)
    Q_PROPERTY(QString userAgent READ userAgent NOTIFY changed)
    Q_PROPERTY(int appearance READ appearance NOTIFY changed)
    Q_PROPERTY(int darkPalette READ darkPalette NOTIFY changed)
    Q_PROPERTY(int ratingScale READ ratingScale NOTIFY changed)
    Q_PROPERTY(int language READ language NOTIFY changed)
    Q_PROPERTY(QString languageDetail READ languageDetail NOTIFY changed)
    Q_PROPERTY(bool showSignalMeter READ showSignalMeter NOTIFY changed)
    Q_PROPERTY(QString cacheMinutesText READ cacheMinutesText NOTIFY changed)
    Q_PROPERTY(bool canLowerCacheMinutes READ canLowerCacheMinutes NOTIFY changed)
    Q_PROPERTY(bool canRaiseCacheMinutes READ canRaiseCacheMinutes NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    // {value, label} entries of the menus and segmented choices.
    Q_PROPERTY(QVariantList liveFormats READ liveFormats NOTIFY changed)
    Q_PROPERTY(QVariantList appearances READ appearances NOTIFY changed)
    Q_PROPERTY(QVariantList darkPalettes READ darkPalettes NOTIFY changed)
    Q_PROPERTY(QVariantList ratingScales READ ratingScales NOTIFY changed)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed)

public:
    static constexpr double kSliderMin = 5;
    static constexpr double kVodBufferMax = 120;
    static constexpr double kNextEpisodeLeadMax = 180;
    static constexpr qint64 kCacheMinutesMin = 5;
    static constexpr qint64 kCacheMinutesMax = 1440;
    static constexpr qint64 kCacheMinutesStep = 15;

    explicit SettingsModel(QObject *parent = nullptr);

    bool autoplay() const;
    int liveFormat() const;
    QString liveFormatDetail() const;
    double vodBufferSeconds() const;
    QString vodBufferLabel() const { return secondsLabel(vodBufferSeconds()); }
    double nextEpisodeLeadSeconds() const;
    QString nextEpisodeLeadLabel() const { return secondsLabel(nextEpisodeLeadSeconds()); }
    bool allowInsecureFallback() const;
    QString userAgent() const;
    int appearance() const;
    int darkPalette() const;
    int ratingScale() const;
    int language() const;
    QString languageDetail() const;
    bool showSignalMeter() const;
    QString cacheMinutesText() const;
    bool canLowerCacheMinutes() const;
    bool canRaiseCacheMinutes() const;
    QString versionText() const;
    bool checking() const { return m_checking; }
    QVariantList liveFormats() const;
    QVariantList appearances() const;
    QVariantList darkPalettes() const;
    QVariantList ratingScales() const;
    QVariantList languages() const;

    Q_INVOKABLE void setAutoplay(bool on);
    Q_INVOKABLE void setLiveFormat(int format);
    // A slider moved: a multiple of 5 between 5 and the slider's end is stored.
    Q_INVOKABLE void setVodBufferSeconds(double seconds);
    Q_INVOKABLE void setNextEpisodeLeadSeconds(double seconds);
    Q_INVOKABLE void setAllowInsecureFallback(bool on);
    // Enter in the user-agent field.
    Q_INVOKABLE void submitUserAgent(const QString &text);
    // The field lost its focus: stored when it differs from the stored one.
    Q_INVOKABLE void leaveUserAgent(const QString &text);
    Q_INVOKABLE void setAppearance(int mode);
    Q_INVOKABLE void setDarkPalette(int palette);
    Q_INVOKABLE void setRatingScale(int scale);
    Q_INVOKABLE void setLanguage(int language);
    Q_INVOKABLE void setShowSignalMeter(bool on);
    // "−" (a negative step) or "+" of the catalogue refresh.
    Q_INVOKABLE void stepCacheMinutes(int direction);
    Q_INVOKABLE void clearRecents();
    // "Buscar actualizaciones": a newer version shows as the shell's dialog; the other outcomes
    // come as a message.
    Q_INVOKABLE void checkUpdates();
    // The page went away: a check that ends later tells nothing.
    Q_INVOKABLE void dismiss();

    // A slider's position for a stored value: clamped to 5..max.
    Q_INVOKABLE static double sliderPosition(double value, double max);
    // The value rounded to an integer, then " s".
    static QString secondsLabel(double value);
    // A slider's value as stored: the nearest multiple of 5 within 5..max.
    static double sliderValue(double value, double max);
    // The catalogue refresh one step down (direction < 0) or up, kept within 5..1440.
    static qint64 steppedCacheMinutes(qint64 minutes, int direction);

Q_SIGNALS:
    void changed();
    // A short message for the user ("Tienes la última versión de Palimor.").
    void message(const QString &text);

private:
    void useServices(UiServices *services) override;
    const AppSettings &settings() const;
    template <typename Change>
    void update(Change change);
    QCoro::Task<> runCheck();

    bool m_checking = false;
    bool m_shown = true;
};
