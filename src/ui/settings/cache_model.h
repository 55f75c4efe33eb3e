#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "ui/base/services_model.h"

class QTimer;

// The settings page's cache group: how much the catalogue caches, the artwork and the title data
// take on disk, measured on a worker when the page is shown and every 3 seconds while it stays
// (`active`); the artwork limit, the interval of the automatic cleaning and the cleanings on
// demand. The measurement also names the data folder for the group "Datos".
class CacheModel : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT

    // The page is shown: the measurement runs at once and then on every tick.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int intervalMs READ intervalMs WRITE setIntervalMs NOTIFY intervalMsChanged)
    Q_PROPERTY(bool measured READ measured NOTIFY usageChanged)
    Q_PROPERTY(QString dataFolder READ dataFolder NOTIFY usageChanged)
    // "12.5 MB de 500.0 MB"
    Q_PROPERTY(QString usageText READ usageText NOTIFY usageChanged)
    // Shares of the bar in thousandths, in the order artwork, catalogue, title data; empty while
    // there is nothing to show (one grey bar then).
    Q_PROPERTY(QVariantList weights READ weights NOTIFY usageChanged)
    // How much of the bar the three segments take together, in thousandths: the total's share of
    // the limit, as "8.5 MB de 500.0 MB" says; the rest of the bar is the empty track.
    Q_PROPERTY(int filled READ filled NOTIFY filledChanged)
    // The legend's texts in the same order: "Carátulas · 1.2 MB".
    Q_PROPERTY(QStringList legend READ legend NOTIFY usageChanged)
    Q_PROPERTY(QString limitText READ limitText NOTIFY prefsChanged)
    Q_PROPERTY(bool canLowerLimit READ canLowerLimit NOTIFY prefsChanged)
    Q_PROPERTY(bool canRaiseLimit READ canRaiseLimit NOTIFY prefsChanged)
    // The CacheInterval as an int, the {value, label} entries and the row's detail.
    Q_PROPERTY(int interval READ interval NOTIFY prefsChanged)
    Q_PROPERTY(QVariantList intervals READ intervals NOTIFY prefsChanged)
    Q_PROPERTY(QString autoDetail READ autoDetail NOTIFY prefsChanged)

public:
    struct Usage
    {
        qint64 catalogue = 0;
        qint64 artwork = 0;
        qint64 titleData = 0;
        qint64 total() const { return catalogue + artwork + titleData; }
        friend bool operator==(const Usage &, const Usage &) = default;
    };
    enum Cleaning { Artwork, Catalogue, Everything };
    Q_ENUM(Cleaning)

    static constexpr int kLimitStepMB = 100;

    explicit CacheModel(QObject *parent = nullptr);
    ~CacheModel() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    int intervalMs() const { return m_intervalMs; }
    void setIntervalMs(int ms);

    bool measured() const { return m_usage.has_value(); }
    std::optional<Usage> usage() const { return m_usage; }
    QString dataFolder() const { return m_dataFolder; }
    QString usageText() const;
    QVariantList weights() const;
    int filled() const { return m_filled; }
    QStringList legend() const;
    QString limitText() const;
    bool canLowerLimit() const;
    bool canRaiseLimit() const;
    int interval() const;
    QVariantList intervals() const;
    QString autoDetail() const;

    // "−" (a negative step) or "+" of the limit: 100 MB at a time within 100..5000.
    Q_INVOKABLE void stepLimit(int direction);
    Q_INVOKABLE void setInterval(int interval);
    // Cleaning as an int; nothing asks first. Every cleaning asked for runs even when one before
    // it fails; what could not be cleaned comes as a message at the end.
    Q_INVOKABLE void clean(int what);
    Q_INVOKABLE void copyDataFolder() const;
    // Measures now.
    Q_INVOKABLE void refreshUsage();

    // Byte counts for the user, in powers of 1000: "999 B", "1 KB", "1.0 MB", "1.00 GB".
    static QString bytes(qint64 n);
    // The share of `limit` that `total` bytes take, in thousandths (0..1000); anything at all shows
    // at least one thousandth, so a cache in use never draws as empty.
    static int filledShare(qint64 total, qint64 limit);
    // The data folder's own files: "cache-" files count as catalogue, "tmdb-cache.json" as title
    // data; subfolders are not looked into. Throws FileSystemError when the folder cannot be read.
    static Usage measureFolder(const QString &folder);

Q_SIGNALS:
    void activeChanged();
    void intervalMsChanged();
    void usageChanged();
    void prefsChanged();
    void filledChanged();
    // A measurement ended (also when it failed or was dropped).
    void measuredOnce();
    // A cleaning ended.
    void cleaned();
    // What a cleaning did, or what it could not clean ("No se pudo limpiar: Carátulas."), in the
    // user's words.
    void message(const QString &text);

private:
    void useServices(UiServices *services) override;
    QCoro::Task<> measure(quint64 generation);
    QCoro::Task<> runClean(Cleaning what);
    static QString cleanedText(Cleaning what);
    QCoro::Task<> saveLimit();
    QCoro::Task<> saveInterval();
    bool stillShown(quint64 generation) const { return m_active && generation == m_generation; }
    void updateFilled();

    QTimer *m_timer = nullptr;
    bool m_active = false;
    int m_intervalMs = 3000;
    quint64 m_generation = 0;
    std::optional<Usage> m_usage;
    QString m_dataFolder;
    int m_filled = 0;
};
