#pragma once

#include "ui/theme/palimor_palette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QVariantAnimation;

// The colours every screen draws with. A new palette fades in linearly over 200 ms; the values
// read here are the ones on screen at the moment.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark NOTIFY coloursChanged)
    Q_PROPERTY(QColor background READ background NOTIFY coloursChanged)
    Q_PROPERTY(QColor panel READ panel NOTIFY coloursChanged)
    Q_PROPERTY(QColor card READ card NOTIFY coloursChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY coloursChanged)
    Q_PROPERTY(QColor inputFill READ inputFill NOTIFY coloursChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY coloursChanged)
    Q_PROPERTY(QColor heroBase READ heroBase NOTIFY coloursChanged)
    Q_PROPERTY(QColor cardHover READ cardHover NOTIFY coloursChanged)
    Q_PROPERTY(QColor menuCurrent READ menuCurrent NOTIFY coloursChanged)
    // Text on the page, dimmed text and hints.
    Q_PROPERTY(QColor text READ text NOTIFY coloursChanged)
    Q_PROPERTY(QColor textDim READ textDim NOTIFY coloursChanged)
    Q_PROPERTY(QColor hint READ hint NOTIFY coloursChanged)
    // Destructive actions and errors.
    Q_PROPERTY(QColor danger READ danger NOTIFY coloursChanged)
    // Fills that carry white text (`onAccent`): the accent's and the red of what deletes or is live.
    Q_PROPERTY(QColor accentFill READ accentFill NOTIFY coloursChanged)
    Q_PROPERTY(QColor dangerFill READ dangerFill NOTIFY coloursChanged)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    // The accent as the colour of a text or symbol on the page.
    Q_PROPERTY(QColor accentText READ accentText NOTIFY coloursChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY coloursChanged)
    Q_PROPERTY(QColor success READ success NOTIFY coloursChanged)
    Q_PROPERTY(QColor rating READ rating NOTIFY coloursChanged)
    // An off switch's track and a slider's unfilled part.
    Q_PROPERTY(QColor track READ track NOTIFY coloursChanged)
    // The accent of a symbol over a picture on a dark disc (a title page's favourite heart).
    Q_PROPERTY(QColor accentOverPicture READ accentOverPicture CONSTANT)
    // The series tag of a search result and its text.
    Q_PROPERTY(QColor seriesTag READ seriesTag CONSTANT)
    Q_PROPERTY(QColor onSeriesTag READ onSeriesTag CONSTANT)
    // A disabled control drops its fill to `inputFill` and shows its text and symbols in this
    // colour: it reads as disabled by the missing fill and the dimmer text, yet still at 4.5:1,
    // never by fading the whole control.
    Q_PROPERTY(QColor disabledText READ disabledText NOTIFY coloursChanged)
    // The duration of the fade between palettes, in milliseconds.
    Q_PROPERTY(int fadeMs READ fadeMs WRITE setFadeMs NOTIFY fadeMsChanged)

public:
    static Theme &shared();
    static Theme *create(QQmlEngine *, QJSEngine *);

    // Not default-constructible, so QML takes the shared instance from create().
    explicit Theme(QObject *parent);

    // The palette being faded to (or shown).
    const PalimorPalette &target() const { return m_to; }
    // Shows `palette`: at once when `animate` is false or nothing was shown before, else faded.
    void setPalette(const PalimorPalette &palette, bool animate = true);

    bool dark() const { return m_to.dark; }
    QColor background() const { return m_now.background; }
    QColor panel() const { return m_now.panel; }
    QColor card() const { return m_now.card; }
    QColor divider() const { return m_now.divider; }
    QColor inputFill() const { return m_now.inputFill; }
    QColor accent() const { return m_now.accent; }
    QColor heroBase() const { return m_now.heroBase; }
    QColor cardHover() const { return m_now.cardHover(); }
    QColor menuCurrent() const { return m_now.menuCurrent(); }
    QColor text() const;
    QColor textDim() const;
    QColor hint() const;
    QColor danger() const { return m_now.danger; }
    QColor accentFill() const { return m_now.accentFill; }
    QColor dangerFill() const { return m_now.dangerFill; }
    static QColor onAccent() { return QColor(Qt::white); }
    QColor accentText() const { return m_now.accentText; }
    QColor warning() const { return m_now.warning; }
    QColor success() const { return m_now.success; }
    QColor rating() const { return m_now.rating; }
    QColor track() const { return m_now.track; }
    static QColor accentOverPicture() { return QColor::fromRgb(0x6A, 0xA4, 0xFF); }
    static QColor seriesTag() { return QColor::fromRgb(0x6F, 0xE3, 0xFF); }
    static QColor onSeriesTag() { return QColor::fromRgb(0x06, 0x2A, 0x33); }
    QColor disabledText() const { return hint(); }

    int fadeMs() const { return m_fadeMs; }
    void setFadeMs(int ms);

    // The colour with its alpha replaced: a colour "at 15 % opacity".
    Q_INVOKABLE static QColor withOpacity(const QColor &colour, double opacity);

Q_SIGNALS:
    void coloursChanged();
    void fadeMsChanged();

private:
    void step(double t);

    PalimorPalette m_from;
    PalimorPalette m_to;
    PalimorPalette m_now;
    QColor m_textFrom;
    QColor m_textNow;
    bool m_shown = false;
    int m_fadeMs = 200;
    QVariantAnimation *m_fade = nullptr;
};
