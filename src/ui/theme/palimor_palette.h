#pragma once

#include "core/models/enums.h"

#include <QColor>

// The colours of one brightness. The dark variant chooses the background, panel and card of the
// dark palette; the light palette keeps the variant's background as the backdrop of title pages,
// so those stay dark in the light theme too.
struct PalimorPalette
{
    bool dark = true;
    QColor background;
    QColor panel;
    QColor card;
    QColor divider;
    QColor inputFill;
    QColor accent;
    QColor heroBase;

    // The accent at 15 % opacity: focus and hover fills.
    QColor cardHover() const { return withAlpha(accent, 0.15); }
    // The accent at 35 % opacity: the current entry of a menu, which sits on a card's colour.
    QColor menuCurrent() const { return withAlpha(accent, 0.35); }

    static PalimorPalette darkPalette(DarkPaletteKind variant);
    static PalimorPalette lightPalette(DarkPaletteKind variant);

    // The colour with its alpha replaced by `opacity` (0..1).
    static QColor withAlpha(QColor colour, double opacity);

    bool operator==(const PalimorPalette &) const = default;
};
