/*
 * Tests the UserData store through the UserDataTest fixture. The fixture's fake file system logs
 * each written file name, its fake secret backend can be made to fail reads or writes, and the
 * tests read its clock and its counts of change signals and syncable changes. The tests cover
 * tolerant loading of the JSON files, recording playback progress into a history capped at
 * kHistoryLimit lines, and per-playlist favourites, watch later and watched marks. They also cover
 * the order and content of queued writes, and keeping passwords, list keys and the parental PIN
 * out of files. Further tests cover removing a playlist with everything of it, editing the
 * history, finding a series' pending episode, parsing episode titles and the catalogue cache, and
 * many end with reopen, a second store over the same files, to show what survives a restart.
 */
#include "support/user_data_fixture.h"

#include "core/models/json_write.h"
#include "core/util/json_writer.h"

using test_support::runTask;
using test_support::UserDataTest;

namespace {

// Two playlist ids, used to show that marks and history stay per playlist.
const QString P = QStringLiteral("pl-1");
const QString Q = QStringLiteral("pl-2");

// A movie request whose address carries the password segment s3cr3t, so tests can check it never
// reaches the history or a file.
PlaybackRequest movie(const QString &playlist, const QString &item)
{
    PlaybackRequest r;
    r.url = *Uri::parse(QStringLiteral("http://panel.example.com:8080/movie/ana/s3cr3t/%1.mkv").arg(item));
    r.title = QStringLiteral("Película ") + item;
    r.kind = MediaKind::movie;
    r.playlistID = playlist;
    r.itemID = item;
    return r;
}

// An episode request whose itemID joins season and number, so (1, 2) gives episode-12. Its title
// ends in " · T1E2" for parseEpisodeTitle, and withSeriesId false leaves that title as the only
// link to the series.
PlaybackRequest episode(const QString &playlist, int season, int number, bool withSeriesId = true)
{
    PlaybackRequest r;
    r.url = *Uri::parse(
        QStringLiteral("http://panel.example.com/series/ana/s3cr3t/%1%2.mp4").arg(season).arg(number));
    r.title = QStringLiteral("La Serie · T%1E%2").arg(season).arg(number);
    r.kind = MediaKind::series;
    r.playlistID = playlist;
    r.itemID = QStringLiteral("episode-%1%2").arg(season).arg(number);
    if (withSeriesId)
        r.seriesItemID = QStringLiteral("series-7");
    r.seasonNumber = season;
    r.episodeNumber = number;
    return r;
}

// An xtream playlist with server and user only; its password is handed to addPlaylist separately
// and kept in the secret backend.
Playlist xtream(const QString &id)
{
    Playlist p;
    p.id = id;
    p.name = QStringLiteral("Panel");
    p.kind = PlaylistKind::xtream;
    p.serverURL = QStringLiteral("http://panel.example.com:8080");
    p.username = QStringLiteral("ana");
    return p;
}

// "playlist|item" strings, used to compare history order.
QStringList ids(const QList<RecentEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out.append(e.playlistID + u'|' + e.itemID);
    return out;
}

TEST_F(UserDataTest, LoadReadsWhatItCanAndSignals)
{
    // Non-string items (3, null, an object) are skipped and the strings are kept.
    dir.writeFile(QStringLiteral("favorites.json"), R"(["p|a", 3, null, "p|b", {"x":1}])");
    // A file that is not a list reads as an empty one.
    dir.writeFile(QStringLiteral("watch-later.json"), R"({"not":"a list"})");
    dir.writeFile(QStringLiteral("watched.json"), R"(["p|c"])");
    // Settings that are not an object fall back to the defaults.
    dir.writeFile(QStringLiteral("settings.json"), R"([1,2])");
    // The non-object 7 is dropped, leaving one playlist.
    dir.writeFile(QStringLiteral("playlists.json"), R"([{"id":"p","name":"Uno"}, 7])");
    dir.writeFile(QStringLiteral("recents.json"), R"([{"playlistID":"p","itemID":"m","duration":100}])");
    // The PIN is read from the secret backend, not from a file.
    backend->write(QStringLiteral("palimor.parental-pin"), QStringLiteral("1234"));
    runTask(store->load());
    EXPECT_EQ(store->favoriteIds(QStringLiteral("p")),
              (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(store->watchLaterIds(QStringLiteral("p")).isEmpty());
    EXPECT_TRUE(store->isWatched(QStringLiteral("p"), QStringLiteral("c")));
    EXPECT_EQ(store->settings(), AppSettings());
    ASSERT_EQ(store->playlists().size(), 1);
    EXPECT_EQ(store->playlists()[0].name, QStringLiteral("Uno"));
    ASSERT_EQ(store->recents().size(), 1);
    EXPECT_TRUE(store->hasParentalPin());
    EXPECT_EQ(signalCount, 1);
    EXPECT_TRUE(files->writes.isEmpty()) << "loading writes nothing";
}

// A history file written by an earlier version may hold far more lines than the history keeps:
// only the newest 200 (the file's first) are read, and the file is cut to them at once, so the
// next start reads no more than any other.
TEST_F(UserDataTest, ALongStoredHistoryIsCutToTheNewest200OnLoad)
{
    // 120,000 and 201 lines exceed the limit and are rewritten; 200 lines are read as they are.
    for (const int stored : {120'000, 201, 200}) {
        SCOPED_TRACE(stored);
        QList<RecentEntry> lines;
        for (int i = 0; i < stored; ++i) {
            RecentEntry e;
            e.playlistID = P;
            e.itemID = QStringLiteral("movie-%1").arg(i);
            e.title = QStringLiteral("Película %1").arg(i);
            e.url = *Uri::parse(QStringLiteral("http://h.example.com/movie/u/***/%1.mkv").arg(i));
            e.duration = 5400;
            // Times fall one second per line, so the file's first lines are the newest.
            e.watchedAt = Instant::fromMillis(1714594500000 - i * 1000LL);
            lines.append(e);
        }
        std::string text;
        json::Writer w(text);
        json_write::write(w, lines);
        dir.writeFile(QStringLiteral("recents.json"), QByteArray::fromStdString(text));
        // Clears the log so that only writes caused by load are seen.
        files->writes.clear();

        runTask(store->load());
        // The first kHistoryLimit lines of the file, in file order.
        EXPECT_EQ(store->recents(), lines.first(UserData::kHistoryLimit));
        flush();
        // Only a history that was cut is rewritten, once, holding exactly the kept lines.
        if (stored > UserData::kHistoryLimit) {
            EXPECT_EQ(files->writes, QStringList{QStringLiteral("recents.json")});
            const auto written = json::parse(QByteArray::fromStdString(file(QStringLiteral("recents.json"))));
            ASSERT_TRUE(written && written->is_array());
            EXPECT_EQ(written->as_array().size(), size_t(UserData::kHistoryLimit));
            EXPECT_EQ(reopen()->recents(), store->recents());
        } else {
            EXPECT_TRUE(files->writes.isEmpty()) << "a history within the limit is not written again";
        }
    }
}

TEST_F(UserDataTest, ProgressIsRecordedOnlyForLongOnDemandMedia)
{
    // A 60-second duration is too short to record, while 61 seconds is recorded. A live stream is
    // not recorded even at an hour, and recording nothing raises no signal.
    store->recordProgress(movie(P, QStringLiteral("a")), 10, 60);
    EXPECT_TRUE(store->recents().isEmpty());
    auto live = movie(P, QStringLiteral("live-1"));
    live.isLive = true;
    store->recordProgress(live, 10, 3600);
    EXPECT_TRUE(store->recents().isEmpty());
    EXPECT_EQ(signalCount, 0);

    store->recordProgress(movie(P, QStringLiteral("a")), 10, 61);
    ASSERT_EQ(store->recents().size(), 1);
    const RecentEntry e = store->recents()[0];
    EXPECT_EQ(e.position, 10);
    EXPECT_EQ(e.duration, 61);
    // watchedAt takes the fake clock's current time.
    EXPECT_EQ(e.watchedAt, clock.now());
    EXPECT_EQ(e.kind, MediaKind::movie);
    EXPECT_EQ(e.url.toString(), QStringLiteral("http://panel.example.com:8080/movie/ana/***/a.mkv"))
        << "the password never rests in the history";
    EXPECT_EQ(signalCount, 1);

    // The same item again replaces its line and moves it to the front.
    store->recordProgress(movie(P, QStringLiteral("b")), 10, 100);
    store->recordProgress(movie(P, QStringLiteral("a")), 20, 61);
    EXPECT_EQ(ids(store->recents()), (QStringList{P + QStringLiteral("|a"), P + QStringLiteral("|b")}));
}

TEST_F(UserDataTest, OfflineCopiesAreRecordedUnderTheirStreamAddress)
{
    // An offline copy plays from a local file but is recorded under its remoteURL, masked like any
    // stream address.
    auto r = movie(P, QStringLiteral("a"));
    r.remoteURL = r.url;
    r.url = *Uri::parse(u"file:///home/u/.local/share/palimor-duru-player/Downloads/a.mkv");
    store->recordProgress(r, 10, 100);
    EXPECT_EQ(store->recents()[0].url.toString(),
              QStringLiteral("http://panel.example.com:8080/movie/ana/***/a.mkv"));
}

TEST_F(UserDataTest, NearlyFinishedMarksWatchedInsteadOfRecording)
{
    // a has a line at 10% before it finishes.
    store->recordProgress(movie(P, QStringLiteral("a")), 10, 100);
    store->toggleWatchLater(P, QStringLiteral("a"));
    // 96 of 100 counts as finished: a is marked watched, its line is removed and its watch-later
    // mark dropped, and no new line is added.
    store->recordProgress(movie(P, QStringLiteral("a")), 96, 100);
    EXPECT_TRUE(store->recents().isEmpty());
    EXPECT_TRUE(store->isWatched(P, QStringLiteral("a")));
    EXPECT_FALSE(store->isInWatchLater(P, QStringLiteral("a"))) << "a watched film leaves watch later";
    store->recordProgress(movie(P, QStringLiteral("b")), 95, 100);
    EXPECT_EQ(store->recents().size(), 1) << "95% is not yet finished";
}

TEST_F(UserDataTest, HistoryKeepsTheNewest200)
{
    // 201 items one second apart; item 0, the oldest, is dropped when item 200 arrives.
    for (int i = 0; i < 201; ++i) {
        clock.advance(std::chrono::seconds(1));
        store->recordProgress(movie(P, QString::number(i)), 10, 100);
    }
    ASSERT_EQ(store->recents().size(), 200);
    EXPECT_EQ(store->recents().first().itemID, QStringLiteral("200"));
    EXPECT_EQ(store->recents().last().itemID, QStringLiteral("1"));
}

TEST_F(UserDataTest, OneLinePerSeries)
{
    // By series id, and by the series name in the title when there is no id.
    for (bool withId : {true, false}) {
        SCOPED_TRACE(withId);
        store->clearRecents(P);
        store->clearRecents(Q);
        store->recordProgress(episode(P, 1, 2, withId), 100, 1500);
        store->recordProgress(episode(Q, 1, 2, withId), 100, 1500);
        store->recordProgress(movie(P, QStringLiteral("m")), 10, 100);
        store->recordProgress(episode(P, 1, 3, withId), 100, 1500);
        // The clock does not advance, so the order is the order of recording, with the replacing
        // episode at the front.
        EXPECT_EQ(ids(store->recents()),
                  (QStringList{P + QStringLiteral("|episode-13"), P + QStringLiteral("|m"),
                               Q + QStringLiteral("|episode-12")}));
    }
}

// A channel or a station that reached the end of its stream was not "seen": it gets no mark.
TEST_F(UserDataTest, TheEndOfALiveStreamLeavesNoSeenMark)
{
    // A finished live or radio request gets no watched mark.
    for (const MediaKind kind : {MediaKind::live, MediaKind::radio}) {
        SCOPED_TRACE(int(kind));
        PlaybackRequest channel = movie(P, QStringLiteral("live-1"));
        channel.kind = kind;
        channel.isLive = true;
        store->markFinished(channel);
        EXPECT_FALSE(store->isWatched(P, QStringLiteral("live-1")));
        EXPECT_TRUE(store->watchedIds(P).isEmpty());
    }
    store->markFinished(movie(P, QStringLiteral("m")));
    EXPECT_TRUE(store->isWatched(P, QStringLiteral("m"))) << "a film that ended is seen";
}

// The selected playlist is kept for the next run, and a store that never had one knows none.
TEST_F(UserDataTest, TheLastSelectedPlaylistIsKeptForTheNextRun)
{
    // A fresh store has no selection, and clearing the selection is kept across a reopen too.
    EXPECT_EQ(store->lastSelectedPlaylistId(), std::nullopt);
    store->setLastSelectedPlaylistId(Q);
    EXPECT_EQ(reopen()->lastSelectedPlaylistId(), Q);
    store->setLastSelectedPlaylistId(std::nullopt);
    EXPECT_EQ(reopen()->lastSelectedPlaylistId(), std::nullopt) << "no playlist left to select";
}

TEST_F(UserDataTest, FinishingAnEpisodeMarksTheSeries)
{
    // The series is in watch later and one earlier episode has a line before another episode ends.
    store->toggleWatchLater(P, QStringLiteral("series-7"));
    store->recordProgress(episode(P, 1, 1), 100, 1500);
    // Finishing episode 1x2 marks both it and series-7 watched and takes the series out of watch
    // later. It also removes episode 1x1's line of the same series.
    store->markFinished(episode(P, 1, 2));
    EXPECT_TRUE(store->isWatched(P, QStringLiteral("episode-12")));
    EXPECT_TRUE(store->isWatched(P, QStringLiteral("series-7")));
    EXPECT_FALSE(store->isInWatchLater(P, QStringLiteral("series-7")));
    EXPECT_TRUE(store->recents().isEmpty()) << "the sibling line went too";

    // By hand, an episode mark leaves watch later alone.
    store->toggleWatchLater(P, QStringLiteral("episode-99"));
    // A watched mark set by hand on an episode leaves its watch-later mark in place.
    store->setWatched(true, P, QStringLiteral("episode-99"));
    EXPECT_TRUE(store->isInWatchLater(P, QStringLiteral("episode-99")));
    store->setWatched(false, P, QStringLiteral("episode-99"));
    EXPECT_FALSE(store->isWatched(P, QStringLiteral("episode-99")));

    Episode a;
    a.episodeID = QStringLiteral("12");
    Episode b;
    b.episodeID = QStringLiteral("13");
    // Episode ids 12 and 13 count as one watched on P, where episode-12 was marked, and as none on
    // Q.
    EXPECT_EQ(store->watchedCount(P, {a, b}), 1);
    EXPECT_EQ(store->watchedCount(Q, {a, b}), 0);
}

TEST_F(UserDataTest, MarksPerPlaylist)
{
    store->toggleWatchLater(P, QStringLiteral("a"));
    store->toggleWatchLater(P, QStringLiteral("b"));
    store->toggleWatchLater(Q, QStringLiteral("a"));
    EXPECT_EQ(store->watchLaterIds(P), (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}))
        << "newest first";
    // Toggling twice adds and then removes, so the list is as it was.
    store->toggleWatchLater(P, QStringLiteral("c"));
    store->toggleWatchLater(P, QStringLiteral("c"));
    EXPECT_EQ(store->watchLaterIds(P), (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}));
    // The file holds all playlists newest first; Q's a comes first because it was added last.
    EXPECT_EQ(file(QStringLiteral("watch-later.json")), R"(["pl-2|a","pl-1|b","pl-1|a"])");

    store->toggleFavorite(P, QStringLiteral("z"));
    store->toggleFavorite(P, QStringLiteral("a"));
    store->toggleFavorite(Q, QStringLiteral("y"));
    EXPECT_EQ(store->favoriteIds(P), (QList<QString>{QStringLiteral("z"), QStringLiteral("a")}));
    EXPECT_TRUE(store->isFavorite(Q, QStringLiteral("y")));
    EXPECT_FALSE(store->isFavorite(Q, QStringLiteral("z")));
    EXPECT_EQ(file(QStringLiteral("favorites.json")), R"(["pl-1|a","pl-1|z","pl-2|y"])") << "sorted on disk";
    store->toggleFavorite(P, QStringLiteral("z"));
    EXPECT_EQ(store->favoriteIds(P), (QList<QString>{QStringLiteral("a")}));
    // Every toggle counts as a syncable change, undoing ones included: five watch-later toggles
    // and four favourite toggles make 9.
    EXPECT_EQ(syncableChanges, 9);
}

TEST_F(UserDataTest, WritesRunInOrderWithTheDataOfTheirMoment)
{
    store->toggleFavorite(P, QStringLiteral("a"));
    store->toggleWatchLater(P, QStringLiteral("a"));
    store->toggleFavorite(P, QStringLiteral("b"));
    store->updateSettings(store->settings().copyWith({.cacheMinutes = 5}));
    store->recordProgress(movie(P, QStringLiteral("a")), 10, 100);
    EXPECT_EQ(syncableChanges, 4) << "called as each write is queued; settings are not synchronised";
    flush();
    // Each write lands in the order it was queued; favorites.json appears twice, once per
    // favourite change, and ends holding a and b.
    EXPECT_EQ(files->writes,
              (QStringList{QStringLiteral("favorites.json"), QStringLiteral("watch-later.json"),
                           QStringLiteral("favorites.json"), QStringLiteral("settings.json"),
                           QStringLiteral("recents.json")}));
    EXPECT_EQ(file(QStringLiteral("favorites.json")), R"(["pl-1|a","pl-1|b"])");
    EXPECT_NE(file(QStringLiteral("settings.json")).find(R"("cacheMinutes":5)"), std::string::npos);
}

TEST_F(UserDataTest, PasswordsLiveInTheSecureStoreOnly)
{
    // The password is stored in the secret backend under a fixed prefix plus the playlist id.
    runTask(store->addPlaylist(xtream(P), QStringLiteral("s3cr3t")));
    EXPECT_EQ(backend->entries().value(QStringLiteral("palimor.") + P), QStringLiteral("s3cr3t"));
    EXPECT_EQ(runTask(store->password(xtream(P))), QStringLiteral("s3cr3t"));

    // An empty password keeps the stored one.
    Playlist renamed = xtream(P);
    renamed.name = QStringLiteral("Renombrada");
    // An empty password argument leaves the stored one in place.
    runTask(store->updatePlaylist(renamed, QString()));
    EXPECT_EQ(store->playlists()[0].name, QStringLiteral("Renombrada"));
    EXPECT_EQ(backend->entries().value(QStringLiteral("palimor.") + P), QStringLiteral("s3cr3t"));
    // An update of an unknown playlist changes nothing.
    const int before = signalCount;
    // Updating an unknown id raises no signal and stores no secret.
    runTask(store->updatePlaylist(xtream(QStringLiteral("unknown")), QStringLiteral("x")));
    EXPECT_EQ(signalCount, before);
    EXPECT_FALSE(backend->entries().contains(QStringLiteral("palimor.unknown")));

    // A list address that carries its password keeps it masked; the password moves to the store.
    Playlist list;
    list.id = Q;
    list.sourceURLString =
        QStringLiteral("http://lists.example.com/get.php?username=ana&password=p%40ss&type=m3u");
    // The password in the list address's query moves, percent-decoded, to the secret backend, and
    // the stored address holds "***" instead.
    runTask(store->addPlaylist(list, QString()));
    EXPECT_EQ(store->playlistWithId(Q)->sourceURLString,
              QStringLiteral("http://lists.example.com/get.php?username=ana&password=***&type=m3u"));
    EXPECT_EQ(backend->entries().value(QStringLiteral("palimor.") + Q), QStringLiteral("p@ss"));
    // completeAddress puts the password back percent-encoded.
    EXPECT_EQ(
        runTask(store->completeAddress(Q, *Uri::parse(store->playlistWithId(Q)->sourceURLString))).toString(),
        QStringLiteral("http://lists.example.com/get.php?username=ana&password=p%40ss&type=m3u"));

    // Progress of an Xtream stream, a synchronised history line: nothing on disk holds a password.
    store->recordProgress(movie(P, QStringLiteral("m")), 10, 100);
    json::Object answer;
    answer.emplace("prog:n", json::Object{{"t", 1714594500000}, {"title", "Otra"}, {"dur", 100}});
    // The callback hands back an address that contains the password, yet the stored line must
    // still not hold it.
    store->applySync(P, answer, [](const QString &id, const std::optional<QString> &) {
        return Uri::parse(QStringLiteral("http://panel.example.com:8080/movie/ana/s3cr3t/%1.mp4").arg(id));
    });
    ASSERT_EQ(store->recents().size(), 2);
    // allFiles joins every written file, so the checks below cover all of them.
    const QByteArray everything = allFiles();
    EXPECT_FALSE(everything.isEmpty());
    EXPECT_FALSE(everything.contains("s3cr3t"));
    EXPECT_FALSE(everything.contains("p%40ss"));
    EXPECT_FALSE(everything.contains("p@ss"));
    // Opening a line of the history completes its address again.
    EXPECT_EQ(runTask(store->completeAddress(P, store->recentEntry(P, QStringLiteral("m"))->url)).toString(),
              QStringLiteral("http://panel.example.com:8080/movie/ana/s3cr3t/m.mkv"));
}

// A list's item keeps secrets of its own masked in the history and the downloads; its full
// address comes back from the catalogue cache, and only when the list still gives that address.
TEST_F(UserDataTest, AListsOwnSecretsComeBackFromItsCatalogue)
{
    // Builds a catalogue movie whose direct address is the given one.
    const auto item = [](const QString &id, const QString &address) {
        MediaItemFields f;
        f.id = id;
        f.streamID = id;
        f.name = id;
        f.kind = MediaKind::movie;
        f.directURL = Uri::parse(address);
        return MediaItem(f);
    };
    // The query values token and sig are this list's own secrets.
    const QString full = QStringLiteral("http://cdn.example.com/v/1.mp4?token=T0k&sig=S1g");
    Playlist list;
    list.id = Q;
    list.kind = PlaylistKind::remoteUrl;
    list.sourceURLString = QStringLiteral("http://lists.example.com/lista.m3u");
    runTask(store->addPlaylist(list, QString()));
    PlaylistContent content;
    content.setItems(MediaKind::movie, {item(QStringLiteral("movie-1"), full),
                                        item(QStringLiteral("movie-2"),
                                             QStringLiteral("http://cdn.example.com/v/2.mp4?token=New"))});
    // The catalogue is saved so completeAddress can look items up by id.
    runTask(store->saveCatalog(Q, content));

    PlaybackRequest request;
    request.url = *Uri::parse(full);
    request.title = QStringLiteral("Uno");
    request.kind = MediaKind::movie;
    request.playlistID = Q;
    request.itemID = QStringLiteral("movie-1");
    store->recordProgress(request, 10, 100);
    // Recording masks both query values.
    const Uri masked = store->recentEntry(Q, QStringLiteral("movie-1"))->url;
    EXPECT_EQ(masked.toString(), QStringLiteral("http://cdn.example.com/v/1.mp4?token=***&sig=***"));
    EXPECT_EQ(file(QStringLiteral("recents.json")).find("T0k"), std::string::npos);

    // Completion needs an id whose catalogue address still matches the masked one; otherwise the
    // masked address comes back unchanged.
    const struct
    {
        const char *what;
        QString itemId;
        QString address; // what the store gives for `masked`
    } cases[] = {
        {"found in the list", QStringLiteral("movie-1"), full},
        // The list moved on: another address under the id is never taken for it.
        {"another address under the id", QStringLiteral("movie-2"), masked.toString()},
        {"not in the list", QStringLiteral("movie-9"), masked.toString()},
        {"without an id", QString(), masked.toString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runTask(store->completeAddress(Q, masked, c.itemId)).toString(), c.address);
    }

    // A list address with a key moves it to the secure store; the address still loads.
    Playlist keyed;
    keyed.id = QStringLiteral("pl-3");
    keyed.kind = PlaylistKind::remoteUrl;
    // Of the two query values, api_key moves to the secret backend and is masked, while sig stays
    // in the stored address.
    keyed.sourceURLString = QStringLiteral("http://lists.example.com/l.m3u?api_key=K3y.9&sig=S1g.8");
    runTask(store->addPlaylist(keyed, QString()));
    const QString stored = store->playlistWithId(keyed.id)->sourceURLString;
    EXPECT_EQ(stored, QStringLiteral("http://lists.example.com/l.m3u?api_key=***&sig=S1g.8"))
        << "only what the one stored password gives back";
    // completeAddress gives back the full address the playlist was added with.
    EXPECT_EQ(runTask(store->completeAddress(keyed.id, *Uri::parse(stored))).toString(),
              keyed.sourceURLString);
    EXPECT_EQ(file(QStringLiteral("playlists.json")).find("K3y.9"), std::string::npos);
}

TEST_F(UserDataTest, AFailingSecureStoreLeavesNoPhantomPlaylist)
{
    // Every write to the secret backend fails from here on.
    backend->setFailing(true);
    EXPECT_THROW(runTask(store->addPlaylist(xtream(P), QStringLiteral("s3cr3t"))), SecretStoreError);
    // No playlist is kept when its password cannot be stored, and nothing is signalled.
    EXPECT_TRUE(store->playlists().isEmpty());
    EXPECT_EQ(signalCount, 0);
    // A later write must not carry the refused playlist into playlists.json.
    store->toggleFavorite(P, QStringLiteral("a")); // any later write
    flush();
    EXPECT_FALSE(files->writes.contains(QStringLiteral("playlists.json")));

    backend->setFailing(false);
    runTask(store->addPlaylist(xtream(P), QStringLiteral("s3cr3t")));
    EXPECT_EQ(store->playlists().size(), 1) << "a retry adds the playlist once";

    backend->setFailing(true);
    Playlist renamed = xtream(P);
    renamed.name = QStringLiteral("Cambiada");
    // A failing update throws and leaves the old name.
    EXPECT_THROW(runTask(store->updatePlaylist(renamed, QStringLiteral("other"))), SecretStoreError);
    EXPECT_EQ(store->playlists()[0].name, QStringLiteral("Panel"));
    // Reading through a failing store gives the empty password, not an error.
    store = std::make_unique<UserData>(files, secrets, clock);
    EXPECT_EQ(runTask(store->password(xtream(P))), QString());
    EXPECT_FALSE(runTask(store->checkParentalPin(QString())));
}

TEST_F(UserDataTest, ParentalPin)
{
    // With no PIN stored, every PIN fails, the empty one too.
    for (const char *pin : {"", "0000", "1234"})
        EXPECT_FALSE(runTask(store->checkParentalPin(QString::fromLatin1(pin)))) << pin;
    runTask(store->setParentalPin(QStringLiteral("1234")));
    EXPECT_TRUE(store->hasParentalPin());
    EXPECT_TRUE(runTask(store->checkParentalPin(QStringLiteral("1234"))));
    EXPECT_FALSE(runTask(store->checkParentalPin(QStringLiteral("12345"))));
    EXPECT_FALSE(store->settings().parental.enabled) << "storing a PIN does not switch control on";

    store->updateSettings(
        store->settings().copyWith({.parental = store->settings().parental.copyWith({.enabled = true})}));
    // Removing the PIN also switches parental control off.
    runTask(store->removeParentalPin());
    EXPECT_FALSE(store->hasParentalPin());
    EXPECT_FALSE(store->settings().parental.enabled);
    EXPECT_FALSE(runTask(store->checkParentalPin(QStringLiteral("1234"))));
    // The PIN never appears in a file.
    EXPECT_FALSE(allFiles().contains("1234"));

    backend->setFailing(true);
    // A failing backend refuses a new PIN and leaves none.
    EXPECT_THROW(runTask(store->setParentalPin(QStringLiteral("9999"))), SecretStoreError);
    EXPECT_FALSE(store->hasParentalPin());
}

// A store that does not answer is not an empty one: the PIN counts as unreadable and is read again
// at every check, it is never replaced unseen, and a password that could not be read is asked
// for again instead of being kept as empty.
TEST_F(UserDataTest, AStoreThatDoesNotAnswerIsNotTakenForAnEmptyOne)
{
    runTask(store->addPlaylist(xtream(P), QStringLiteral("s3cr3t")));
    runTask(store->setParentalPin(QStringLiteral("1234")));
    // Reads fail while writes still succeed.
    backend->setReadsFailing(true); // storing would still work
    store = reopen();
    int changes = 0;
    // Counts only the signals of the reopened store.
    QObject::connect(store.get(), &UserData::changes, [&] { ++changes; });

    // An unreadable PIN counts as neither present nor absent: hasParentalPin is false,
    // parentalPinUnreadable is true, and any check fails.
    EXPECT_FALSE(store->hasParentalPin());
    EXPECT_TRUE(store->parentalPinUnreadable());
    EXPECT_FALSE(runTask(store->checkParentalPin(QStringLiteral("1234"))));
    // Setting a PIN throws instead of replacing the one that could not be read, and the backend
    // still holds 1234.
    EXPECT_THROW(runTask(store->setParentalPin(QStringLiteral("9999"))), SecretStoreError);
    EXPECT_EQ(backend->entries().value(QStringLiteral("palimor.parental-pin")), QStringLiteral("1234"));
    // An unreadable password reads as empty.
    EXPECT_EQ(runTask(store->password(xtream(P))), QString());
    EXPECT_EQ(changes, 0) << "nothing new was learnt";

    backend->setReadsFailing(false);
    // Once reads work again, the password and PIN are read afresh, and learning the PIN raises one
    // signal.
    EXPECT_EQ(runTask(store->password(xtream(P))), QStringLiteral("s3cr3t"));
    EXPECT_TRUE(runTask(store->checkParentalPin(QStringLiteral("1234"))));
    EXPECT_TRUE(store->hasParentalPin());
    EXPECT_FALSE(store->parentalPinUnreadable());
    EXPECT_EQ(changes, 1);
}

TEST_F(UserDataTest, RemovePlaylistTakesEverythingOfIt)
{
    const int before = signalCount;
    // Removing an unknown id raises no signal and writes nothing.
    runTask(store->removePlaylist(QStringLiteral("nothing")));
    EXPECT_EQ(signalCount, before);
    EXPECT_TRUE(files->writes.isEmpty());

    Playlist local;
    local.id = P;
    local.kind = PlaylistKind::localFile;
    local.localFileName = QStringLiteral("lista.m3u");
    dir.writeFile(QStringLiteral("lista.m3u"), "#EXTM3U\n");
    // A local-file playlist and a second playlist, with marks and history on both and a cached
    // catalogue for P.
    runTask(store->addPlaylist(local, QStringLiteral("pw")));
    runTask(store->addPlaylist(xtream(Q), QStringLiteral("other")));
    store->toggleFavorite(P, QStringLiteral("a"));
    store->toggleFavorite(Q, QStringLiteral("a"));
    store->toggleWatchLater(P, QStringLiteral("b"));
    store->setWatched(true, P, QStringLiteral("c"));
    store->recordProgress(movie(P, QStringLiteral("d")), 10, 100);
    store->recordProgress(movie(Q, QStringLiteral("d")), 10, 100);
    runTask(store->saveCatalog(P, PlaylistContent()));
    flush();
    files->writes.clear();
    const int syncBefore = syncableChanges;
    const int signalsBefore = signalCount;

    // Removing P deletes its local file, catalogue cache, secret, marks and history, while Q's
    // remain. It raises one signal and four syncable changes.
    runTask(store->removePlaylist(P));
    EXPECT_EQ(signalCount, signalsBefore + 1);
    EXPECT_EQ(syncableChanges, syncBefore + 4);
    EXPECT_FALSE(dir.exists(QStringLiteral("lista.m3u")));
    EXPECT_FALSE(dir.exists(QStringLiteral("cache-pl-1.json")));
    EXPECT_FALSE(backend->entries().contains(QStringLiteral("palimor.") + P));
    EXPECT_TRUE(backend->entries().contains(QStringLiteral("palimor.") + Q));
    EXPECT_TRUE(store->favoriteIds(P).isEmpty());
    EXPECT_EQ(store->favoriteIds(Q).size(), 1);
    EXPECT_TRUE(store->watchLaterIds(P).isEmpty());
    EXPECT_TRUE(store->watchedIds(P).isEmpty());
    EXPECT_EQ(ids(store->recents()), (QStringList{Q + QStringLiteral("|d")}));
    flush();
    // The writes come in this order: playlists, recents, then the three mark files.
    EXPECT_EQ(files->writes,
              (QStringList{QStringLiteral("playlists.json"), QStringLiteral("recents.json"),
                           QStringLiteral("favorites.json"), QStringLiteral("watch-later.json"),
                           QStringLiteral("watched.json")}));
    // With its secret gone, the removed playlist's password reads empty.
    EXPECT_EQ(runTask(store->password(local)), QString());
}

TEST_F(UserDataTest, ALocalFileNameCannotReachOutsideTheFolder)
{
    // A file one level above the data folder, named by a loaded playlist.
    dir.writeFile(QStringLiteral("../outside-of-data.txt"), "keep");
    dir.writeFile(QStringLiteral("playlists.json"),
                  R"([{"id":"p","kind":"localFile","localFileName":"../outside-of-data.txt"}])");
    runTask(store->load());
    // Removing that playlist must leave the file outside the folder in place.
    runTask(store->removePlaylist(QStringLiteral("p")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("../outside-of-data.txt"))));
    // Deletes the file here, since it lies outside the fixture's folder.
    QFile::remove(dir.filePath(QStringLiteral("../outside-of-data.txt")));
}

TEST_F(UserDataTest, HistoryEditing)
{
    // An episode of series-7 first, then ten seconds later m on both playlists.
    store->recordProgress(episode(P, 1, 2), 100, 1500);
    clock.advance(std::chrono::seconds(10));
    store->recordProgress(movie(P, QStringLiteral("m")), 10, 100);
    store->recordProgress(movie(Q, QStringLiteral("m")), 10, 100);

    MediaItemFields series;
    series.id = QStringLiteral("series-7");
    series.name = QStringLiteral("LA SERIE");
    const int before = signalCount;
    // Forgetting the series by id removes only P's episode line.
    store->forgetFromHistory(P, MediaItem(series));
    EXPECT_EQ(ids(store->recents()), (QStringList{Q + QStringLiteral("|m"), P + QStringLiteral("|m")}));
    EXPECT_EQ(signalCount, before + 1);
    // A second forget finds nothing to remove.
    store->forgetFromHistory(P, MediaItem(series));
    EXPECT_EQ(signalCount, before + 1) << "nothing removed, nothing signalled";

    MediaItemFields byTitle;
    byTitle.id = QStringLiteral("other-id");
    byTitle.name = QStringLiteral("película m");
    // With no id match, the item's name matches a line's title without regard to case, so
    // "película m" removes P's "Película m".
    store->forgetFromHistory(P, MediaItem(byTitle));
    EXPECT_EQ(ids(store->recents()), (QStringList{Q + QStringLiteral("|m")}));

    store->clearRecents(P);
    EXPECT_EQ(signalCount, before + 3) << "clearing always signals";
    store->clearRecents(Q);
    EXPECT_TRUE(store->recents().isEmpty());
}

TEST_F(UserDataTest, PendingEpisodeIsTheNewestMatch)
{
    MediaItemFields f;
    f.id = QStringLiteral("series-7");
    f.name = QStringLiteral("La Serie");
    const MediaItem series(f);
    // With no history there is no pending episode.
    EXPECT_FALSE(store->pendingEpisode(P, series).has_value());

    // Lines of the same series under other ids survive recordProgress only when written by hand.
    dir.writeFile(
        QStringLiteral("recents.json"),
        R"([{"playlistID":"pl-1","itemID":"episode-21","title":"La Serie · T2E1","watchedAt":"2024-05-01T10:00:00Z"},)"
        R"({"playlistID":"pl-1","itemID":"episode-35","title":"la serie · T3E5","watchedAt":"2024-05-02T10:00:00Z"},)"
        R"({"playlistID":"pl-2","itemID":"episode-99","title":"La Serie · T9E9","watchedAt":"2024-06-01T10:00:00Z"}])");
    // By title, without regard to case, P's newest line of the series is T3E5; Q's newer line does
    // not count.
    runTask(store->load());
    EXPECT_EQ(store->pendingEpisode(P, series), (UserData::SeasonEpisode{3, 5}));

    dir.writeFile(
        QStringLiteral("recents.json"),
        R"([{"playlistID":"pl-1","itemID":"episode-x","title":"Otro título","seriesItemID":"series-7",)"
        R"("seasonNumber":4,"episodeNumber":1,"watchedAt":"2024-05-03T10:00:00Z"},)"
        R"({"playlistID":"pl-1","itemID":"episode-35","title":"La Serie · T3E5","seasonNumber":6,)"
        R"("watchedAt":"2024-05-02T10:00:00Z"}])");
    // The newest line matches by series id and gives its own season and episode, 4 and 1; the
    // older title line is passed over.
    runTask(store->load());
    EXPECT_EQ(store->pendingEpisode(P, series), (UserData::SeasonEpisode{4, 1}));
}

TEST_F(UserDataTest, ParseEpisodeTitle)
{
    // A title must end in a name, " · ", "T", digits, "E" and digits. Leading blanks are trimmed
    // and leading zeros allowed. An empty name, missing or non-digit numbers, a trailing space,
    // another separator, lower-case t or e, a line break in the name or a number too large for
    // qint64 gives nothing.
    const struct
    {
        const char16_t *title;
        std::optional<std::tuple<const char16_t *, qint64, qint64>> expected;
    } cases[] = {
        {u"La Serie \u00B7 T1E2", std::tuple{u"La Serie", 1, 2}},
        {u"  A \u00B7 B \u00B7 T10E20", std::tuple{u"A \u00B7 B", 10, 20}},
        {u"Serie \u00B7 T01E002", std::tuple{u"Serie", 1, 2}},
        {u" \u00B7 T1E2", std::nullopt},
        {u"Serie \u00B7 T1E", std::nullopt},
        {u"Serie \u00B7 TxE2", std::nullopt},
        {u"Serie \u00B7 T1E2 ", std::nullopt},
        {u"Serie - T1E2", std::nullopt},
        {u"Serie \u00B7 t1e2", std::nullopt},
        {u"Se\nrie \u00B7 T1E2", std::nullopt},
        {u"Serie \u00B7 T99999999999999999999E1", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.title).toStdString());
        const auto parsed = UserData::parseEpisodeTitle(QString::fromUtf16(c.title));
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->name, QString::fromUtf16(std::get<0>(*c.expected)));
            EXPECT_EQ(parsed->season, std::get<1>(*c.expected));
            EXPECT_EQ(parsed->episode, std::get<2>(*c.expected));
        }
    }
}

TEST_F(UserDataTest, CatalogueCacheRoundTrip)
{
    // No cache exists yet.
    EXPECT_FALSE(runTask(store->loadCatalog(P)).has_value());
    PlaylistContent content;
    QList<MediaItem> items;
    // 3000 items spread over 7 categories.
    for (int i = 0; i < 3000; ++i) {
        MediaItemFields f;
        f.id = QStringLiteral("live-%1").arg(i);
        f.name = QStringLiteral("Canal %1").arg(i);
        f.categoryID = QString::number(i % 7);
        items.append(MediaItem(f));
    }
    content.setItems(MediaKind::live, items);
    content.rebuildCounts();
    content.setUpdatedAt(clock.now());
    runTask(store->saveCatalog(P, content));
    const auto loaded = runTask(store->loadCatalog(P));
    ASSERT_TRUE(loaded.has_value());
    // The round trip is compared by encoding both catalogues.
    EXPECT_EQ(json_write::encode(*loaded), json_write::encode(content));
    EXPECT_EQ(loaded->items(MediaKind::live), items);

    // A cache file that is not an object reads as no catalogue.
    dir.writeFile(QStringLiteral("cache-pl-2.json"), "[1,2,3]");
    EXPECT_FALSE(runTask(store->loadCatalog(Q)).has_value()) << "not an object";

    runTask(store->addPlaylist(xtream(P), QString()));
    // clearCatalogs removes P's cache file.
    runTask(store->clearCatalogs());
    EXPECT_FALSE(dir.exists(QStringLiteral("cache-pl-1.json")));
}

TEST_F(UserDataTest, EverythingSurvivesAReopen)
{
    // A playlist, marks, history and settings are written, then read back by a reopened store.
    runTask(store->addPlaylist(xtream(P), QStringLiteral("pw")));
    store->toggleFavorite(P, QStringLiteral("a"));
    store->toggleWatchLater(P, QStringLiteral("b"));
    store->setWatched(true, P, QStringLiteral("c"));
    store->recordProgress(episode(P, 2, 3), 300, 1500);
    store->updateSettings(store->settings().copyWith({.language = AppLanguage::english}));
    const auto again = reopen();
    EXPECT_EQ(again->playlists(), store->playlists());
    EXPECT_EQ(again->favoriteIds(P), store->favoriteIds(P));
    EXPECT_EQ(again->watchLaterIds(P), store->watchLaterIds(P));
    EXPECT_EQ(again->watchedIds(P), store->watchedIds(P));
    EXPECT_EQ(again->recents(), store->recents());
    EXPECT_EQ(again->settings(), store->settings());
}

} // namespace
