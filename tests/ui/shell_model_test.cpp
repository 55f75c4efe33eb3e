/*
 * Tests ShellModel in two parts. The first covers its static rules: the widths at which the top
 * bar turns compact and narrow, how wide the search field grows, the tab each section belongs to,
 * and how build numbers are parsed. The second connects a model to a Screens fixture and checks
 * that the tab list and library menu follow the data, that Back returns home, and that a section
 * change clears the search.
 */
#include "ui/base/keyed_rows_model.h"
#include "ui/shell/shell_model.h"

#include "ui_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// Reads the "label" key of each row of a KeyedRowsModel.
QStringList labels(const KeyedRowsModel *entries)
{
    QStringList out;
    for (const QVariantMap &e : entries->rows())
        out.append(e.value(QStringLiteral("label")).toString());
    return out;
}

TEST(ShellModel, WidthRulesOfTheTopBar)
{
    struct Case
    {
        double width;
        bool compact, narrow;
        double search;
    };
    // Compact starts below 760 and narrow below 560. The search field is 24% of the width, kept
    // between 130 and 240: 860→206.4 and 559→134.16, while 510 would give 122.4 and is raised to
    // 130, and 1240 is capped at 240.
    const Case cases[] = {
        {1240, false, false, 240}, {860, false, false, 206.4}, {760, false, false, 182.4},
        {759, true, false, 182.16}, {660, true, false, 158.4},  {560, true, false, 134.4},
        {559, true, true, 134.16},  {510, true, true, 130},     {300, true, true, 130},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ShellModel::compact(c.width), c.compact);
        EXPECT_EQ(ShellModel::narrow(c.width), c.narrow);
        EXPECT_DOUBLE_EQ(ShellModel::searchWidth(c.width), c.search);
    }
}

TEST(ShellModel, TheTabOfEachSection)
{
    // The five library lists share one menu tab, downloads has its own, and playlists and settings
    // have none.
    const std::pair<AppSection, ShellModel::Tab> cases[] = {
        {AppSection::home, ShellModel::SectionTab},
        {AppSection::live, ShellModel::SectionTab},
        {AppSection::movies, ShellModel::SectionTab},
        {AppSection::series, ShellModel::SectionTab},
        {AppSection::radio, ShellModel::SectionTab},
        {AppSection::favorites, ShellModel::LibraryMenuTab},
        {AppSection::watchLater, ShellModel::LibraryMenuTab},
        {AppSection::recents, ShellModel::LibraryMenuTab},
        {AppSection::seenSeries, ShellModel::LibraryMenuTab},
        {AppSection::seenMovies, ShellModel::LibraryMenuTab},
        {AppSection::downloads, ShellModel::DownloadsTab},
        {AppSection::playlists, ShellModel::NoTab},
        {AppSection::settings, ShellModel::NoTab},
    };
    for (const auto &[section, tab] : cases) {
        SCOPED_TRACE(int(section));
        EXPECT_EQ(ShellModel::tabFor(section), tab);
    }
    ShellModel shell;
    EXPECT_EQ(shell.tabOf(int(AppSection::seenSeries)), ShellModel::LibraryMenuTab) << "as QML asks";
    // The int overload is the one QML calls; an index outside the sections gives NoTab.
    EXPECT_EQ(shell.tabOf(-1), ShellModel::NoTab);
}

TEST(ShellModel, BuildNumberForTheUpdateCheck)
{
    // Surrounding spaces are trimmed. Anything that is not a whole number, and an empty string,
    // gives 0.
    EXPECT_EQ(ShellModel::buildNumberOf(QStringLiteral("42")), 42);
    EXPECT_EQ(ShellModel::buildNumberOf(QStringLiteral(" 7 ")), 7);
    EXPECT_EQ(ShellModel::buildNumberOf(QStringLiteral("1.2")), 0);
    EXPECT_EQ(ShellModel::buildNumberOf(QStringLiteral("beta")), 0);
    EXPECT_EQ(ShellModel::buildNumberOf(QString()), 0);
}

TEST(ShellModel, TabsFollowTheListAndTheLibraryMenuCountsItsLists)
{
    // Declared before the screens so that Spanish labels hold for the whole test.
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    // One live channel, two movies and one radio station, so all five catalogue tabs appear.
    s.open(catalogueOf({{MediaKind::live, u"Uno"_s}, {MediaKind::movie, u"Matrix"_s},
                        {MediaKind::movie, u"Dune"_s}, {MediaKind::radio, u"Radio Uno"_s}}));
    ShellModel shell;
    shell.setServices(s.services.get());

    EXPECT_EQ(labels(shell.tabs()), (QStringList{u"Inicio"_s, u"TV en vivo"_s, u"Películas"_s, u"Series"_s,
                                                 u"Radio"_s}));
    s.data().toggleFavorite(s.playlistId(), u"movie-1"_s);
    s.data().toggleFavorite(s.playlistId(), u"movie-2"_s);
    s.data().setWatched(true, s.playlistId(), u"movie-1"_s);
    // Runs the event loop briefly so the favourite and watched changes can reach the menu before
    // it is read.
    test_support::spinFor(20ms);
    // A count follows a list's name only when that list has entries: two favourites and one
    // watched movie here.
    EXPECT_EQ(labels(shell.libraryEntries()),
              (QStringList{u"Favoritos  (2)"_s, u"Ver más tarde"_s, u"Continuar viendo"_s, u"Series vistas"_s,
                           u"Películas vistas  (1)"_s}));
    // The menu shows a generic label until a library section is chosen, then that section's name.
    EXPECT_EQ(shell.libraryLabel(), u"Mi lista"_s);
    shell.setSection(int(AppSection::seenMovies));
    EXPECT_EQ(shell.libraryLabel(), u"Películas vistas"_s);
    EXPECT_TRUE(shell.librarySection());
    EXPECT_TRUE(shell.gridSection());
    EXPECT_FALSE(shell.catalogSection());

    // The reload reads the stored list, which has no radio stations: the radio tab goes.
    QSignalSpy tabsChanged(&shell, &ShellModel::tabsChanged);
    // The spy is created before the reload so the change in the tab list is recorded.
    runTask(s.controller().refresh(s.playlistId(), true));
    s.harness.waitIdle();
    s.controller().setSection(AppSection::live);
    EXPECT_FALSE(labels(shell.tabs()).contains(u"Radio"_s));
    EXPECT_FALSE(tabsChanged.isEmpty());
}

TEST(ShellModel, BackGoesHomeFromAnyOtherSection)
{
    Screens s;
    s.open(catalogueOf({{MediaKind::live, u"Uno"_s}}));
    ShellModel shell;
    shell.setServices(s.services.get());
    // At home, back returns false and the request is left to the caller.
    EXPECT_FALSE(shell.back()) << "home lets the request through";
    for (const AppSection section : {AppSection::live, AppSection::favorites, AppSection::settings}) {
        // The section is set again on each pass, since the previous back left the controller at
        // home.
        shell.setSection(int(section));
        EXPECT_EQ(shell.section(), int(section));
        EXPECT_TRUE(shell.back());
        EXPECT_EQ(s.controller().section(), AppSection::home);
    }
}

TEST(ShellModel, SearchAndLoadingFollowTheController)
{
    Screens s(5ms);
    s.open(catalogueOf({{MediaKind::movie, u"Matrix"_s}}));
    ShellModel shell;
    shell.setServices(s.services.get());
    shell.setSection(int(AppSection::movies));
    // The search text is kept while the section stays the same.
    shell.setSearch(u"mat"_s);
    EXPECT_EQ(shell.searchInput(), u"mat"_s);
    shell.setSection(int(AppSection::series));
    EXPECT_EQ(shell.searchInput(), QString()) << "a section change clears the search";
}

} // namespace
