/*
 * Checks how the controller loads series info, film details and programme guides from Xtream
 * accounts served by a FakeXtreamPanel. storeAccount adds an account with the panel's credentials
 * and saves a fresh catalogue, so start() asks the panel nothing. The tests then count and inspect
 * the panel's requests. A list playlist, or an unknown playlist id, yields empty results without
 * any request.
 */
#include "support/controller_harness.h"
#include "support/fake_xtream_panel.h"
#include "support/wait_until.h"

#include "core/xtream/xtream_error.h"

#include <gtest/gtest.h>

using namespace controller_harness;
using test_support::FakeXtreamPanel;

namespace {

// Builds the item id as "<kind>-<streamId>", the same rule catalogueOf uses in the browsing tests.
MediaItem itemOf(MediaKind kind, const QString &streamId, const QString &name)
{
    MediaItemFields f;
    f.kind = kind;
    f.streamID = streamId;
    f.id = wireString(kind) + u'-' + streamId;
    f.name = name;
    return MediaItem(f);
}

// An Xtream account on the fake panel, stored first so that start() selects it, with a fresh
// catalogue of one series, one movie and one channel.
Playlist storeAccount(Harness &h, FakeXtreamPanel &panel)
{
    Playlist account;
    account.name = u"Cuenta"_s;
    account.kind = PlaylistKind::xtream;
    account.serverURL = panel.serverUrl();
    account.username = panel.username();
    // The password is passed apart from the playlist, and the request test below expects it to
    // come back from the secure store.
    runTask(h.data().addPlaylist(account, panel.password()));
    PlaylistContent content;
    content.setItems(MediaKind::series, {itemOf(MediaKind::series, u"12"_s, u"Serie"_s)});
    content.setItems(MediaKind::movie, {itemOf(MediaKind::movie, u"130529"_s, u"Película"_s)});
    content.setItems(MediaKind::live, {itemOf(MediaKind::live, u"303879"_s, u"Canal"_s)});
    // An update time of "now" makes the catalogue fresh, which is why start() leaves the panel
    // alone.
    content.setUpdatedAt(h.clock.now());
    runTask(h.data().saveCatalog(account.id, content));
    return account;
}

// The "seasons" array is empty, yet two seasons are expected, one for each key of "episodes".
const QByteArray kSeriesInfo = R"({"seasons":[],"info":{"name":"Serie","plot":"Trama"},
    "episodes":{"1":[{"id":"11","episode_num":1,"title":"Piloto"}],"2":[{"id":"21","episode_num":1,"title":"Vuelta"}]}})";

const QByteArray kMovieInfo = R"({"info":{"name":"Película","description":"Sinopsis","genre":"Acción"},
    "movie_data":{"stream_id":130529,"container_extension":"mkv"}})";

const QByteArray kShortEpg = R"({"epg_listings":[{"id":"a","title":"Noticias","description":"",
    "start_timestamp":"1714597200","stop_timestamp":"1714600800"}]})";

} // namespace

TEST(AppControllerDetails, SeriesAndMovieDetailsComeFromTheSelectedAccount)
{
    FakeXtreamPanel panel;
    panel.answer(u"get_series_info"_s, kSeriesInfo);
    panel.answer(u"get_vod_info"_s, kMovieInfo);
    Harness h;
    storeAccount(h, panel);
    runTask(h.controller->start());
    h.waitIdle();
    ASSERT_TRUE(panel.actionsAsked().isEmpty()) << "the stored catalogue was fresh";

    const XtreamSeriesInfo info =
        runTask(h.controller->loadSeriesInfo(itemOf(MediaKind::series, u"12"_s, u"Serie"_s)));
    ASSERT_EQ(info.seasons.size(), 2);
    ASSERT_TRUE(info.details);
    EXPECT_EQ(info.details->plot, u"Trama"_s);
    // No request came before this one, so the first recorded request is the series lookup.
    const auto request = panel.server().requests().at(0);
    EXPECT_EQ(request.queryValue(u"series_id"_s), u"12"_s);
    EXPECT_EQ(request.queryValue(u"password"_s), panel.password())
        << "the password comes from the secure store";

    const std::optional<MediaItem> movie =
        runTask(h.controller->loadMovieDetails(itemOf(MediaKind::movie, u"130529"_s, u"Película"_s)));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->plot(), u"Sinopsis"_s);

    // A failing panel: the series' error reaches the caller, the movie simply has no details.
    panel.answer(u"get_series_info"_s, test_support::TestReply::withStatus(500));
    panel.answer(u"get_vod_info"_s, test_support::TestReply::withStatus(500));
    EXPECT_ANY_THROW(runTask(h.controller->loadSeriesInfo(itemOf(MediaKind::series, u"12"_s, u"Serie"_s))));
    EXPECT_EQ(runTask(h.controller->loadMovieDetails(itemOf(MediaKind::movie, u"130529"_s, u"Película"_s))),
              std::nullopt);
}

TEST(AppControllerDetails, AListPlaylistHasNoDetailsAndAsksNothing)
{
    FakeXtreamPanel panel;
    Harness h;
    // The list is stored first, so start() selects it rather than the account.
    h.store(u"Lista"_s, m3u({u"Uno"_s}), channels({u"Uno"_s}, h.clock.now()));
    storeAccount(h, panel);
    runTask(h.controller->start());

    const XtreamSeriesInfo info =
        runTask(h.controller->loadSeriesInfo(itemOf(MediaKind::series, u"12"_s, u"Serie"_s)));
    EXPECT_FALSE(info.details);
    EXPECT_TRUE(info.seasons.isEmpty());
    EXPECT_EQ(runTask(h.controller->loadMovieDetails(itemOf(MediaKind::movie, u"1"_s, u"Película"_s))),
              std::nullopt);
    EXPECT_TRUE(panel.actionsAsked().isEmpty());
}

TEST(AppControllerDetails, TheGuideStoreFetchesTheShortGuideOfAnyStoredAccount)
{
    FakeXtreamPanel panel;
    panel.answer(u"get_short_epg"_s, kShortEpg);
    Harness h;
    const Playlist list = h.store(u"Lista"_s, m3u({u"Uno"_s}), channels({u"Uno"_s}, h.clock.now()));
    const Playlist account = storeAccount(h, panel);
    runTask(h.controller->start());
    ASSERT_EQ(h.controller->selectedPlaylistId(), list.id);

    // The account is not the selected playlist: its guide is fetched all the same.
    const EpgKey key{.playlistId = account.id, .streamId = u"303879"_s};
    h.guide.request(key);
    ASSERT_TRUE(test_support::waitUntil([&] { return !h.guide.entries(key).isEmpty(); }));
    EXPECT_EQ(h.guide.entries(key).at(0).title, u"Noticias"_s);
    const auto request = panel.server().requests().at(0);
    EXPECT_EQ(request.queryValue(u"stream_id"_s), u"303879"_s);
    // The short guide is asked with EpgStore::kFetchLimit as its limit.
    EXPECT_EQ(request.queryValue(u"limit"_s), QString::number(EpgStore::kFetchLimit));

    // Neither a list playlist nor an unknown id reaches a panel, so the request count stays at the
    // one guide request.
    EXPECT_TRUE(runTask(h.controller->loadEpg(list.id, u"1"_s, 12)).isEmpty());
    EXPECT_TRUE(runTask(h.controller->loadEpg(u"no-such-id"_s, u"1"_s, 12)).isEmpty());
    EXPECT_EQ(panel.server().requests().size(), 1);
}
