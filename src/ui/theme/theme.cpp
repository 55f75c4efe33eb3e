/*
 * Holds the shared colours on screen and fades from one palette to another. setPalette takes the
 * colours on screen as the start and the new palette as the target. It then either jumps with
 * step(1.0) or starts a linear 0-to-1 animation whose values drive step. step mixes every colour
 * and the text colour and emits coloursChanged. dark switches to the target at once, while the
 * colours follow over fadeMs.
 */
#include "ui/theme/theme.h"

#include <algorithm>

#include <QQmlEngine>
#include <QVariantAnimation>

namespace {

QColor mix(const QColor &a, const QColor &b, double t)
{
    const auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

// Text colours follow the page between the two brightnesses, so they fade with it.
QColor onSurface(const PalimorPalette &p)
{
    return p.dark ? QColor::fromRgba(0xFFE8EAF2) : QColor::fromRgba(0xFF15171E);
}

} // namespace

Theme &Theme::shared()
{
    // The instance is created once, on first use; C++ ownership keeps the QML engine from deleting
    // it.
    static Theme *theme = [] {
        auto *t = new Theme(nullptr);
        QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
        return t;
    }();
    return *theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    return &shared();
}

Theme::Theme(QObject *parent)
    : QObject(parent)
    , m_fade(new QVariantAnimation(this))
{
    const PalimorPalette initial = PalimorPalette::darkPalette(DarkPaletteKind::night);
    m_from = m_to = m_now = initial;
    m_textFrom = m_textNow = onSurface(initial);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QEasingCurve::Linear);
    m_fade->setDuration(m_fadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { step(v.toDouble()); });
}

void Theme::setPalette(const PalimorPalette &palette, bool animate)
{
    // Once something has been shown, a repeat of the current target is ignored; the first call
    // always applies.
    if (m_shown && palette == m_to)
        return;
    m_fade->stop();
    const bool wasDark = m_to.dark;
    // Starting from m_now lets a fade that is interrupted halfway continue from the colours on
    // screen instead of jumping.
    m_from = m_now;
    // On the first call the text starts at the target's own colour, so it never fades from the
    // constructor's default.
    m_textFrom = m_shown ? m_textNow : onSurface(palette);
    m_to = palette;
    if (!m_shown || !animate || m_fadeMs <= 0) {
        m_shown = true;
        step(1.0);
    } else {
        m_fade->start();
    }
    // dark reads m_to, which has just changed, and in the animated path step has not run yet, so
    // this emission is what tells QML.
    if (wasDark != m_to.dark)
        Q_EMIT coloursChanged();
}

void Theme::step(double t)
{
    m_now.dark = m_to.dark;
    m_now.background = mix(m_from.background, m_to.background, t);
    m_now.panel = mix(m_from.panel, m_to.panel, t);
    m_now.card = mix(m_from.card, m_to.card, t);
    m_now.divider = mix(m_from.divider, m_to.divider, t);
    m_now.inputFill = mix(m_from.inputFill, m_to.inputFill, t);
    m_now.accent = mix(m_from.accent, m_to.accent, t);
    m_now.heroBase = mix(m_from.heroBase, m_to.heroBase, t);
    m_now.accentFill = mix(m_from.accentFill, m_to.accentFill, t);
    m_now.dangerFill = mix(m_from.dangerFill, m_to.dangerFill, t);
    m_now.accentText = mix(m_from.accentText, m_to.accentText, t);
    m_now.danger = mix(m_from.danger, m_to.danger, t);
    m_now.warning = mix(m_from.warning, m_to.warning, t);
    m_now.success = mix(m_from.success, m_to.success, t);
    m_now.rating = mix(m_from.rating, m_to.rating, t);
    m_now.track = mix(m_from.track, m_to.track, t);
    // hintOpacity fades the same way: 0.58 moving towards 0.65 at t = 0.5 gives 0.615.
    m_now.hintOpacity = m_from.hintOpacity + (m_to.hintOpacity - m_from.hintOpacity) * t;
    m_textNow = mix(m_textFrom, onSurface(m_to), t);
    Q_EMIT coloursChanged();
}

QColor Theme::text() const
{
    return m_textNow;
}

QColor Theme::textDim() const
{
    return PalimorPalette::withAlpha(text(), 0.72);
}

QColor Theme::hint() const
{
    return PalimorPalette::withAlpha(text(), m_now.hintOpacity);
}

void Theme::setFadeMs(int ms)
{
    if (ms == m_fadeMs)
        return;
    m_fadeMs = ms;
    // The animation gets at least 1 ms, while m_fadeMs keeps the value given, so a value of zero
    // or below makes setPalette jump.
    m_fade->setDuration(std::max(ms, 1));
    Q_EMIT fadeMsChanged();
}

QColor Theme::withOpacity(const QColor &colour, double opacity)
{
    QColor out = colour;
    // Unlike withAlpha, this clamps the opacity: 1.4 gives full alpha.
    out.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return out;
}
