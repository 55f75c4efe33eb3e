/*
 * Checks the playback jobs the controller builds: the stream addresses and fallbacks for live
 * channels, resuming films, offline copies, allowed address schemes, episodes, parental blocks and
 * the queue of next episodes. Account bundles a FakeXtreamPanel, a Harness and an Xtream playlist
 * with a fresh catalogue, so start() selects it. Its downloaded() writes download records and
 * files and then starts the download manager, and streamPath() builds the address a job is
 * expected to carry. Most tests build an Account, call start() and compare jobFor, jobForEpisode
 * or nextEpisodes against streamPath.
 */
#include "support/controller_harness.h"
#include "support/fake_xtream_panel.h"

#include "core/models/blocked_content_error.h"
#include "core/models/download_record.h"
#include "core/models/json_write.h"
#include "core/util/address_policy.h"
#include "core/util/text.h"

#include <gtest/gtest.h>

using namespace controller_harness;
using test_support::FakeXtreamPanel;
using test_support::TestReply;

namespace {

// `more` may edit the fields before the item is built, and it may be empty.
MediaItem itemOf(MediaKind kind, const QString &streamId, const QString &name,
                 const std::function<void(MediaItemFields &)> &more = {})
{
    MediaItemFields f;
    f.kind = kind;
    f.streamID = streamId;
    f.id = wireString(kind) + u'-' + streamId;
    f.name = name;
    if (more)
        more(f);
    return MediaItem(f);
}

const MediaItem kSeries = itemOf(MediaKind::series, u"12"_s, u"Dark"_s, [](MediaItemFields &f) {
    f.logo = Uri::parse(u"http://img.example.com/dark.jpg");
});

// Season 1 with episodes 1 and 2, season 2 with episodes 1 to 3; ids are season and episode.
const QByteArray kSeriesInfo = R"({"seasons":[],"info":{"name":"Dark"},"episodes":{
    "2":[{"id":"23","episode_num":3,"title":"Tres"},{"id":"21","episode_num":1,"title":"Uno"},
         {"id":"22","episode_num":2,"title":"Dos"}],
    "1":[{"id":"11","episode_num":1,"title":"Secretos"},{"id":"12","episode_num":2,"title":"Mentiras","container_extension":"mkv"}]}})";

// Members are built in declaration order (panel, harness, playlist) before the constructor body,
// which uses all three.
class Account
{
public:
    Account()
    {
        panel.answer(u"get_series_info"_s, kSeriesInfo);
        playlist.name = u"Cuenta"_s;
        playlist.kind = PlaylistKind::xtream;
        playlist.serverURL = panel.serverUrl();
        playlist.username = panel.username();
        // The password goes to the secure store apart from the playlist record.
        runTask(h.data().addPlaylist(playlist, panel.password()));
        PlaylistContent content;
        content.setItems(MediaKind::series, {kSeries});
        content.setItems(MediaKind::live, {itemOf(MediaKind::live, u"7"_s, u"Siete"_s)});
        content.setUpdatedAt(h.clock.now());
        runTask(h.data().saveCatalog(playlist.id, content));
    }

    // Finished downloads of these items, with their files, and unfinished ones whose files are
    // still being written.
    void downloaded(const QStringList &itemIds, const QStringList &unfinished = {})
    {
        QList<DownloadRecord> records;
        for (const QString &itemId : itemIds + unfinished) {
            DownloadRecord r;
            // The record id is the same key that UserData uses for the playlist and item pair.
            r.id = UserData::keyOf(playlist.id, itemId);
            r.playlistID = playlist.id;
            r.itemID = itemId;
            r.title = itemId;
            // The account's address of the stream, as the manager keeps it.
            const bool episode = itemId.startsWith(u"episode-");
            r.remoteURL = *Uri::parse(
                streamPath(episode ? u"series"_s : u"movie"_s, itemId.section(u'-', 1) + u".mp4"_s)
                    .replace(text::percentEncoded(panel.password()), u"***"_s));
            r.fileName = itemId + u".mp4"_s;
            r.state = unfinished.contains(itemId) ? DownloadState::downloading : DownloadState::done;
            records.append(r);
            // Each file is one byte over kMinimumVideoBytes, so its size is above that minimum.
            h.dir.writeFile(u"Downloads/"_s + r.fileName,
                            QByteArray(DownloadManager::kMinimumVideoBytes + 1, 'v'));
        }
        // The records file has to exist before start(), which reads it.
        h.dir.writeFile(QString::fromLatin1(DownloadManager::kRecordsFile), json_write::encode(records));
        runTask(h.downloads.start(h.files));
    }

    QString streamPath(const QString &kind, const QString &file) const
    {
        return panel.serverUrl() + u'/' + kind + u'/' + text::percentEncoded(panel.username()) + u'/' +
               text::percentEncoded(panel.password()) + u'/' + file;
    }

    FakeXtreamPanel panel;
    Harness h;
    Playlist playlist;
};

// Turns an absent address into "(none)", so a failed comparison prints something readable.
QString shown(const std::optional<Uri> &uri)
{
    return uri ? uri->toString() : u"(none)"_s;
}

} // namespace

TEST(AppControllerPlayback, LiveXtreamChannelsGetTheChosenFormatAndTheOtherAsFallback)
{
    struct Case
    {
        LiveFormat format;
        const char *address;
        const char *fallback;
    };
    // With HLS chosen, the address ends in "7.m3u8" and falls back to "7.ts". With TS chosen, the
    // two swap.
    const Case cases[] = {{LiveFormat::hls, "7.m3u8", "7.ts"}, {LiveFormat::ts, "7.ts", "7.m3u8"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        // A fresh Account for each case keeps settings and progress from carrying over between
        // cases.
        Account a;
        runTask(a.h.controller->start());
        AppSettings s = a.h.controller->settings();
        s.liveFormat = c.format;
        a.h.controller->updateSettings(s);
        for (const MediaKind kind : {MediaKind::live, MediaKind::radio}) {
            const MediaItem channel =
                itemOf(kind, u"7"_s, u"Siete"_s, [](MediaItemFields &f) { f.groupTitle = u"Noticias"_s; });
            // A history line does not make a channel resume.
            a.h.data().recordProgress(PlaybackRequest{.url = *Uri::parse(u"http://127.0.0.1:9/x"_s),
                                                      .title = u"Siete"_s,
                                                      .kind = MediaKind::movie,
                                                      .playlistID = a.playlist.id,
                                                      .itemID = channel.id()},
                                      600, 5400);
            const std::optional<PlaybackJob> job = runTask(a.h.controller->jobFor(channel));
            ASSERT_TRUE(job);
            const QString expected = a.streamPath(u"live"_s, QString::fromLatin1(c.address));
            EXPECT_EQ(job->source.url.toString(), expected);
            EXPECT_EQ(job->request.url.toString(), expected);
            EXPECT_EQ(shown(job->source.fallbackUrl),
                      a.streamPath(u"live"_s, QString::fromLatin1(c.fallback)));
            EXPECT_TRUE(job->source.isLive);
            EXPECT_TRUE(job->request.isLive);
            EXPECT_EQ(job->source.start, 0ms);
            EXPECT_FALSE(job->request.resumeSeconds);
            // A channel's subtitle is its group title.
            EXPECT_EQ(job->request.subtitle, u"Noticias"_s);
            EXPECT_EQ(job->request.progressKey, UserData::keyOf(a.playlist.id, channel.id()));
        }
    }
}

TEST(AppControllerPlayback, MoviesResumeAndPreferAFinishedDownload)
{
    Account a;
    // movie-5 is a finished download and movie-6 is still downloading. Both have files on disk.
    a.downloaded({u"movie-5"_s}, {u"movie-6"_s});
    runTask(a.h.controller->start());
    const auto movie = [](const QString &id) {
        return itemOf(MediaKind::movie, id, u"Película "_s + id, [](MediaItemFields &f) {
            f.containerExtension = u"mkv"_s;
            f.year = u"2021"_s;
        });
    };
    // The stored 754.3 s becomes a start of 754,300 ms and a resume of 754.3 s.
    a.h.data().recordProgress(PlaybackRequest{.url = *Uri::parse(a.streamPath(u"movie"_s, u"4.mkv"_s)),
                                              .title = u"Película 4"_s,
                                              .kind = MediaKind::movie,
                                              .playlistID = a.playlist.id,
                                              .itemID = u"movie-4"_s},
                              754.3, 5400);

    const std::optional<PlaybackJob> watched = runTask(a.h.controller->jobFor(movie(u"4"_s)));
    ASSERT_TRUE(watched);
    // The address takes the item's container extension, "mkv", so the film plays as "4.mkv".
    EXPECT_EQ(watched->source.url.toString(), a.streamPath(u"movie"_s, u"4.mkv"_s));
    EXPECT_EQ(watched->source.start, 754'300ms);
    EXPECT_EQ(watched->request.resumeSeconds, 754.3);
    EXPECT_FALSE(watched->source.fallbackUrl);
    EXPECT_FALSE(watched->request.remoteURL);
    // A film's subtitle is its year.
    EXPECT_EQ(watched->request.subtitle, u"2021"_s);

    const std::optional<PlaybackJob> copy = runTask(a.h.controller->jobFor(movie(u"5"_s)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->source.start, 0ms);
    EXPECT_TRUE(copy->source.url.toString().startsWith(u"file://"_s))
        << copy->source.url.toString().toStdString();
    EXPECT_TRUE(copy->source.url.toString().endsWith(u"/Downloads/movie-5.mp4"_s));
    EXPECT_EQ(copy->request.url, copy->source.url);
    // The copy plays from the file, and remoteURL keeps the stream address with the item's "mkv",
    // not the ".mp4" of the recorded file.
    EXPECT_EQ(shown(copy->request.remoteURL), a.streamPath(u"movie"_s, u"5.mkv"_s));

    // A download that has not finished is no copy, though its file is on disk.
    const std::optional<PlaybackJob> partial = runTask(a.h.controller->jobFor(movie(u"6"_s)));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->source.url.toString(), a.streamPath(u"movie"_s, u"6.mkv"_s));
    EXPECT_EQ(partial->request.url, partial->source.url);
    EXPECT_FALSE(partial->request.remoteURL);

    // A direct address is played as it is, never with a fallback; a series cannot be played.
    const MediaItem direct = itemOf(MediaKind::live, u"8"_s, u"Ocho"_s, [](MediaItemFields &f) {
        f.directURL = Uri::parse(u"http://127.0.0.1:9/ocho.m3u8");
    });
    const std::optional<PlaybackJob> directJob = runTask(a.h.controller->jobFor(direct));
    ASSERT_TRUE(directJob);
    EXPECT_EQ(directJob->source.url.toString(), u"http://127.0.0.1:9/ocho.m3u8"_s);
    EXPECT_FALSE(directJob->source.fallbackUrl);
    // jobFor gives nothing for a series itself. Its episodes go through jobForEpisode.
    EXPECT_EQ(runTask(a.h.controller->jobFor(kSeries)), std::nullopt);
}

TEST(AppControllerPlayback, ChannelsWithoutAnAddressOfAListPlaylistCannotBePlayed)
{
    Harness h;
    const MediaItem channel = itemOf(MediaKind::live, u"1"_s, u"Uno"_s);
    // With no playlist selected, no job is made.
    EXPECT_EQ(runTask(h.controller->jobFor(channel)), std::nullopt) << "nothing selected";
    h.store(u"Lista"_s, m3u({u"Uno"_s}), channels({u"Uno"_s}, h.clock.now()));
    runTask(h.controller->start());
    // The channel has no direct address, and a list playlist builds none for it.
    EXPECT_EQ(runTask(h.controller->jobFor(channel)), std::nullopt);
    Episode episode;
    episode.episodeID = u"11"_s;
    // A list playlist cannot build an episode address either.
    EXPECT_EQ(runTask(h.controller->jobForEpisode(episode, kSeries)), std::nullopt);
}

// A served list or an account plays network addresses only; a local-file list the user chose may
// name files of this machine too. Nothing else is ever handed to the player.
TEST(AppControllerPlayback, ItemsPlayOnlyTheAddressesTheirPlaylistMayOpen)
{
    struct Case
    {
        const char *address;
        bool fromServedList;
        bool fromLocalList; // and then may read files
    };
    // Network schemes are allowed everywhere, "file" only in a local-file list, and the wrapping
    // schemes at the end nowhere.
    const Case cases[] = {
        {"http://127.0.0.1:9/uno.ts", true, true},
        {"rtmp://127.0.0.1/app/uno", true, true},
        {"rtsp://127.0.0.1/uno", true, true},
        {"udp://@239.1.1.1:1234", true, true},
        {"mms://127.0.0.1/uno", true, true},
        {"file:///etc/passwd", false, true},
        {"edl://%2Fetc%2Fpasswd", false, false},
        {"lavf://file:/etc/passwd", false, false},
        {"slice://0-100@file:/etc/passwd", false, false},
    };
    const auto channel = [](const char *address) {
        return itemOf(MediaKind::live, u"1"_s, u"Uno"_s, [address](MediaItemFields &f) {
            f.directURL = Uri::parse(QString::fromLatin1(address));
        });
    };
    // Each playlist kind gets a fresh harness. The local file name, the source address and the
    // server address are all set, whichever kind is under test.
    for (const PlaylistKind kind : {PlaylistKind::remoteUrl, PlaylistKind::xtream, PlaylistKind::localFile}) {
        Harness h;
        Playlist p = storedFile(u"Lista"_s);
        p.kind = kind;
        p.sourceURLString = u"http://127.0.0.1:9/lista.m3u"_s;
        p.serverURL = u"http://127.0.0.1:9"_s;
        h.lists.texts.insert(*p.localFileName, m3u({u"Uno"_s}));
        runTask(h.data().addPlaylist(p, QString()));
        runTask(h.data().saveCatalog(p.id, channels({u"Uno"_s}, h.clock.now())));
        runTask(h.controller->start());
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.address) + " in a playlist of kind " + wireString(kind).toStdString());
            // Whether an address is allowed depends only on whether the playlist is a local file.
            const bool allowed = kind == PlaylistKind::localFile ? c.fromLocalList : c.fromServedList;
            // Each case ends one of two ways: a job carrying the address unchanged, or a
            // RefusedAddressError naming the scheme before the first colon.
            try {
                const std::optional<PlaybackJob> job = runTask(h.controller->jobFor(channel(c.address)));
                ASSERT_TRUE(job);
                EXPECT_TRUE(allowed) << "a job was made";
                EXPECT_EQ(job->source.url.toString().toStdString(), c.address);
                // Local-file access is granted exactly when the address is a "file" one.
                EXPECT_EQ(job->source.localFileAllowed, QStringView(job->source.url.scheme()) == u"file");
            } catch (const RefusedAddressError &e) {
                EXPECT_FALSE(allowed) << "refused";
                EXPECT_EQ(e.scheme, QString::fromLatin1(c.address).section(u':', 0, 0));
            }
        }
        h.waitIdle();
    }
}

TEST(AppControllerPlayback, EpisodesAreRecordedUnderTheirSeriesWithSeasonAndNumber)
{
    Account a;
    runTask(a.h.controller->start());
    Episode episode;
    episode.episodeID = u"12"_s;
    episode.title = u"Mentiras"_s;
    episode.seasonNumber = 1;
    episode.episodeNumber = 2;
    episode.containerExtension = u"mkv"_s;

    const std::optional<PlaybackJob> job = runTask(a.h.controller->jobForEpisode(episode, kSeries));
    ASSERT_TRUE(job);
    // The title joins the series name with "T" plus season and "E" plus episode, so season 1
    // episode 2 gives "Dark · T1E2", and the episode's own title becomes the subtitle.
    EXPECT_EQ(job->request.title, u"Dark · T1E2"_s);
    EXPECT_EQ(job->request.subtitle, u"Mentiras"_s);
    EXPECT_EQ(job->request.kind, MediaKind::series);
    EXPECT_EQ(job->request.itemID, u"episode-12"_s);
    EXPECT_EQ(job->request.seriesItemID, kSeries.id());
    EXPECT_EQ(job->request.seasonNumber, 1);
    EXPECT_EQ(job->request.episodeNumber, 2);
    EXPECT_EQ(job->request.logo, kSeries.logo());
    // The episode plays from the series path using its own id and extension, "12.mkv".
    EXPECT_EQ(job->source.url.toString(), a.streamPath(u"series"_s, u"12.mkv"_s));
    EXPECT_FALSE(job->source.isLive);
}

// While the lock is closed nothing of a blocked category is played, whichever screen asks: no
// channel, no film, no episode of a series, and no offline copy of one; the smart downloads fetch
// no episode of it either. With the lock open all of it plays again.
TEST(AppControllerPlayback, NothingOfABlockedCategoryPlaysWhileTheLockIsClosed)
{
    Account a;
    const auto inCategory = [](const QString &category) {
        return [category](MediaItemFields &f) { f.categoryID = category; };
    };
    const MediaItem series = itemOf(MediaKind::series, u"12"_s, u"Dark"_s, inCategory(u"9"_s));
    const MediaItem channel = itemOf(MediaKind::live, u"7"_s, u"Siete"_s, inCategory(u"9"_s));
    const MediaItem film = itemOf(MediaKind::movie, u"5"_s, u"Cinco"_s, inCategory(u"9"_s));
    const MediaItem free = itemOf(MediaKind::movie, u"6"_s, u"Seis"_s, inCategory(u"1"_s));
    PlaylistContent content;
    content.setItems(MediaKind::series, {series});
    content.setItems(MediaKind::live, {channel});
    content.setItems(MediaKind::movie, {film, free});
    content.setUpdatedAt(a.h.clock.now());
    // This catalogue replaces the one Account saved, putting all four items in categories "9" or
    // "1".
    runTask(a.h.data().saveCatalog(a.playlist.id, content));
    // The blocked film gets a finished offline copy, so the check covers downloads too.
    a.downloaded({film.id()});
    runTask(a.h.controller->start());
    AppSettings s = a.h.controller->settings();
    s.parental.blockedCategoryIds = {u"9"_s};
    a.h.controller->updateSettings(s);
    runTask(a.h.controller->setParentalPin(u"1234"_s));
    a.h.controller->lockParental();
    ASSERT_TRUE(a.h.controller->parentalActive());

    Episode episode;
    episode.episodeID = u"12"_s;
    episode.seasonNumber = 1;
    episode.episodeNumber = 2;
    struct Case
    {
        const char *what;
        std::function<QCoro::Task<std::optional<PlaybackJob>>()> job;
    };
    const Case blocked[] = {
        {"a channel", [&] { return a.h.controller->jobFor(channel); }},
        {"a film with an offline copy", [&] { return a.h.controller->jobFor(film); }},
        {"an episode of the series", [&] { return a.h.controller->jobForEpisode(episode, series); }},
    };
    for (const Case &c : blocked) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(runTask(c.job()), BlockedContentError);
    }
    EXPECT_TRUE(runTask(a.h.controller->jobFor(free))) << "a film of another category plays";
    // The request count is taken first, so the next line can show that no series lookup was made.
    const qsizetype asked = a.panel.server().requests().size();
    // The three numbers read as season, episode and how many to fetch, which every case in this
    // file bears out.
    EXPECT_TRUE(runTask(a.h.controller->nextEpisodes(a.playlist.id, series.id(), 1, 1, 2)).isEmpty());
    EXPECT_EQ(a.panel.server().requests().size(), asked) << "the series is not even looked up";

    a.h.controller->setParentalUnlocked(true);
    for (const Case &c : blocked) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(runTask(c.job()));
    }
    // With the lock open, the two episodes after season 1 episode 1 are found: episode-12 and
    // episode-21.
    EXPECT_EQ(runTask(a.h.controller->nextEpisodes(a.playlist.id, series.id(), 1, 1, 2)).size(), 2);
}

TEST(AppControllerPlayback, NextEpisodesCrossIntoTheNextSeasonAndSkipThoseOnDisk)
{
    Account a;
    runTask(a.h.controller->start());
    const auto itemIds = [](const QList<PlaybackRequest> &requests) {
        QStringList ids;
        for (const PlaybackRequest &r : requests)
            ids.append(r.itemID);
        return ids;
    };
    // After season 1 episode 2 comes the end of season 1, so the two next are season 2's episodes
    // 1 and 2. The shuffled listing is put in order.
    EXPECT_EQ(itemIds(runTask(a.h.controller->nextEpisodes(a.playlist.id, kSeries.id(), 1, 2, 2))),
              (QStringList{u"episode-21"_s, u"episode-22"_s}));
    // After season 2 episode 2, only episode 3 is left, though five are asked for.
    EXPECT_EQ(itemIds(runTask(a.h.controller->nextEpisodes(a.playlist.id, kSeries.id(), 2, 2, 5))),
              QStringList{u"episode-23"_s});
    EXPECT_TRUE(runTask(a.h.controller->nextEpisodes(a.playlist.id, kSeries.id(), 3, 1, 2)).isEmpty());
    // An unknown series id gives an empty list.
    EXPECT_TRUE(runTask(a.h.controller->nextEpisodes(a.playlist.id, u"series-99"_s, 1, 1, 2)).isEmpty());

    a.downloaded({u"episode-21"_s});
    // With episode-21 on disk, the same two slots yield only episode-22. The dropped slot is not
    // refilled with episode-23.
    EXPECT_EQ(itemIds(runTask(a.h.controller->nextEpisodes(a.playlist.id, kSeries.id(), 1, 2, 2))),
              QStringList{u"episode-22"_s});

    // Another playlist selected: nothing, though the series is stored there.
    const Playlist list = a.h.store(u"Lista"_s, m3u({}), channels({u"Uno"_s}, a.h.clock.now()));
    a.h.controller->selectPlaylist(list.id);
    // The count shows that, with another playlist selected, the account's panel is not asked.
    const qsizetype asked = a.panel.server().requests().size();
    EXPECT_TRUE(runTask(a.h.controller->nextEpisodes(a.playlist.id, kSeries.id(), 1, 1, 2)).isEmpty());
    EXPECT_EQ(a.panel.server().requests().size(), asked);
}

TEST(AppControllerPlayback, NextEpisodesKeepTheirAccountWhenThePlaylistChangesMeanwhile)
{
    Account a;
    // A second account on its own panel, with a fresh catalogue, so selecting it later triggers no
    // refresh of its own.
    FakeXtreamPanel otherPanel(u"otra"_s, u"clave-2"_s);
    Playlist other;
    other.name = u"Otra cuenta"_s;
    other.kind = PlaylistKind::xtream;
    other.serverURL = otherPanel.serverUrl();
    other.username = otherPanel.username();
    runTask(a.h.data().addPlaylist(other, otherPanel.password()));
    PlaylistContent fresh;
    fresh.setItems(MediaKind::live, {itemOf(MediaKind::live, u"1"_s, u"Uno"_s)});
    fresh.setUpdatedAt(a.h.clock.now());
    runTask(a.h.data().saveCatalog(other.id, fresh));
    runTask(a.h.controller->start());
    ASSERT_EQ(a.h.controller->selectedPlaylistId(), a.playlist.id);

    TestReply slow = TestReply::text(kSeriesInfo, "application/json");
    // The 300 ms delay keeps the series lookup in flight while the playlist is switched 100 ms in.
    slow.headDelayMs = 300;
    a.panel.answer(u"get_series_info"_s, slow);
    auto asking = a.h.controller->nextEpisodes(a.playlist.id, kSeries.id(), 1, 1, 2);
    spinFor(100ms);
    a.h.controller->selectPlaylist(other.id);
    const QList<PlaybackRequest> requests = runTask(std::move(asking));

    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].itemID, u"episode-12"_s);
    EXPECT_EQ(requests[1].itemID, u"episode-21"_s);
    for (const PlaybackRequest &r : requests) {
        SCOPED_TRACE(r.itemID.toStdString());
        // Every request keeps the account that was selected when the call began, both its playlist
        // id and its stream path.
        EXPECT_EQ(r.playlistID, a.playlist.id);
        EXPECT_TRUE(r.url.toString().startsWith(a.streamPath(u"series"_s, QString())))
            << r.url.toString().toStdString();
    }
    // The newly selected account's panel is never asked for the series.
    EXPECT_TRUE(otherPanel.actionsAsked().isEmpty());
}
