#include "ui/shell/tab_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tab_fit::Layout;
using tab_fit::Room;

// Home, live, movies, series, radio, the library menu and downloads as the bar measures them:
// with their labels, and their icons alone.
const QList<tab_fit::TabWidths> kTabs = {{88, 44}, {120, 44}, {112, 44}, {92, 44},
                                         {86, 44}, {112, 44}, {118, 44}};

std::string shownText(const QList<bool> &shown)
{
    std::string out;
    for (const bool s : shown)
        out += s ? '1' : '0';
    return out;
}

TEST(TabFit, GivesUpLabelsThenFoldsTabsThenTheSystemButtons)
{
    struct Case
    {
        const char *what;
        double width;
        bool compact;
        int selected;
        double systemWidth;
        bool labels, selectedLabelled;
        std::string shown;
        bool overflow, systemFolded;
    };
    // Every tab side by side: 752 with labels; 400 as icons with one labelled; 332 as icons.
    const Case cases[] = {
        {"a wide bar shows every label", 752, false, 2, 96, true, true, "1111111", false, false},
        {"one pixel short, icons and the selected label", 751, false, 2, 96, false, true, "1111111", false,
         false},
        {"a compact bar never shows every label", 900, true, 2, 96, false, true, "1111111", false, false},
        {"the icons just fit", 400, true, 2, 96, false, true, "1111111", false, false},
        // The selected tab keeps its label beside the overflow button before other tabs show.
        {"labelled selected tab and the button", 160, true, 2, 96, false, true, "0010000", true, false},
        {"the label gives way to two tabs", 155, true, 2, 96, false, false, "1010000", true, false},
        {"the tabs before the selected one first", 260, true, 5, 96, false, true, "1100010", true, false},
        {"the last tab selected", 200, true, 6, 96, false, true, "0000001", true, false},
        // Not even the selected tab's icon beside the button: the playlists and settings go too.
        {"the system buttons fold", 5, true, 1, 96, false, false, "0100000", true, true},
        {"the system buttons' room takes a label", 80, true, 1, 96, false, true, "0100000", true, true},
        // The playlists or settings are shown: their buttons stay, no tab is selected.
        {"no selected tab, icons fold from the end", 322, true, -1, 0, false, false, "1111100", true, false},
        {"no room at all", 5, true, -1, 0, false, false, "0000000", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Layout got = tab_fit::fit(kTabs, c.selected,
                                        Room{.width = c.width,
                                             .spacing = 4,
                                             .overflowWidth = 40,
                                             .systemWidth = c.systemWidth,
                                             .compact = c.compact});
        EXPECT_EQ(got.labels, c.labels);
        EXPECT_EQ(got.selectedLabelled, c.selectedLabelled);
        EXPECT_EQ(shownText(got.shown), c.shown);
        EXPECT_EQ(got.overflow, c.overflow);
        EXPECT_EQ(got.systemFolded, c.systemFolded);
    }
}

// What the row shows never runs past its room while anything fits, whatever the room.
TEST(TabFit, TheRowNeverRunsPastItsRoom)
{
    for (int selected = -1; selected < kTabs.size(); ++selected) {
        for (double width = 40; width <= 800; width += 1) {
            const Room room{
                .width = width, .spacing = 4, .overflowWidth = 40, .systemWidth = 96, .compact = false};
            const Layout got = tab_fit::fit(kTabs, selected, room);
            double used = got.overflow ? 40 : 0;
            int count = got.overflow ? 1 : 0;
            for (qsizetype i = 0; i < kTabs.size(); ++i) {
                if (!got.shown.value(i))
                    continue;
                const bool label = got.labels || (i == selected && got.selectedLabelled);
                used += (label ? kTabs.at(i).labelled : kTabs.at(i).icon) + (count > 0 ? 4 : 0);
                ++count;
            }
            SCOPED_TRACE(std::to_string(selected) + " in " + std::to_string(width));
            EXPECT_LE(used, width + (got.systemFolded ? 96 : 0));
            if (selected >= 0) {
                EXPECT_TRUE(got.shown.value(selected)) << "the tab of the section shown stays in the row";
            }
        }
    }
}

} // namespace
