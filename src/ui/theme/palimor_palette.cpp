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
    case DarkPaletteKind::black:
        return {0xFF000000, 0xFF0B0B0B, 0xFF181818};
    case DarkPaletteKind::night:
        break;
    }
    return {0xFF080A12, 0xFF0E121D, 0xFF171C2C};
}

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
    p.heroBase = argb(variantColours(variant).background);
    return p;
}

QColor PalimorPalette::withAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}
