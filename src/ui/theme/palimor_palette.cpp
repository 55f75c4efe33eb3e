/*
 * Builds the dark and light palettes from fixed colours. The dark variant chooses only three
 * surface colours, through variantColours: the dark palette takes all three, and the light palette
 * takes only the variant's background, as its heroBase. withAlpha replaces a colour's alpha as
 * given, without clamping it.
 */
#include "ui/theme/palimor_palette.h"

namespace {

struct Variant
{
    QRgb background;
    QRgb panel;
    QRgb card;
};

Variant variantColours(DarkPaletteKind variant)
{
    switch (variant) {
    // Only black has colours of its own; night and any other value fall through to the colours
    // after the switch.
    case DarkPaletteKind::black:
        return {0xFF000000, 0xFF0B0B0B, 0xFF181818};
    case DarkPaletteKind::night:
        break;
    }
    return {0xFF080A12, 0xFF0E121D, 0xFF171C2C};
}

// Values are read as #AARRGGBB, so the top byte is the alpha.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

} // namespace

PalimorPalette PalimorPalette::darkPalette(DarkPaletteKind variant)
{
    const Variant v = variantColours(variant);
    PalimorPalette p;
    p.dark = true;
    p.background = argb(v.background);
    p.panel = argb(v.panel);
    p.card = argb(v.card);
    p.divider = argb(0x14FFFFFF);
    p.inputFill = argb(0x17FFFFFF);
    p.accent = argb(0xFF2F7BFF);
    p.heroBase = argb(v.background);
    p.accentFill = argb(0xFF1F66E5);
    p.dangerFill = argb(0xFFC8281E);
    p.accentText = argb(0xFF6AA4FF);
    p.danger = argb(0xFFFF7B7B);
    p.warning = argb(0xFFFFB74D);
    p.success = argb(0xFF4CD07D);
    p.rating = argb(0xFFFFC107);
    p.track = argb(0xFF6B7283);
    p.hintOpacity = 0.58;
    return p;
}

PalimorPalette PalimorPalette::lightPalette(DarkPaletteKind variant)
{
    PalimorPalette p;
    p.dark = false;
    p.background = argb(0xFFF2F2F7);
    p.panel = argb(0xFFE9E9EF);
    p.card = argb(0xFFFFFFFF);
    p.divider = argb(0x1F000000);
    p.inputFill = argb(0x0F000000);
    p.accent = argb(0xFF1F63DC);
    // The light palette still asks the variant for heroBase, so changing the dark variant also
    // changes title backdrops in the light theme.
    p.heroBase = argb(variantColours(variant).background);
    p.accentFill = argb(0xFF1F63DC);
    p.dangerFill = argb(0xFFC8281E);
    p.accentText = argb(0xFF1A56C4);
    p.danger = argb(0xFFB3261E);
    p.warning = argb(0xFF9A5200);
    p.success = argb(0xFF17703C);
    p.rating = argb(0xFF9C6F00);
    p.track = argb(0xFF7D808A);
    p.hintOpacity = 0.65;
    return p;
}

QColor PalimorPalette::withAlpha(QColor colour, double opacity)
{
    // The opacity is narrowed to float and not clamped here.
    colour.setAlphaF(float(opacity));
    return colour;
}
