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
    QColor danger() const;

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
