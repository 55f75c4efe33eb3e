#include "ui/catalog/catalog_model.h"

#include "ui/widgets/media_item_list_model.h"
#include "ui_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

QStringList actionNames(const QVariantList &actions)
{
    QStringList out;
    for (const QVariant &a : actions)
        out.append(a.toMap().value(QStringLiteral("label")).toString());
    return out;
}

QStringList shownNames(const MediaItemListModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.data(model.index(i), MediaItemListModel::NameRole).toString());
    return out;
}

TEST(CatalogModel, ColumnsAndCardSizes)
{
    EXPECT_EQ(CatalogModel::columns(1000, 125), 7) << "(1000 - 40 + 14) / 139";
    EXPECT_EQ(CatalogModel::columns(1000, 155), 5);
    EXPECT_EQ(CatalogModel::columns(100, 155), 1) << "narrower than one card";
    EXPECT_EQ(CatalogModel::columns(100000, 125), 100);

    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    s.open(catalogueOf({{MediaKind::live, u"Uno"_s}, {MediaKind::movie, u"Matrix"_s}}));
    CatalogModel catalog;
    catalog.setServices(s.services.get());

    s.controller().setSection(AppSection::movies);
    EXPECT_EQ(catalog.cardWidth(), 125);
    EXPECT_DOUBLE_EQ(catalog.rowHeight(), 125 * 1.5 + 45.8);
    s.controller().setSection(AppSection::live);
    EXPECT_EQ(catalog.cardWidth(), 155);
    EXPECT_DOUBLE_EQ(catalog.rowHeight(), 155 * 0.606 + 45.8);

    // The favourites mix kinds: channels alone keep wide cards; with a film among them, even
    // after a channel, every card is a portrait one, so the film's poster is not squeezed into a
    // wide box (the channel's logo is fitted whole into its tall one).
    s.data().toggleFavorite(s.playlistId(), u"live-0"_s);
    test_support::spinFor(20ms);
    s.controller().setSection(AppSection::favorites);
    EXPECT_EQ(shownNames(*catalog.items()), (QStringList{u"Uno"_s}));
    EXPECT_EQ(catalog.cardWidth(), 155);
    EXPECT_DOUBLE_EQ(catalog.posterHeight(), 155 * 0.606);
    s.data().toggleFavorite(s.playlistId(), u"movie-1"_s);
    test_support::spinFor(20ms);
    EXPECT_EQ(shownNames(*catalog.items()), (QStringList{u"Uno"_s, u"Matrix"_s}));
    EXPECT_EQ(catalog.cardWidth(), 125);
    EXPECT_DOUBLE_EQ(catalog.posterHeight(), 125 * 1.5);
    EXPECT_DOUBLE_EQ(catalog.rowHeight(), catalog.posterHeight() + 45.8);
}

// The grid hears of the new card size before it sees the new items: the cards it makes for them
// are the rows of that size, not some 36 rows of an empty section's size.
TEST(CatalogModel, TheGridHasTheNewSizeWhenTheItemsArrive)
{
    Screens s;
    s.open(catalogueOf({{MediaKind::live, u"Uno"_s}, {MediaKind::movie, u"Matrix"_s}}));
    CatalogModel catalog;
    catalog.setServices(s.services.get());
    ASSERT_EQ(catalog.items()->count(), 0) << "the home page shows no grid";
    ASSERT_EQ(catalog.rowHeight(), 0);

    std::vector<double> rowHeightsAtTheItems;
    const auto note = [&] { rowHeightsAtTheItems.push_back(catalog.rowHeight()); };
    QObject::connect(catalog.items(), &QAbstractItemModel::modelReset, note);
    QObject::connect(catalog.items(), &QAbstractItemModel::rowsInserted, note);
    s.controller().setSection(AppSection::movies);
    s.controller().setSection(AppSection::live);
    EXPECT_EQ(rowHeightsAtTheItems, (std::vector<double>{125 * 1.5 + 45.8, 155 * 0.606 + 45.8}));
}

TEST(CatalogModel, GenreHeaderAndEmptyStates)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s(5ms);
    s.open(catalogueOf({{MediaKind::movie, u"Dune"_s, u"c0"_s, u"ciencia ficción"_s},
                        {MediaKind::movie, u"Amélie"_s, u"c0"_s, u"comedia"_s},
                        {MediaKind::movie, u"Alien"_s, u"c0"_s, u"ciencia ficción, terror"_s}}));
    CatalogModel catalog;
    catalog.setServices(s.services.get());

    s.controller().browseGenre(u"ciencia ficción"_s, MediaKind::movie);
    EXPECT_TRUE(catalog.hasGenre());
    EXPECT_EQ(catalog.genreTitle(), u"Ciencia Ficción"_s);
    EXPECT_EQ(catalog.countLine(), u"2 títulos"_s);
    s.controller().setSearch(u"dune"_s);
    test_support::spinFor(30ms);
    EXPECT_EQ(catalog.countLine(), u"1 título"_s);

    s.controller().setSearch(u"zzz"_s);
    test_support::spinFor(30ms);
    EXPECT_TRUE(catalog.empty());
    EXPECT_EQ(catalog.emptyTitle(), u"Sin resultados"_s);
    EXPECT_EQ(catalog.emptyHelp(), u"Usa el buscador para afinar."_s);

    catalog.clearGenre();
    EXPECT_FALSE(catalog.hasGenre());
    s.controller().setSection(AppSection::series);
    EXPECT_TRUE(catalog.empty());
    EXPECT_EQ(catalog.emptyTitle(), u"Nada por aquí"_s);
    EXPECT_EQ(catalog.emptyHelp(), u"Esta sección no tiene contenido en la lista activa."_s);
    EXPECT_EQ(catalog.emptyIcon(), u"video_library"_s);

    test_support::InterfaceLanguage english(AppLanguage::english);
    EXPECT_EQ(catalog.emptyTitle(), u"Nothing here"_s) << "the texts follow the language at once";
    EXPECT_EQ(CatalogModel::capitalize(u"  drama  romántico"_s), u"  Drama  Romántico"_s);
}

TEST(CatalogModel, CardActionsAndWhatTheyChange)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    s.open(catalogueOf({{MediaKind::live, u"Uno"_s}, {MediaKind::movie, u"Matrix"_s}}));
    CatalogModel catalog;
    catalog.setServices(s.services.get());
    MediaItemListModel &items = *catalog.items();

    s.controller().setSection(AppSection::live);
    EXPECT_EQ(actionNames(catalog.actionsAt(0)), (QStringList{u"Agregar a favoritos"_s}))
        << "channels have no seen mark";
    // Nor does a mark stored for a channel (by an older version, or another device) show.
    s.data().setWatched(true, s.playlistId(), u"live-0"_s);
    test_support::spinFor(20ms);
    EXPECT_FALSE(items.data(items.index(0), MediaItemListModel::WatchedRole).toBool());

    s.controller().setSection(AppSection::movies);
    EXPECT_EQ(actionNames(catalog.actionsAt(0)),
              (QStringList{u"Agregar a favoritos"_s, u"Marcar como visto"_s}));
    QSignalSpy rowsChanged(&items, &QAbstractItemModel::dataChanged);
    catalog.runAction(0, u"favorite"_s);
    catalog.runAction(0, u"watched"_s);
    test_support::spinFor(20ms);
    EXPECT_TRUE(s.data().isFavorite(s.playlistId(), u"movie-1"_s));
    EXPECT_TRUE(s.data().isWatched(s.playlistId(), u"movie-1"_s));
    EXPECT_FALSE(rowsChanged.isEmpty());
    EXPECT_TRUE(items.data(items.index(0), MediaItemListModel::FavouriteRole).toBool());
    EXPECT_TRUE(items.data(items.index(0), MediaItemListModel::WatchedRole).toBool());
    EXPECT_EQ(actionNames(catalog.actionsAt(0)),
              (QStringList{u"Quitar de favoritos"_s, u"Marcar como no visto"_s}));

    // With a history entry the card offers to forget it; destructive.
    PlaybackRequest request;
    request.url = *Uri::parse(u"http://127.0.0.1:9/movie/u/p/1.mp4");
    request.title = u"Matrix"_s;
    request.kind = MediaKind::movie;
    request.progressKey = u"movie-1"_s;
    request.playlistID = s.playlistId();
    request.itemID = u"movie-1"_s;
    s.data().recordProgress(request, 600, 6000);
    test_support::spinFor(20ms);
    const QVariantList actions = catalog.actionsAt(0);
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[2].toMap().value(u"label"_s).toString(), u"Eliminar de Continuar viendo"_s);
    EXPECT_TRUE(actions[2].toMap().value(u"destructive"_s).toBool());
    EXPECT_NEAR(items.data(items.index(0), MediaItemListModel::ProgressRole).toDouble(), 0.1, 1e-9);
    catalog.runAction(0, u"forget"_s);
    test_support::spinFor(20ms);
    EXPECT_FALSE(s.data().recentEntry(s.playlistId(), u"movie-1"_s).has_value());
}

TEST(CatalogModel, ANotificationThatLeavesTheListAloneResetsNothing)
{
    Screens s;
    s.open(catalogueOf({{MediaKind::movie, u"Matrix"_s}, {MediaKind::movie, u"Dune"_s}}));
    CatalogModel catalog;
    catalog.setServices(s.services.get());
    s.controller().setSection(AppSection::movies);
    const int resets = catalog.items()->resets();
    QSignalSpy removed(catalog.items(), &QAbstractItemModel::rowsRemoved);
    // A change of user data that touches no visible item, and a status change.
    s.data().toggleFavorite(s.playlistId(), u"movie-0"_s);
    test_support::spinFor(20ms);
    s.controller().clearError();
    EXPECT_EQ(catalog.items()->resets(), resets);
    EXPECT_TRUE(removed.isEmpty());
}

// The pages without the grid (home, downloads, playlists, settings) leave it made and hidden. Back
// in the section it showed, its rows are the ones it had: none removed, inserted or reset, so
// every card on screen stays as it was instead of being made again.
TEST(CatalogModel, TheSameListShownAgainKeepsItsRows)
{
    Screens s;
    s.open(catalogueOf(
        {{MediaKind::live, u"Uno"_s}, {MediaKind::live, u"Dos"_s}, {MediaKind::movie, u"Matrix"_s}}));
    CatalogModel catalog;
    catalog.setServices(s.services.get());
    MediaItemListModel &items = *catalog.items();
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::Fatal);
    s.controller().setSection(AppSection::live);
    ASSERT_EQ(shownNames(items), (QStringList{u"Uno"_s, u"Dos"_s}));

    QSignalSpy reset(&items, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&items, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&items, &QAbstractItemModel::rowsInserted);
    QSignalSpy marks(&items, &QAbstractItemModel::dataChanged);
    for (const AppSection away :
         {AppSection::home, AppSection::downloads, AppSection::playlists, AppSection::settings}) {
        SCOPED_TRACE(int(away));
        s.controller().setSection(away);
        s.controller().setSection(AppSection::live);
        EXPECT_EQ(shownNames(items), (QStringList{u"Uno"_s, u"Dos"_s}));
    }
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);

    // What changed meanwhile still shows: a favourite marked on the home page.
    s.controller().setSection(AppSection::home);
    s.data().toggleFavorite(s.playlistId(), u"live-1"_s);
    test_support::spinFor(20ms);
    marks.clear();
    s.controller().setSection(AppSection::live);
    EXPECT_FALSE(marks.isEmpty());
    EXPECT_TRUE(items.data(items.index(1), MediaItemListModel::FavouriteRole).toBool());
    EXPECT_EQ(reset.count(), 0);
}

// Kept rows hold the catalogue's items: a new catalogue loaded while the grid is hidden lets them
// go, and the section then shows the new list.
TEST(CatalogModel, ANewCatalogueWhileTheGridIsHiddenLetsItsRowsGo)
{
    Screens s;
    s.open(catalogueOf({{MediaKind::live, u"Uno"_s}, {MediaKind::live, u"Dos"_s}}));
    CatalogModel catalog;
    catalog.setServices(s.services.get());
    MediaItemListModel &items = *catalog.items();
    s.controller().setSection(AppSection::live);
    s.controller().setSection(AppSection::home);
    ASSERT_EQ(items.count(), 2);

    s.harness.lists.texts.insert(*s.playlist.localFileName, m3u({u"Tres"_s}));
    runTask(s.controller().refreshSelected());
    EXPECT_EQ(items.count(), 0);
    s.controller().setSection(AppSection::live);
    EXPECT_EQ(shownNames(items), (QStringList{u"Tres"_s}));

    // Rows of a library section are its own list, not the catalogue's: they are not kept.
    s.data().toggleFavorite(s.playlistId(), s.controller().visible().items.first().id());
    test_support::spinFor(20ms);
    s.controller().setSection(AppSection::favorites);
    ASSERT_EQ(items.count(), 1);
    s.controller().setSection(AppSection::home);
    EXPECT_EQ(items.count(), 0);
}

} // namespace
