// The player's entries and queues without a window: the queue of a channel opened from its list,
// what an entry reports to the playback service (which records the progress and tells the smart
// downloads), and the episode queue with its labels.
#include "ui_fixture.h"

#include "state/playback_service.h"
#include "ui/player/player_queues.h"

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// Builds a catalogue item whose stream ID is the given number and whose ID puts the kind's wire
// string and a hyphen before that number.
MediaItem item(MediaKind kind, const QString &name, int n)
{
    MediaItemFields f;
    f.kind = kind;
    f.streamID = QString::number(n);
    f.id = wireString(kind) + u'-' + f.streamID;
    f.name = name;
    return MediaItem(f);
}

// The episode ID is season times 100 plus the number, so season 2, episode 3 gets "203". Both the
// episode ID and the ID take that value.
Episode episode(qint64 season, qint64 number, const QString &title)
{
    Episode e;
    e.seasonNumber = season;
    e.episodeNumber = number;
    e.episodeID = QString::number(season * 100 + number);
    e.id = e.episodeID;
    e.title = title;
    return e;
}

// Builds a movie job whose item ID and progress key are both "movie-1". The test later looks up
// the recent entry and the watched mark by that key. The source plays the request's own URL.
PlaybackJob movieJob(const QString &playlistId)
{
    PlaybackJob job;
    job.request.url = *Uri::parse(u"http://127.0.0.1:9/movie/1.mp4"_s);
    job.request.title = u"Película"_s;
    job.request.kind = MediaKind::movie;
    job.request.playlistID = playlistId;
    job.request.itemID = u"movie-1"_s;
    job.request.progressKey = u"movie-1"_s;
    job.source.url = job.request.url;
    return job;
}

} // namespace

TEST(PlayerQueues, AChannelPlaysWithTheVisibleChannelsOfItsKindAsItsQueue)
{
    // Of these six items, the five live ones form the queue and the radio station is left out. The
    // item at position 3, "Tres", is the third live channel, so it sits at queue index 2.
    const QList<MediaItem> visible{item(MediaKind::live, u"Uno"_s, 1),   item(MediaKind::radio, u"Radio"_s, 2),
                                   item(MediaKind::live, u"Dos"_s, 3),   item(MediaKind::live, u"Tres"_s, 4),
                                   item(MediaKind::live, u"Cuatro"_s, 5), item(MediaKind::live, u"Cinco"_s, 6)};
    const std::optional<PlayerQueue> queue = player_queues::channelQueue({}, visible, visible.at(3));
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->count, 5) << "the radio station is not part of a channel queue";
    EXPECT_EQ(queue->index, 2);
    EXPECT_EQ(queue->labelAt(0), u"Uno"_s);
    EXPECT_EQ(queue->labelAt(1), u"Dos"_s);
    EXPECT_EQ(queue->labelAt(4), u"Cinco"_s);

    // A radio station opened from the list gets a queue of its own kind. Here that is only itself,
    // so the count is 1 and the index is 0.
    const std::optional<PlayerQueue> radio = player_queues::channelQueue({}, visible, visible.at(1));
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->count, 1);
    EXPECT_EQ(radio->index, 0);

    // The kind matches, but the item is not in the visible list, so no queue is built.
    EXPECT_FALSE(player_queues::channelQueue({}, visible, item(MediaKind::live, u"Otro"_s, 9)))
        << "opened from outside the list: no queue";
}

TEST(PlayerQueues, EntriesRecordProgressAndTellTheSmartDownloadsPast95PercentOfMoreThanAMinute)
{
    Screens screens;
    screens.open(catalogueOf({}));
    QList<PlaybackRequest> told;
    PlaybackService &playback = screens.services->playback();
    // The observer collects each request that the service reports as finished. Each case below
    // counts these.
    playback.setFinishedObserver([&](const PlaybackRequest &r) { told.append(r); });
    const PlaybackJob job = movieJob(screens.playlistId());
    const PlayerEntry entry = player_queues::entryForJob(&playback, job);
    EXPECT_EQ(entry.title, u"Película"_s) << "the request's title when none is given";
    EXPECT_EQ(entry.subtitle, std::nullopt);
    EXPECT_EQ(entry.epgKey, std::nullopt);

    // 3420 of 3600 is exactly 95 % and is not told, so the ratio must be strictly above 95 %. At
    // 59.9 of 60 the ratio is 99.8 %, but the duration is not over a minute. At 60.9 of 61 the
    // duration is over a minute, so it is told.
    struct Case
    {
        double position, duration;
        bool told;
    } cases[] = {
        {3400, 3600, false}, // 94.4 %
        {3430, 3600, true},  // 95.3 %
        {3420, 3600, false}, // exactly 95 %
        {59.9, 60, false},   // a one-minute clip never counts
        {60.9, 61, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        // Cleared for each case, so the count reflects only that case's single onProgress call.
        told.clear();
        entry.onProgress(c.position, c.duration);
        EXPECT_EQ(told.size(), c.told ? 1 : 0);
    }
    // At a third of the way through, the position is recorded under the playlist and item ID.
    // Nothing is told at this point.
    entry.onProgress(1200, 3600);
    const std::optional<RecentEntry> recorded = screens.data().recentEntry(screens.playlistId(), u"movie-1"_s);
    ASSERT_TRUE(recorded);
    EXPECT_DOUBLE_EQ(recorded->position, 1200);

    told.clear();
    // Finishing tells the observer whatever the last position was, and it marks the item watched.
    entry.onFinished();
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(screens.data().isWatched(screens.playlistId(), u"movie-1"_s));
}

TEST(PlayerQueues, TheEpisodeQueueLabelsAndTitles)
{
    // The labels are checked in Spanish, where the season is written "T".
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    const MediaItem series = item(MediaKind::series, u"Serie"_s, 12);
    const QList<Episode> season{episode(2, 3, u"Piloto"_s), episode(2, 4, u"Episodio 4"_s),
                                episode(2, 5, u"Serie - S02E05"_s)};
    TmdbEpisode named;
    named.number = 5;
    named.name = u"La vuelta"_s;
    // The lookup names only episode 5. Its own title repeats the series name and its code, so it
    // is generic.
    const player_queues::TmdbEpisodeOf tmdb = [&](const Episode &e) -> std::optional<TmdbEpisode> {
        return e.episodeNumber == 5 ? std::optional(named) : std::nullopt;
    };
    const PlayerQueue queue = player_queues::episodeQueue({}, season, season.at(1), series, tmdb);
    EXPECT_EQ(queue.count, 3);
    EXPECT_EQ(queue.index, 1);
    EXPECT_EQ(queue.labelAt(0), u"T2 · E3 · Piloto"_s);
    EXPECT_EQ(queue.labelAt(1), u"T2 · E4"_s) << "a generic title adds nothing";
    EXPECT_EQ(queue.labelAt(2), u"T2 · E5 · La vuelta"_s) << "the film database names a generic one";

    // A generic title gives neither a title nor a subtitle. A real title like "Piloto" gives the
    // title, and the season and episode code becomes the subtitle.
    const auto generic = player_queues::episodeTitles(season.at(1), series.name(), std::nullopt);
    EXPECT_EQ(generic.title, std::nullopt) << "the player shows the request's own title";
    EXPECT_EQ(generic.subtitle, std::nullopt);
    const auto pilot = player_queues::episodeTitles(season.at(0), series.name(), std::nullopt);
    EXPECT_EQ(pilot.title, u"Piloto"_s);
    EXPECT_EQ(pilot.subtitle, u"T2 · E3"_s);

    // An episode found in no season of the page plays alone.
    const Episode lone = episode(9, 1, u"Suelto"_s);
    Season second;
    second.number = 2;
    second.episodes = season;
    // seasonOf returns the season that holds the episode. When no season holds it, seasonOf
    // returns a list with just that episode.
    EXPECT_EQ(player_queues::seasonOf({second}, season.at(2)), season);
    const QList<Episode> alone = player_queues::seasonOf({second}, lone);
    ASSERT_EQ(alone, QList<Episode>{lone});
    // An empty lookup is passed here, because a single entry needs no names from the film
    // database.
    const PlayerQueue single = player_queues::episodeQueue({}, alone, lone, series, {});
    EXPECT_EQ(single.count, 1);
    EXPECT_EQ(single.index, 0);
}
