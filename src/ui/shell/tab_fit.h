#pragma once

#include <QList>

// How the top bar's tabs share the room between the leading item and the buttons at the end.
// The row never scrolls and never cuts a tab: it gives up labels first (icons, the tab of the
// section shown keeping its label), then puts the tabs that do not fit into the menu of an
// overflow button at its end, the tab of the section shown always staying in the row; only when
// even that tab and the button lack room do the playlists and settings buttons go into that menu.
namespace tab_fit {

// What one tab takes with its label and as its icon alone.
struct TabWidths
{
    double labelled = 0;
    double icon = 0;
};

struct Room
{
    // The row's width with the playlists and settings buttons beside it.
    double width = 0;
    // Between two tabs, and between the last tab and the overflow button.
    double spacing = 0;
    double overflowWidth = 0;
    // What the row gains when the playlists and settings buttons go into the menu; 0 when they
    // have to stay (their section is shown).
    double systemWidth = 0;
    // A compact bar shows icons, the tab of the section shown with its label.
    bool compact = false;
};

struct Layout
{
    // Every tab in the row with its label.
    bool labels = false;
    // Icons, the tab of the section shown with its label.
    bool selectedLabelled = false;
    // By tab: in the row; the others are entries of the overflow menu.
    QList<bool> shown;
    bool overflow = false;
    bool systemFolded = false;

    bool operator==(const Layout &) const = default;
};

// `selected` is the index of the tab of the section shown, or -1 when no tab stands for it.
Layout fit(const QList<TabWidths> &tabs, int selected, const Room &room);

} // namespace tab_fit
