/*
 * Checks that PlaylistsModel presents the stored playlists as tiles, one row per playlist with its
 * name, a subtitle for its kind in the interface language, and whether it is the controller's
 * selected one. Each test stores playlists, starts the controller, then attaches a fresh model
 * through setServices. Signal spies check that a selection or a new playlist changes rows in place
 * rather than resetting the model, and that removing the selected playlist moves the selection to
 * the first one left.
 */
#include "ui/playlists/playlists_model.h"

#include "ui_fixture.h"

#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// A row flattened for comparison: the defaulted == lets EXPECT_EQ compare whole vectors, and
// PrintTo makes gtest show failing rows readably.
struct Tile
{
    QString name, subtitle;
    bool selected;
    friend bool operator==(const Tile &, const Tile &) = default;
    friend void PrintTo(const Tile &t, std::ostream *os)
    {
        *os << t.name.toStdString() << " / " << t.subtitle.toStdString() << (t.selected ? " (selected)" : "");
    }
};

// Reads every row through the three roles in row order, so a comparison also checks the order of
// the tiles.
std::vector<Tile> tiles(const PlaylistsModel &model)
{
    std::vector<Tile> out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        out.push_back({model.data(index, PlaylistsModel::NameRole).toString(),
                       model.data(index, PlaylistsModel::SubtitleRole).toString(),
                       model.data(index, PlaylistsModel::SelectedRole).toBool()});
    }
    return out;
}

TEST(PlaylistsModel, TilesFollowTheStoreAndTheSelection)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Screens s;
    const Playlist first = s.harness.store(u"Primera"_s, m3u({u"Uno"_s}));
    Playlist account;
    account.name = u"Panel"_s;
    account.kind = PlaylistKind::xtream;
    account.serverURL = u"http://127.0.0.1:9"_s;
    runTask(s.data().addPlaylist(account, u"pw"_s));
    runTask(s.controller().start());
    // The model is built only after the store and controller are idle, so both playlists are
    // expected as rows at once.
    s.harness.waitIdle();

    PlaylistsModel model;
    model.setServices(s.services.get());
    EXPECT_EQ(tiles(model), (std::vector<Tile>{{u"Primera"_s, u"Archivo o dirección"_s, true},
                                               {u"Panel"_s, u"Xtream Codes"_s, false}}));
    EXPECT_EQ(model.deleteTitle(account.id), u"Eliminar «Panel»"_s);

    // Selecting and adding change rows in place: the views keep their place.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.select(account.id);
    EXPECT_EQ(tiles(model), (std::vector<Tile>{{u"Primera"_s, u"Archivo o dirección"_s, false},
                                               {u"Panel"_s, u"Xtream Codes"_s, true}}));
    s.harness.waitIdle();
    s.harness.store(u"Tercera"_s, m3u({}));
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // The same model is read again under English: subtitles follow the current language without
    // rebuilding the model.
    test_support::InterfaceLanguage english(AppLanguage::english);
    EXPECT_EQ(tiles(model).front().subtitle, u"File or address"_s);
    EXPECT_EQ(tiles(model)[1].subtitle, u"Xtream Codes"_s) << "the product's name stays";
}

// Deleting the selected playlist selects the first one left; deleting the last leaves none.
TEST(PlaylistsModel, RemovingTheSelectedPlaylistSelectsTheFirstLeft)
{
    Screens s;
    const Playlist a = s.harness.store(u"A"_s, m3u({}));
    const Playlist b = s.harness.store(u"B"_s, m3u({}));
    runTask(s.controller().start());
    PlaylistsModel model;
    model.setServices(s.services.get());
    model.select(b.id);
    s.harness.waitIdle();

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.remove(b.id);
    // Removal finishes asynchronously, so the count is polled rather than checked at once.
    ASSERT_TRUE(test_support::waitUntil([&] { return model.count() == 1; }));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(s.controller().selectedPlaylistId(), a.id);
    EXPECT_TRUE(model.data(model.index(0), PlaylistsModel::SelectedRole).toBool());

    model.remove(a.id);
    ASSERT_TRUE(test_support::waitUntil([&] { return model.count() == 0; }));
    EXPECT_EQ(s.controller().selectedPlaylistId(), std::nullopt);
}

} // namespace
