// What a playback records through the playback service, on the real user data store and download
// manager: its progress in the history, "finished" past 95 % of more than a minute or at its end,
// the watched episode's download marked for deletion, and cleared away by the next other playback.
#include "support/controller_harness.h"
#include "support/wait_until.h"

#include "core/models/download_record.h"
#include "core/models/json_write.h"
#include "state/playback_service.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace controller_harness;

namespace {

// Two downloaded episodes of one series, on disk.
struct DownloadedSeries
{
    // Builds two finished downloads, episodes 1 and 2, before the playback service exists. Each
    // record's playlist, item, series, season and episode fields are copied from episode(n), so a
    // playback of episode n finds its own download.
    DownloadedSeries()
    {
        QList<DownloadRecord> records;
        for (const int n : {1, 2}) {
            const PlaybackRequest r = episode(n);
            DownloadRecord d;
            d.id = DownloadRecord::makeId(r.playlistID, r.itemID);
            d.playlistID = r.playlistID;
            d.itemID = r.itemID;
            d.kind = MediaKind::series;
            d.title = r.title;
            d.seriesItemID = r.seriesItemID;
            d.seriesName = u"Serie"_s;
            d.seasonNumber = r.seasonNumber;
            d.episodeNumber = r.episodeNumber;
            d.remoteURL = *Uri::parse(u"http://127.0.0.1:9/series/"_s + r.itemID + u".mp4"_s);
            d.fileName = r.itemID + u".mp4"_s;
            d.state = DownloadState::done;
            records.append(d);
            // Each file is one byte larger than DownloadManager::kMinimumVideoBytes, so its size
            // is above that threshold.
            h.dir.writeFile(u"Downloads/"_s + d.fileName, QByteArray(DownloadManager::kMinimumVideoBytes + 1, 'v'));
        }
        // The records file is written before the manager starts, so start loads both records from
        // it.
        h.dir.writeFile(QString::fromLatin1(DownloadManager::kRecordsFile), json_write::encode(records));
        runTask(h.downloads.start(h.files));
    }

    // Both episodes belong to playlist p1 and series series-12, and progressKey is the item ID,
    // e.g. n = 2 gives item "episode-2" and title "Serie S01E02".
    static PlaybackRequest episode(int n)
    {
        PlaybackRequest r;
        r.url = *Uri::parse(u"http://127.0.0.1:9/series/episode-"_s + QString::number(n) + u".mp4"_s);
        r.title = u"Serie S01E0"_s + QString::number(n);
        r.kind = MediaKind::series;
        r.playlistID = u"p1"_s;
        r.itemID = u"episode-"_s + QString::number(n);
        r.progressKey = r.itemID;
        r.seriesItemID = u"series-12"_s;
        r.seasonNumber = 1;
        r.episodeNumber = n;
        return r;
    }

    // Empty once the manager has dropped the record, which the deletion checks below rely on.
    std::optional<DownloadRecord> download(int n) const { return h.downloads.record(u"p1"_s, episode(n).itemID); }
    bool onDisk(int n) const
    {
        return QFileInfo::exists(h.dir.path() + u"/Downloads/episode-"_s + QString::number(n) + u".mp4"_s);
    }

    // Declared before playback, so the harness is built first and its controller, downloads and
    // guide exist when the service takes them.
    Harness h;
    PlaybackService playback{h.controller.get(), &h.downloads, &h.guide};
};

} // namespace

TEST(PlaybackService, AnEpisodeWatchedPastItsFinishingPointMakesWayForTheNextOtherPlayback)
{
    DownloadedSeries s;
    ASSERT_TRUE(s.download(1));
    // 1200 of 3600 seconds is a third, well under 95 %, so the entry stays in the history with its
    // position and the download is not marked.
    s.playback.progressed(DownloadedSeries::episode(1), 1200, 3600);
    const std::optional<RecentEntry> kept = s.h.data().recentEntry(u"p1"_s, u"episode-1"_s);
    ASSERT_TRUE(kept);
    EXPECT_DOUBLE_EQ(kept->position, 1200);
    EXPECT_FALSE(s.download(1)->pendingDeletion);

    // 3430 of 3600 is about 95.3 %, past 95 % of a run longer than a minute, so the episode
    // becomes watched, leaves the history and its download is marked for deletion.
    s.playback.progressed(DownloadedSeries::episode(1), 3430, 3600);
    EXPECT_TRUE(s.h.data().isWatched(u"p1"_s, u"episode-1"_s));
    EXPECT_EQ(s.h.data().recentEntry(u"p1"_s, u"episode-1"_s), std::nullopt) << "finished: out of the history";
    EXPECT_TRUE(s.download(1)->pendingDeletion);

    // Played again, it stays; the next other playback clears it away.
    s.playback.started(DownloadedSeries::episode(1));
    // Gives the event loop time to act, so the two checks below show that replaying the marked
    // episode does not remove it.
    spinFor(50ms);
    EXPECT_TRUE(s.download(1));
    EXPECT_TRUE(s.onDisk(1));
    s.playback.started(DownloadedSeries::episode(2));
    // The removal is not immediate, so the test polls until both the record and the file are gone.
    EXPECT_TRUE(test_support::waitUntil([&] { return !s.download(1) && !s.onDisk(1); }));
    EXPECT_TRUE(s.download(2));
    EXPECT_TRUE(s.onDisk(2));
}

TEST(PlaybackService, TheEndOfAnEpisodeMarksItAndItsSeriesWatchedAndItsDownloadForDeletion)
{
    DownloadedSeries s;
    // 1200 of 3600 is below the finishing point, so only finished() makes the episode watched
    // here.
    s.playback.progressed(DownloadedSeries::episode(2), 1200, 3600);
    s.playback.finished(DownloadedSeries::episode(2));
    EXPECT_TRUE(s.h.data().isWatched(u"p1"_s, u"episode-2"_s));
    // series-12 is the episode's seriesItemID, so finishing an episode marks its series too.
    EXPECT_TRUE(s.h.data().isWatched(u"p1"_s, u"series-12"_s));
    EXPECT_EQ(s.h.data().recentEntry(u"p1"_s, u"episode-2"_s), std::nullopt);
    EXPECT_TRUE(s.download(2)->pendingDeletion);
    EXPECT_FALSE(s.download(1)->pendingDeletion);
}

TEST(PlaybackService, ALiveChannelLeavesNoHistoryButHasItsGuide)
{
    Harness h;
    PlaybackService playback{h.controller.get(), &h.downloads, &h.guide};
    PlaybackRequest live;
    live.url = *Uri::parse(u"http://127.0.0.1:9/live/demo/clave/7.ts"_s);
    live.title = u"Siete"_s;
    live.kind = MediaKind::live;
    live.isLive = true;
    live.playlistID = u"p1"_s;
    live.itemID = u"live-7"_s;
    // A live channel's progress, even 600 of 3600 seconds, records nothing.
    playback.progressed(live, 600, 3600);
    EXPECT_TRUE(h.data().recents().isEmpty());
    // Every playlist is reported as supporting the short guide.
    h.guide.setSupportsShortEpg([](const QString &) { return true; });
    // The expected stream ID, 7, is the last path segment of the channel's address without its
    // extension.
    EXPECT_EQ(playback.guideKeyOf(live), (EpgKey{.playlistId = u"p1"_s, .streamId = u"7"_s}));
    EXPECT_EQ(PlaybackService(h.controller.get(), nullptr, nullptr).guideKeyOf(live), std::nullopt)
        << "no guide: no key";
}
