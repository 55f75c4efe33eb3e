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
    // What carries white text: the accent's fill (buttons, chips, selected tabs) and the red of a
    // destructive or live mark. White on them reads at 4.5:1 and more.
    QColor accentFill;
    QColor dangerFill;
    // Texts and symbols in a colour of their own, each at 4.5:1 and more on the background, the
    // panel and the card: the accent as text, errors, warnings, success, and the rating's star
    // (3:1, a symbol).
    QColor accentText;
    QColor danger;
    QColor warning;
    QColor success;
    QColor rating;
    // The track of an off switch and the unfilled part of a slider: 3:1 on the page.
    QColor track;
    // Hints and disabled controls' text: the text colour at this opacity still reads at 4.5:1 on
    // the page, the panel and the card.
    double hintOpacity = 0.55;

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
