#include "ui/shell/tab_fit.h"

namespace tab_fit {

namespace {

// The width of the shown tabs side by side, each with the width `widthOf` gives it.
template <typename WidthOf>
double rowWidth(const QList<bool> &shown, const Room &room, bool overflow, WidthOf widthOf)
{
    double width = 0;
    int count = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (!shown.at(i))
            continue;
        width += widthOf(i) + (count > 0 ? room.spacing : 0);
        ++count;
    }
    if (overflow)
        width += room.overflowWidth + (count > 0 ? room.spacing : 0);
    return width;
}

} // namespace

Layout fit(const QList<TabWidths> &tabs, int selected, const Room &room)
{
    const qsizetype n = tabs.size();
    if (selected >= n)
        selected = -1;
    const QList<bool> all(n, true);
    const auto labelled = [&](qsizetype i) { return tabs.at(i).labelled; };
    const auto selectedLabelled = [&](qsizetype i) {
        return i == selected ? tabs.at(i).labelled : tabs.at(i).icon;
    };

    if (!room.compact && rowWidth(all, room, false, labelled) <= room.width)
        return {.labels = true, .selectedLabelled = selected >= 0, .shown = all};
    if (rowWidth(all, room, false, selectedLabelled) <= room.width)
        return {.selectedLabelled = selected >= 0, .shown = all};

    // The overflow button, the tab of the section shown, then the others in their order as long
    // as they fit; first beside the playlists and settings buttons, then in their room too.
    const bool systemMayFold = room.systemWidth > 0;
    for (const bool systemFolded : {false, true}) {
        if (systemFolded && !systemMayFold)
            break;
        const double width = room.width + (systemFolded ? room.systemWidth : 0);
        for (const bool withLabel : {true, false}) {
            if (withLabel && selected < 0)
                continue;
            QList<bool> shown(n, false);
            const auto widthOf = [&](qsizetype i) {
                return i == selected && withLabel ? tabs.at(i).labelled : tabs.at(i).icon;
            };
            if (selected >= 0)
                shown[selected] = true;
            if (rowWidth(shown, room, true, widthOf) > width)
                continue;
            for (qsizetype i = 0; i < n; ++i) {
                if (i == selected)
                    continue;
                shown[i] = true;
                if (rowWidth(shown, room, true, widthOf) > width) {
                    shown[i] = false;
                    break;
                }
            }
            return {.selectedLabelled = withLabel,
                    .shown = shown,
                    .overflow = true,
                    .systemFolded = systemFolded};
        }
    }
    // Not even the tab of the section shown fits: every tab is in the menu.
    return {.shown = QList<bool>(n, false), .overflow = true, .systemFolded = systemMayFold};
}

} // namespace tab_fit
