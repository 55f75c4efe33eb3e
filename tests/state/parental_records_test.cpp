// What the user kept under an item id (history lines, downloads, lines from other devices) while
// the provider changes the list under it: ids of parsed lists are running numbers, so a title
// may leave the list or take another title's id. With the lock closed, nothing kept is shown or
// played unless an allowed title of the list has its stream; open or closed, an item uses a resume
// point or an offline copy only when it is of the item's own stream.

#include "support/controller_harness.h"

#include "core/catalog/item_list_index.h"
#include "core/models/blocked_content_error.h"
#include "core/models/download_record.h"
#include "core/models/json_write.h"
#include "core/util/json.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace controller_harness;

namespace {

MediaItem film(const QString &id, const QString &name, const QString &file)
{
    MediaItemFields f;
    f.id = id;
    f.streamID = id.sliced(id.indexOf(u'-') + 1);
    f.name = name;
    f.kind = MediaKind::movie;
    f.directURL = Uri::parse(u"http://127.0.0.1:9/cine/"_s + file);
    return MediaItem(f);
}

PlaylistContent listOf(const QList<MediaItem> &movies, Instant updatedAt)
{
    PlaylistContent content;
    content.setItems(MediaKind::movie, movies);
    content.setUpdatedAt(updatedAt);
    return content;
}

QString shown(const std::optional<Uri> &uri)
{
    return uri ? uri->toString() : u"(none)"_s;
}

const MediaItem *named(const QList<MediaItem> &items, const QString &name)
{
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const MediaItem &i) { return i.name() == name; });
    return it == items.end() ? nullptr : &*it;
}

// A user's history and downloads of a parsed list, kept while the list read `before`; the list
// then reads `after` and the parental lock is set up (open).
class ChangedList
{
public:
    ChangedList(const QList<MediaItem> &before, const QList<MediaItem> &after)
    {
        playlist = h.store(u"Lista"_s, m3u({}), listOf(after, h.clock.now()));
        for (const MediaItem &item : before)
            beforeById.insert(item.id(), item);
        AppSettings s = h.data().settings();
        s.parental.hideAdult = true;
        h.data().updateSettings(s);
    }

    // A history line of the title that held this id before, at `position` of 5400 s.
    void watched(const QString &id, double position)
    {
        const MediaItem &was = beforeById[id];
        h.data().recordProgress(PlaybackRequest{.url = *was.directURL(),
                                                .title = was.name(),
                                                .kind = MediaKind::movie,
                                                .playlistID = playlist.id,
                                                .itemID = id},
                                position, 5400);
    }

    // Finished downloads of the titles that held these ids before.
    void downloaded(const QStringList &ids)
    {
        QList<DownloadRecord> records;
        for (const QString &id : ids) {
            const MediaItem &was = beforeById[id];
            DownloadRecord r;
            r.id = UserData::keyOf(playlist.id, id);
            r.playlistID = playlist.id;
            r.itemID = id;
            r.title = was.name();
            r.remoteURL = *was.directURL();
            r.fileName = id + u".mp4"_s;
            r.state = DownloadState::done;
            records.append(r);
            h.dir.writeFile(u"Downloads/"_s + r.fileName,
                            QByteArray(DownloadManager::kMinimumVideoBytes + 1, 'v'));
        }
        h.dir.writeFile(QString::fromLatin1(DownloadManager::kRecordsFile), json_write::encode(records));
        runTask(h.downloads.start(h.files));
    }

    void start()
    {
        runTask(h.controller->start());
        runTask(h.controller->setParentalPin(u"1234"_s));
    }

    DownloadRecord recordOf(const QString &id) const { return *h.downloads.record(playlist.id, id); }

    Harness h{5ms};
    Playlist playlist;
    QHash<QString, MediaItem> beforeById;
};

struct Lock
{
    const char *name;
    bool closed;
};
const Lock kLocks[] = {{"lock open", false}, {"lock closed", true}};

void setLock(AppController &controller, bool closed)
{
    if (closed)
        controller.lockParental();
    else
        controller.setParentalUnlocked(true);
    ASSERT_EQ(controller.parentalActive(), closed);
}

} // namespace

// Each title the user watched and downloaded, after the list changed under its id: a title that
// left the list, an adult one moved onto an allowed one's id, an allowed one moved to another id.
TEST(ParentalRecords, KeptTitlesShowAndPlayOnlyWhenTheListStillClearsThem)
{
    const QList<MediaItem> before = {
        film(u"movie-1"_s, u"Lobo"_s, u"lobo.mp4"_s), film(u"movie-2"_s, u"XXX Noche"_s, u"noche.mp4"_s),
        film(u"movie-3"_s, u"Oso"_s, u"oso.mp4"_s), film(u"movie-4"_s, u"XXX Viejo"_s, u"viejo.mp4"_s)};
    const QList<MediaItem> after = {film(u"movie-1"_s, u"Lobo"_s, u"lobo.mp4"_s),
                                    film(u"movie-2"_s, u"Oso"_s, u"oso.mp4"_s),
                                    film(u"movie-3"_s, u"XXX Noche"_s, u"noche.mp4"_s)};
    struct Case
    {
        const char *what;
        const char *id;
        const char *title; // of the line and the download
        bool hiddenWhileLocked;
    };
    const Case cases[] = {
        {"an allowed title that kept its id", "movie-1", "Lobo", false},
        {"an adult title moved onto an allowed title's id", "movie-2", "XXX Noche", true},
        {"an allowed title moved onto an adult title's id", "movie-3", "Oso", false},
        {"an adult title that left the list", "movie-4", "XXX Viejo", true},
    };
    for (const Lock &lock : kLocks) {
        SCOPED_TRACE(lock.name);
        ChangedList list(before, after);
        for (const Case &c : cases)
            list.watched(QString::fromLatin1(c.id), 1200);
        list.downloaded({u"movie-1"_s, u"movie-2"_s, u"movie-3"_s, u"movie-4"_s});
        list.start();
        AppController &controller = *list.h.controller;
        setLock(controller, lock.closed);

        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const QString title = QString::fromUtf8(c.title);
            const QString id = QString::fromLatin1(c.id);
            const QString stream = list.beforeById[id].directURL()->toString();
            const bool hidden = lock.closed && c.hiddenWhileLocked;

            // "Continuar viendo" (the home row and the library section) and the section's search.
            const MediaItem *line = named(controller.libraries().continueWatching, title);
            EXPECT_EQ(line == nullptr, hidden) << "listed";
            controller.setSection(AppSection::recents);
            controller.setSearch(title);
            spinFor(50ms);
            EXPECT_EQ(named(controller.visible().items, title) == nullptr, hidden) << "found by the search";
            controller.setSection(AppSection::home);

            // The title page, the player and its queue take the line's item through these.
            const MediaItem standIn =
                library_view::historyItem(*list.h.data().recentEntry(list.playlist.id, id));
            const MediaItem &opened = line ? *line : standIn;
            if (hidden) {
                EXPECT_THROW(controller.refuseBlocked(opened), BlockedContentError);
                EXPECT_THROW(runTask(controller.jobFor(opened)), BlockedContentError);
            } else {
                ASSERT_TRUE(line);
                EXPECT_EQ(line->name(), title) << "the line stands for its own title";
                EXPECT_NO_THROW(controller.refuseBlocked(*line));
                const std::optional<PlaybackJob> job = runTask(controller.jobFor(*line));
                ASSERT_TRUE(job);
                // The title itself, from where it was left: its own copy when the id is its own.
                EXPECT_EQ(job->request.resumeSeconds, 1200);
                EXPECT_EQ(shown(job->request.remoteURL.value_or(job->request.url)), stream);
            }

            // The downloads page and playing a download.
            const DownloadRecord record = list.recordOf(id);
            EXPECT_EQ(controller.isDownloadBlocked(record), hidden) << "download listed";
            if (hidden) {
                EXPECT_THROW(controller.jobForDownload(record), BlockedContentError);
            } else {
                const std::optional<PlaybackJob> job = controller.jobForDownload(record);
                ASSERT_TRUE(job);
                EXPECT_TRUE(job->source.url.toString().endsWith(u"/Downloads/"_s + id + u".mp4"_s));
                EXPECT_EQ(job->request.resumeSeconds, 1200) << "the download's own line";
            }
        }

        // The titles that hold the moved ids now play from their own address, from the start:
        // the lines and the copies kept under their ids are another title's, and stay.
        for (const MediaItem &holder : {after[1], after[2]}) {
            SCOPED_TRACE(holder.name().toStdString());
            if (lock.closed && holder.name().startsWith(u"XXX")) {
                EXPECT_THROW(runTask(controller.jobFor(holder)), BlockedContentError);
                continue;
            }
            const std::optional<PlaybackJob> job = runTask(controller.jobFor(holder));
            ASSERT_TRUE(job);
            EXPECT_EQ(job->source.url, *holder.directURL());
            EXPECT_FALSE(job->request.remoteURL);
            EXPECT_FALSE(job->request.resumeSeconds);
            EXPECT_EQ(job->source.start, 0ms);
        }
        EXPECT_EQ(list.h.data().recents().size(), qsizetype(std::size(cases))) << "no line was dropped";
        EXPECT_EQ(list.h.downloads.finished().size(), 4) << "no download was dropped";
    }
}

// Lines another device sends for an account's ids: a film and an episode the list does not hold,
// an episode of a series the list blocks, and, as a control, lines of titles it allows.
TEST(ParentalRecords, LinesFromOtherDevicesShowOnlyForTitlesTheListAllows)
{
    const auto account = [](const QString &id, const QString &name, MediaKind kind) {
        MediaItemFields f;
        f.id = id;
        f.streamID = id.sliced(id.indexOf(u'-') + 1);
        f.name = name;
        f.kind = kind;
        return MediaItem(f);
    };
    struct Case
    {
        const char *what;
        const char *key;
        const char *line; // the entry's JSON
        const char *listedAs;
        bool hiddenWhileLocked;
    };
    const Case cases[] = {
        {"a film the list does not hold", "prog:movie-99",
         R"({"t":1714594500000,"title":"XXX Fiesta","kind":"movie","pos":600,"dur":5400})", "XXX Fiesta",
         true},
        {"an episode of a series the list does not hold", "prog:episode-501",
         R"({"t":1714594501000,"title":"Oculta · T1E2","kind":"series","pos":600,"dur":2400,"sid":"series-55","s":1,"e":2})",
         "Oculta · T1E2", true},
        {"an episode of a blocked series", "prog:episode-601",
         R"({"t":1714594502000,"title":"XXX Serie · T1E1","kind":"series","pos":600,"dur":2400,"sid":"series-5","s":1,"e":1})",
         "XXX Serie", true},
        {"a film the list allows", "prog:movie-7",
         R"({"t":1714594503000,"title":"Siete","kind":"movie","pos":600,"dur":5400})", "Siete", false},
        {"an episode of a series the list allows", "prog:episode-701",
         R"({"t":1714594504000,"title":"Dark · T1E3","kind":"series","pos":600,"dur":2400,"sid":"series-6","s":1,"e":3})",
         "Dark", false},
    };
    for (const Lock &lock : kLocks) {
        SCOPED_TRACE(lock.name);
        Harness h;
        Playlist playlist;
        playlist.name = u"Cuenta"_s;
        playlist.kind = PlaylistKind::xtream;
        playlist.serverURL = u"http://127.0.0.1:9"_s;
        playlist.username = u"ana"_s;
        runTask(h.data().addPlaylist(playlist, u"clave"_s));
        PlaylistContent content;
        content.setItems(MediaKind::movie, {account(u"movie-7"_s, u"Siete"_s, MediaKind::movie)});
        content.setItems(MediaKind::series, {account(u"series-5"_s, u"XXX Serie"_s, MediaKind::series),
                                             account(u"series-6"_s, u"Dark"_s, MediaKind::series)});
        content.setUpdatedAt(h.clock.now());
        runTask(h.data().saveCatalog(playlist.id, content));
        AppSettings s = h.data().settings();
        s.parental.hideAdult = true;
        h.data().updateSettings(s);
        runTask(h.controller->start());
        runTask(h.controller->setParentalPin(u"1234"_s));
        setLock(*h.controller, lock.closed);

        // As the synchronisation merges an answer: account addresses built from the ids.
        const XtreamClient client = h.controller->loader().xtreamClient(playlist, u"clave"_s, u"ua"_s);
        json::Object entries;
        for (const Case &c : cases)
            entries[c.key] = *json::parse(c.line);
        h.data().applySync(playlist.id, entries, [&](const QString &id, const std::optional<QString> &ext) {
            if (id.startsWith(u"movie-"))
                return std::optional<Uri>(client.movieUrl(id.sliced(6), ext));
            return std::optional<Uri>(client.episodeUrl(id.sliced(8), ext));
        });
        ASSERT_EQ(h.data().recents().size(), qsizetype(std::size(cases)));

        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const bool hidden = lock.closed && c.hiddenWhileLocked;
            const MediaItem *line =
                named(h.controller->libraries().continueWatching, QString::fromUtf8(c.listedAs));
            EXPECT_EQ(line == nullptr, hidden) << "listed";
            const QString id = QString::fromLatin1(c.key).sliced(5);
            const MediaItem standIn = library_view::historyItem(*h.data().recentEntry(playlist.id, id));
            if (hidden) {
                EXPECT_THROW(h.controller->refuseBlocked(standIn), BlockedContentError);
                EXPECT_THROW(runTask(h.controller->jobFor(standIn)), BlockedContentError);
            } else {
                EXPECT_NO_THROW(h.controller->refuseBlocked(*line));
            }
        }
        h.waitIdle();
    }
}

// A long list's addresses are read into its index on a worker: until then a moved title's line
// stays hidden, and it shows once the index clears it, with nothing else to do.
TEST(ParentalRecords, ALongListClearsMovedTitlesOnceItsAddressesAreRead)
{
    QList<MediaItem> before;
    QList<MediaItem> after;
    for (int n = 1; n <= ItemListIndex::kMinKeptSize + 100; ++n) {
        const QString file = QString::number(n) + u".mp4"_s;
        before.append(film(u"movie-"_s + QString::number(n), u"Película "_s + QString::number(n), file));
        // The provider put a new title first: every title moved one id on.
        after.append(film(u"movie-"_s + QString::number(n + 1), u"Película "_s + QString::number(n), file));
    }
    after.prepend(film(u"movie-1"_s, u"XXX Nueva"_s, u"nueva.mp4"_s));
    ChangedList list(before, after);
    list.watched(u"movie-7"_s, 1200); // "Película 7", now movie-8
    list.start();
    list.h.controller->lockParental();
    EXPECT_TRUE(test_support::waitUntil([&] {
        return named(list.h.controller->libraries().continueWatching, u"Película 7"_s) != nullptr;
    })) << "the line shows once the list's addresses are read";
    const MediaItem *line = named(list.h.controller->libraries().continueWatching, u"Película 7"_s);
    ASSERT_TRUE(line);
    const std::optional<PlaybackJob> job = runTask(list.h.controller->jobFor(*line));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->source.url.toString(), u"http://127.0.0.1:9/cine/7.mp4"_s);
    EXPECT_EQ(job->request.resumeSeconds, 1200);
}
