/*
 * Exercises AppController end to end through a Harness that joins the controller to a store in a
 * scratch folder, a controllable clock, a list reader whose files can be held, failed or replaced,
 * and a file layer that can fail or hold catalogue writes. Each test stores playlists and cached
 * catalogues first, then calls start(), which reads the stored catalogues, picks the selection and
 * may begin a reload. Only after that does it drive refresh, selection, removal or settings.
 * Reloads are often held open so that the state in the middle of a load can be checked, then
 * released and awaited. Reads per playlist and notification counts show which work was or was not
 * done.
 */
#include "support/controller_harness.h"

#include "core/data/directory_json_files.h"
#include "core/text/error_text.h"
#include "core/util/file_system_error.h"
#include "data/cache_prefs.h"
#include "state/settings_listenable.h"

#include "support/interface_language.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace controller_harness;

TEST(AppController, StartReloadsTheSelectedCatalogueOnlyWhenItHasGoneStale)
{
    // One row of the staleness table: the cache setting in minutes, how far the clock moves after
    // the catalogue was saved, whether the saved catalogue has no items, and whether start() must
    // reload.
    struct Case
    {
        const char *name;
        qint64 cacheMinutes;
        qint64 ageMicros;
        bool empty;
        bool reloads;
    };
    // Rows one and two show a setting of 0 or 4 minutes acting as five: exactly 300 s does not
    // reload, but 301 s does. Rows three to five show whole seconds being compared: 10,800,999,999
    // µs is still 10,800 s against a 180-minute limit, while 10,801 s reloads. The last row
    // reloads at age zero because the catalogue is empty.
    const Case cases[] = {
        {"below five minutes counts as five: at the limit", 0, 300'000'000, false, false},
        {"below five minutes counts as five: past it", 4, 301'000'000, false, true},
        {"three hours, exactly", 180, 10'800'000'000, false, false},
        {"three hours and a fraction of a second: whole seconds count", 180, 10'800'999'999, false, false},
        {"three hours and one second", 180, 10'801'000'000, false, true},
        {"a catalogue without items, however recent", 180, 0, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.setCacheMinutes(c.cacheMinutes);
        // The catalogue is stamped with the current time, so the clock advance below is exactly
        // its age when start() runs.
        const Instant loadedAt = h.clock.now();
        const Playlist first =
            h.store(QStringLiteral("Primera"), m3u({QStringLiteral("Nuevo")}),
                    c.empty ? channels({}, loadedAt)
                            : channels({QStringLiteral("Uno"), QStringLiteral("Dos")}, loadedAt));
        // The second playlist's catalogue is as stale as it can be, yet it must never be read,
        // because only the selected playlist is checked for age.
        const Playlist second = h.store(QStringLiteral("Segunda"), m3u({QStringLiteral("Otro")}),
                                        channels({QStringLiteral("Tres")}, Instant::distantPast()));
        h.clock.advance(std::chrono::microseconds(c.ageMicros));

        runTask(h.controller->start());
        EXPECT_EQ(h.controller->selectedPlaylistId(), first.id);
        // Every stored catalogue is read, the selected one is shown before any reload ends.
        EXPECT_EQ(h.controller->contents().size(), 2);
        // start() returns once the stored catalogues are shown, so a reload it began is still
        // running here. waitIdle below lets it finish before reads and items are compared.
        EXPECT_EQ(h.controller->isLoading(), c.reloads);
        h.waitIdle();

        EXPECT_EQ(h.reads(first), c.reloads ? 1 : 0);
        EXPECT_EQ(h.reads(second), 0) << "only the selected playlist is reloaded";
        const QStringList shown = names(h.controller->currentContent()->items(MediaKind::live));
        // A reload replaces the saved channels with the list file's single "Nuevo". An empty
        // catalogue that somehow was not reloaded would show nothing.
        const QStringList expected = c.reloads ? QStringList{u"Nuevo"_s}
                                     : c.empty ? QStringList{}
                                               : QStringList{u"Uno"_s, u"Dos"_s};
        EXPECT_EQ(shown, expected);
    }
}

// Start-up begins reading the stored catalogues before the shell starts the controller: start()
// then shows what that read found, reads a playlist stored since, and leaves out one removed since.
TEST(AppController, StartFinishesWithTheCataloguesReadAhead)
{
    Harness h;
    const Instant now = h.clock.now();
    const Playlist first = h.store(QStringLiteral("Primera"), m3u({QStringLiteral("Nuevo")}),
                                   channels({QStringLiteral("Uno")}, now));
    const Playlist gone = h.store(QStringLiteral("Segunda"), m3u({QStringLiteral("Otro")}),
                                  channels({QStringLiteral("Dos")}, now));
    // Taken before the read-ahead so that the check below proves reading ahead sends no
    // notification.
    const int notified = h.notifications;
    h.controller->readStoredCatalogsAhead();
    // Gives the read-ahead time to finish, so the removal and the new store below happen after it
    // has read the folder.
    spinFor(50ms);
    EXPECT_EQ(h.controller->currentContent(), nullptr) << "read ahead, nothing is shown before start()";
    EXPECT_EQ(h.notifications, notified);

    // Removed after the read-ahead has seen it. start() must not bring it back from what was read
    // earlier.
    runTask(h.data().removePlaylist(gone.id));
    const Playlist later = h.store(QStringLiteral("Tercera"), m3u({QStringLiteral("Más")}),
                                   channels({QStringLiteral("Tres")}, now));
    runTask(h.controller->start());
    EXPECT_EQ(h.controller->selectedPlaylistId(), first.id);
    ASSERT_NE(h.controller->currentContent(), nullptr);
    EXPECT_EQ(names(h.controller->currentContent()->items(MediaKind::live)), QStringList{u"Uno"_s});
    EXPECT_TRUE(h.controller->contents().contains(later.id));
    EXPECT_FALSE(h.controller->contents().contains(gone.id));
    // The selected playlist plus the one stored after the read-ahead, and not the removed one.
    EXPECT_EQ(h.controller->contents().size(), 2);
    h.waitIdle();
    EXPECT_EQ(h.reads(first), 0) << "fresh catalogues are not reloaded";
}

TEST(AppController, StartWithoutPlaylistsSelectsNothingAndShowsEmptyLists)
{
    Harness h;
    runTask(h.controller->start());
    EXPECT_FALSE(h.controller->selectedPlaylistId());
    EXPECT_EQ(h.controller->currentContent(), nullptr);
    EXPECT_FALSE(h.controller->isLoading());
    EXPECT_EQ(h.controller->libraries(), ResolvedLibraries{});
    EXPECT_EQ(h.controller->homeFeed(), HomeFeed{});
    // At least one notification is needed even with nothing to show, so listeners learn that
    // start-up has ended.
    EXPECT_GE(h.notifications, 1);
}

TEST(AppController, StartCleansTheCachesWhenACleaningIsDue)
{
    Harness h;
    // An artwork cache entry and the title data file are both expected to be deleted by the
    // cleaning.
    h.dir.writeFile(QStringLiteral("ImageCache/0123456789abcdef"), "bytes");
    h.dir.writeFile(QStringLiteral("tmdb-cache.json"), "{}");
    // Weekly by default, counted from when the preferences were made.
    h.clock.advance(std::chrono::hours(24 * 7 + 1));

    runTask(h.controller->start());
    EXPECT_FALSE(h.dir.exists(QStringLiteral("ImageCache/0123456789abcdef")));
    EXPECT_FALSE(h.dir.exists(QStringLiteral("tmdb-cache.json")));
    // The cleaning time is the clock's current time, and the preferences file is written, so the
    // next start counts a week from now.
    EXPECT_EQ(h.controller->prefs().lastCleaned(), h.clock.now());
    EXPECT_TRUE(h.dir.exists(CachePrefs::kFileName));
    EXPECT_FALSE(h.controller->prefs().due());
}

// A cleaning that fails costs only the cleaning: the catalogues are read and shown, and the cleaning
// stays due for the next start.
TEST(AppController, StartGoesOnWhenTheCleaningFails)
{
    Harness h;
    const Playlist p = h.store(QStringLiteral("Lista"), m3u({QStringLiteral("Uno")}),
                               channels({QStringLiteral("Uno")}, h.clock.now()));
    // A folder in place of the title data file cannot be deleted as a file.
    h.dir.writeFile(QStringLiteral("tmdb-cache.json/dentro"), "x");
    h.clock.advance(std::chrono::hours(24 * 7 + 1));

    runTask(h.controller->start());
    EXPECT_EQ(h.controller->selectedPlaylistId(), p.id);
    ASSERT_NE(h.controller->currentContent(), nullptr);
    EXPECT_EQ(names(h.controller->currentContent()->items(MediaKind::live)), QStringList{u"Uno"_s});
    // The failed cleaning does not record a time, so the next start tries again.
    EXPECT_TRUE(h.controller->prefs().due());
}

// The playlist the user selected comes back at the next start while it is still stored; one removed
// since gives way to the first.
TEST(AppController, TheSelectedPlaylistSurvivesARestart)
{
    Harness h;
    const Instant now = h.clock.now();
    const Playlist first =
        h.store(QStringLiteral("Primera"), m3u({}), channels({QStringLiteral("Uno")}, now));
    const Playlist second =
        h.store(QStringLiteral("Segunda"), m3u({}), channels({QStringLiteral("Dos")}, now));
    runTask(h.controller->start());
    ASSERT_EQ(h.controller->selectedPlaylistId(), first.id);
    // Moves the selection away from the first playlist. The flush writes that choice to disk
    // before the store is reopened below.
    h.controller->selectPlaylist(second.id);
    h.waitIdle();
    runTask(h.data().flush());

    struct Case
    {
        const char *what;
        bool removeSecond;
        QString selected;
    };
    // The first case leaves the second playlist stored. The second case removes it in the reopened
    // store before the new controller starts.
    for (const Case &c : {Case{"still stored", false, second.id}, Case{"removed since", true, first.id}}) {
        SCOPED_TRACE(c.what);
        // The next run: a store and a controller made anew over the same folder.
        auto data = runTask(UserData::open(h.files, h.secrets, h.clock));
        // Both cases still read the second playlist here: the first case changes no selection, and
        // the removal happens only after this check.
        ASSERT_EQ(data->lastSelectedPlaylistId(), second.id);
        if (c.removeSecond)
            runTask(data->removePlaylist(second.id));
        // The new preferences, title service and controller use the harness's files, clock,
        // images, guide and downloads, so they differ from the first run only in being made again.
        auto prefs = std::make_unique<CachePrefs>(h.files, h.clock, h.images);
        auto tmdb = std::make_unique<TmdbService>(
            TmdbSettings{}, std::make_shared<FileTmdbCacheStore>(h.dir.path()), [] { return false; });
        AppController next(
            std::move(prefs), std::move(data), CatalogLoader(h.lists.reader()), std::move(tmdb),
            AppControllerServices{
                .images = &h.images, .guide = &h.guide, .downloads = &h.downloads, .clock = &h.clock});
        runTask(next.start());
        EXPECT_EQ(next.selectedPlaylistId(), c.selected);
        ASSERT_NE(next.currentContent(), nullptr);
        // Waits up to 2000 times 5 ms for any reload begun by start() to end. The flush after it
        // then leaves the folder settled before the next case reopens it.
        for (int i = 0; i < 2000 && !next.loadingIds().isEmpty(); ++i)
            test_support::spinFor(5ms);
        runTask(next.data().flush());
    }
}

// The progress line of a reload reads in the language of the moment, not of the reload's start.
TEST(AppController, TheReloadLineFollowsTheLanguage)
{
    test_support::InterfaceLanguage english(AppLanguage::english);
    Harness h;
    const Playlist p = h.store(QStringLiteral("Lista lenta"), m3u({QStringLiteral("Uno")}));
    runTask(h.controller->start());
    h.waitIdle();
    // Holding the file keeps the reload reading, so its progress line is still shown when the
    // language is switched.
    h.lists.held.insert(*p.localFileName);
    // The task is kept and awaited only after the file is released. Awaiting it here would never
    // end while the file is held.
    auto reload = h.controller->refresh(p.id, true);
    EXPECT_EQ(h.controller->statusText(), u"Refreshing “Lista lenta”…"_s);
    // The status text is built anew on each read, so the same running reload now reads in Spanish.
    Localized::setCurrent(AppLanguage::spanish);
    EXPECT_EQ(h.controller->statusText(), u"Actualizando «Lista lenta»…"_s);
    h.lists.held.clear();
    runTask(std::move(reload));
}

TEST(AppController, AReloadShowsItsProgressStoresTheCatalogueAndDropsRepeatedRequests)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Harness h;
    const Playlist p =
        h.store(QStringLiteral("Mi lista"), m3u({QStringLiteral("Canal Ñandú"), QStringLiteral("ÁRBOL tv")},
                                                {QStringLiteral("La Película")}));
    runTask(h.controller->start());
    h.waitIdle();
    // The playlist was stored without a catalogue, so start() read its list file once.
    ASSERT_EQ(h.reads(p), 1);

    h.lists.held.insert(*p.localFileName);
    auto first = h.controller->refresh(p.id, true);
    EXPECT_TRUE(h.controller->isLoading());
    EXPECT_EQ(h.controller->statusText(), u"Actualizando «Mi lista»…"_s);
    // A reload already runs: forced or not, these are dropped and not queued.
    runTask(h.controller->refresh(p.id, true));
    runTask(h.controller->refreshSelected());
    h.lists.held.clear();
    runTask(std::move(first));

    EXPECT_EQ(h.reads(p), 2);
    EXPECT_FALSE(h.controller->isLoading());
    EXPECT_FALSE(h.controller->statusText());
    EXPECT_FALSE(h.controller->error());
    const PlaylistContent *content = h.controller->currentContent();
    ASSERT_NE(content, nullptr);
    // The order and accents of the list file are kept in the shown names. Folding applies only to
    // the search titles checked next.
    EXPECT_EQ(names(content->items(MediaKind::live)), (QStringList{u"Canal Ñandú"_s, u"ÁRBOL tv"_s}));
    EXPECT_EQ(h.controller->foldedTitles(), Harness::foldedOf(*content));
    // The single movie in the list reaches the home feed's newest movies.
    EXPECT_EQ(h.controller->homeFeed().newestMovies.size(), 1);

    // The cache file holds what was loaded.
    const std::optional<PlaylistContent> cached = runTask(h.data().loadCatalog(p.id));
    ASSERT_TRUE(cached);
    EXPECT_EQ(names(cached->items(MediaKind::movie)), QStringList{u"La Película"_s});
}

TEST(AppController, AFailedReloadIsReportedOnlyForTheSelectedPlaylist)
{
    Harness h;
    const Instant now = h.clock.now();
    const Playlist shown =
        h.store(QStringLiteral("Vista"), m3u({}), channels({QStringLiteral("Antiguo")}, now));
    const Playlist other = h.store(QStringLiteral("Otra"), m3u({}), channels({QStringLiteral("Viejo")}, now));
    runTask(h.controller->start());
    // Both list files now fail to read, so every reload after this point fails.
    h.lists.failing = {*shown.localFileName, *other.localFileName};

    runTask(h.controller->refresh(shown.id, true));
    // The error is compared as text, so it must be the same message the not-found failure formats
    // to.
    const FileSystemError expected(FileSystemError::Reason::notFound, QStringLiteral("no existe el archivo"));
    EXPECT_EQ(h.controller->error(), error_text::errorText(expected));
    EXPECT_FALSE(h.controller->statusText());
    // The previous catalogue stays, and stays shown.
    EXPECT_EQ(names(h.controller->currentContent()->items(MediaKind::live)), QStringList{u"Antiguo"_s});
    // The search titles are still those of the old catalogue, folded to lower case.
    EXPECT_EQ(h.controller->foldedTitles().value(u"live"_s), QStringList{u"antiguo"_s});

    // A reload of another playlist clears the error when it starts and never sets one.
    runTask(h.controller->refresh(other.id, true));
    EXPECT_FALSE(h.controller->error());
    EXPECT_EQ(names(h.controller->contents().value(other.id).items(MediaKind::live)),
              QStringList{u"Viejo"_s});

    // An id that is not stored does nothing at all.
    const int before = h.notifications;
    runTask(h.controller->refresh(QStringLiteral("no-such-id"), true));
    EXPECT_EQ(h.notifications, before);
    EXPECT_FALSE(h.controller->error());

    // The returned task is not kept. waitIdle lets the reload end, so the error it sets is in
    // place before clearError is tested.
    h.controller->refresh(shown.id, true);
    h.waitIdle();
    ASSERT_TRUE(h.controller->error());
    h.controller->clearError();
    EXPECT_FALSE(h.controller->error());
}

TEST(AppController, ACatalogueThatCannotBeCachedIsStillShownAndTheFailureReported)
{
    Harness h;
    const Playlist p =
        h.store(QStringLiteral("Lista"), m3u({QStringLiteral("Nuevo uno"), QStringLiteral("Nuevo dos")}),
                channels({QStringLiteral("Antiguo")}, h.clock.now()));
    runTask(h.controller->start());
    // From here on, writes of catalogue cache files fail with the message compared below.
    h.files->failCatalogWrites = true;

    runTask(h.controller->refresh(p.id, true));
    // Even though the write failed, the freshly read channels replace the old catalogue on screen.
    EXPECT_EQ(h.controller->error(), error_text::errorText(FileStoreError("disco lleno")));
    const PlaylistContent *content = h.controller->currentContent();
    EXPECT_EQ(names(content->items(MediaKind::live)), (QStringList{u"Nuevo uno"_s, u"Nuevo dos"_s}));
    // Searching goes by position in the folded names: they must follow the catalogue in force.
    EXPECT_EQ(h.controller->foldedTitles(), Harness::foldedOf(*content));
}

// Searching goes by position in the folded names: they follow a new catalogue from the moment it
// replaces the old one, not only once its cache file is written.
TEST(AppController, SearchFollowsANewCatalogueWhileItsCacheFileIsWritten)
{
    Harness h;
    const Playlist p =
        h.store(QStringLiteral("Lista"), m3u({}, {QStringLiteral("Alfa"), QStringLiteral("Beta")}));
    runTask(h.controller->start());
    h.waitIdle();
    h.lists.texts.insert(*p.localFileName, m3u({}, {QStringLiteral("Gamma"), QStringLiteral("Alfa nueva")}));
    // Cache writes are held, so the new catalogue is in force while its file is still unwritten.
    h.files->holdCatalogWrites = true;

    auto reload = h.controller->refresh(p.id, true);
    ASSERT_TRUE(test_support::waitUntil(
        [&] { return names(h.controller->currentContent()->items(MediaKind::movie)).contains(u"Gamma"_s); }));
    EXPECT_EQ(h.controller->foldedTitles(), Harness::foldedOf(*h.controller->currentContent()));
    // Only one movie matches. It is the new "Alfa nueva", so the search used the new folded titles
    // and not stale positions from the old ones.
    const GlobalSearchResult found = h.controller->globalSearch(QStringLiteral("alfa"));
    ASSERT_EQ(found.movies.size(), 1);
    EXPECT_EQ(found.movies[0].first.name(), u"Alfa nueva"_s);
    h.files->holdCatalogWrites = false;
    runTask(std::move(reload));
}

TEST(AppController, AReloadEndingAfterASwitchStoresItsCatalogueButLeavesTheShownListsAlone)
{
    Harness h;
    const Instant now = h.clock.now();
    const Playlist a = h.store(QStringLiteral("A"), m3u({QStringLiteral("A nuevo")}),
                               channels({QStringLiteral("A viejo")}, now));
    const Playlist b = h.store(QStringLiteral("B"), m3u({QStringLiteral("B nuevo")}),
                               channels({QStringLiteral("B viejo")}, now));
    runTask(h.controller->start());
    h.waitIdle();
    ASSERT_EQ(h.reads(b), 0);

    // A's reload is held while B's list is made to fail. Any read of B would then show up as an
    // error, which is why no error below proves B was not reloaded.
    h.lists.held.insert(*a.localFileName);
    h.lists.failing.insert(*b.localFileName);
    auto reloadA = h.controller->refresh(a.id, true);
    h.controller->selectPlaylist(b.id);
    // B's catalogue is fresh, so selecting it does not reload it.
    EXPECT_EQ(h.controller->selectedPlaylistId(), b.id);
    // The switch shows B's saved catalogue at once while A's reload is still held.
    EXPECT_EQ(h.controller->foldedTitles().value(u"live"_s), QStringList{u"b viejo"_s});
    h.lists.held.clear();
    runTask(std::move(reloadA));

    // A's new catalogue is stored for A, while the shown lists and search titles stay B's.
    EXPECT_EQ(names(h.controller->contents().value(a.id).items(MediaKind::live)), QStringList{u"A nuevo"_s});
    EXPECT_EQ(h.controller->foldedTitles().value(u"live"_s), QStringList{u"b viejo"_s});
    EXPECT_FALSE(h.controller->error());
    EXPECT_EQ(h.reads(b), 0);
}

TEST(AppController, SelectingAPlaylistResetsTheCategoryGenreErrorAndGuideOnlyWhenItChanges)
{
    Harness h;
    const Instant now = h.clock.now();
    const Playlist a = h.store(QStringLiteral("A"), m3u({}), channels({QStringLiteral("Uno")}, now));
    // B is stored with no catalogue, so selecting it must start a load.
    const Playlist b = h.store(QStringLiteral("B"), m3u({QStringLiteral("Dos")}));
    runTask(h.controller->start());
    // Fails a forced reload of A so an error exists. Selecting another playlist is then expected
    // to clear it.
    h.lists.failing.insert(*a.localFileName);
    runTask(h.controller->refresh(a.id, true));
    ASSERT_TRUE(h.controller->error());
    int guideChanges = 0;
    // Counts guide change signals, to show that the guide is reset only when the selection really
    // changes.
    QObject::connect(&h.guide, &EpgStore::changed, [&] { ++guideChanges; });

    const int before = h.notifications;
    h.controller->selectPlaylist(a.id);
    EXPECT_EQ(h.notifications, before);
    EXPECT_TRUE(h.controller->error()) << "selecting the selected playlist changes nothing";
    EXPECT_EQ(guideChanges, 0);
    // Still the single read from the failed forced reload: reselecting A read nothing.
    EXPECT_EQ(h.reads(a), 1);

    h.controller->selectPlaylist(b.id);
    EXPECT_FALSE(h.controller->error());
    EXPECT_EQ(guideChanges, 1) << "the guide of the other playlist is dropped";
    // The category and genre filters go back to their starting values on a real switch.
    EXPECT_EQ(h.controller->categoryId(), u"__todas__"_s);
    EXPECT_FALSE(h.controller->genre());
    // B has no catalogue yet: it is loaded.
    EXPECT_TRUE(h.controller->isLoading());
    h.waitIdle();
    EXPECT_EQ(names(h.controller->currentContent()->items(MediaKind::live)), QStringList{u"Dos"_s});
}

TEST(AppController, RemovingPlaylistsMovesTheSelectionWithoutReloading)
{
    Harness h;
    // All three catalogues are stale, so the lack of reads after removals shows that removal never
    // starts a reload.
    const Instant old = Instant::distantPast();
    const Playlist a =
        h.store(QStringLiteral("A"), m3u({QStringLiteral("A")}), channels({QStringLiteral("A")}, old));
    const Playlist b =
        h.store(QStringLiteral("B"), m3u({QStringLiteral("B")}), channels({QStringLiteral("B")}, old));
    const Playlist c =
        h.store(QStringLiteral("C"), m3u({QStringLiteral("C")}), channels({QStringLiteral("C")}, old));
    runTask(h.controller->start());
    h.waitIdle();
    // A favourite in A, the playlist about to be removed, so the favourites are expected to empty
    // with it.
    h.data().toggleFavorite(a.id, QStringLiteral("live-m3u-0"));

    // Not the selected one: the selection stays.
    runTask(h.controller->removePlaylist(b.id));
    EXPECT_EQ(h.controller->selectedPlaylistId(), a.id);
    EXPECT_FALSE(h.controller->contents().contains(b.id));

    // The selected one: the first remaining is shown with its stale catalogue, not reloaded.
    runTask(h.controller->removePlaylist(a.id));
    EXPECT_EQ(h.controller->selectedPlaylistId(), c.id);
    EXPECT_FALSE(h.controller->isLoading());
    EXPECT_EQ(h.reads(c), 0);
    EXPECT_EQ(h.controller->foldedTitles().value(u"live"_s), QStringList{u"c"_s});
    EXPECT_TRUE(h.controller->libraries().favorites.isEmpty());
    EXPECT_FALSE(runTask(h.data().loadCatalog(a.id))) << "its cache file goes with it";

    // One whose reload is under way: its result is dropped when it arrives.
    h.lists.held.insert(*c.localFileName);
    auto reloadC = h.controller->refresh(c.id, true);
    const Playlist d =
        h.store(QStringLiteral("D"), m3u({QStringLiteral("D")}), channels({QStringLiteral("D")}, old));
    runTask(h.controller->removePlaylist(c.id));
    EXPECT_EQ(h.controller->selectedPlaylistId(), d.id);
    h.lists.held.clear();
    // The held reload ends after its playlist is gone. Its catalogue is neither kept in contents
    // nor written as a cache file, and no error is set.
    runTask(std::move(reloadC));
    EXPECT_FALSE(h.controller->contents().contains(c.id));
    EXPECT_FALSE(h.controller->error());
    // Any pending write is flushed before checking that no cache file for C was created.
    runTask(h.data().flush());
    EXPECT_FALSE(h.dir.exists(DataFiles::catalog(c.id))) << "no cache file is left of a removed playlist";

    // The last one: nothing is selected and every list is empty.
    runTask(h.controller->removePlaylist(d.id));
    EXPECT_FALSE(h.controller->selectedPlaylistId());
    EXPECT_TRUE(h.controller->contents().isEmpty());
    EXPECT_TRUE(h.controller->foldedTitles().isEmpty());
    EXPECT_EQ(h.controller->libraries(), ResolvedLibraries{});
    EXPECT_EQ(h.controller->homeFeed(), HomeFeed{});
    EXPECT_EQ(h.controller->visible(), VisibleResult{});
}

TEST(AppController, AddingSelectsAndLoadsUpdatingReloadsWithoutMovingTheSelection)
{
    Harness h;
    runTask(h.controller->start());

    // The list text is supplied under the playlist's file name before it is stored. This way the
    // explicit refresh finds it.
    Playlist first = storedFile(QStringLiteral("Primera"));
    h.lists.texts.insert(*first.localFileName, m3u({QStringLiteral("Uno")}));
    runTask(h.controller->storeNewPlaylist(first, QString()));
    runTask(h.controller->refresh(first.id, true));
    // Adding a playlist makes it the selection, and its channels are shown.
    EXPECT_EQ(h.controller->selectedPlaylistId(), first.id);
    EXPECT_EQ(names(h.controller->currentContent()->items(MediaKind::live)), QStringList{u"Uno"_s});

    Playlist second = storedFile(QStringLiteral("Segunda"));
    h.lists.texts.insert(*second.localFileName, m3u({QStringLiteral("Dos")}));
    runTask(h.controller->storeNewPlaylist(second, QString()));
    runTask(h.controller->refresh(second.id, true));
    EXPECT_EQ(h.controller->selectedPlaylistId(), second.id);

    // The first one gets another file: reloaded at once though its catalogue is fresh.
    first.localFileName = QStringLiteral("otra.m3u");
    h.lists.texts.insert(QStringLiteral("otra.m3u"), m3u({QStringLiteral("Uno bis")}));
    runTask(h.controller->storeChangedPlaylist(first, QString()));
    runTask(h.controller->refresh(first.id, true));
    // Updating a playlist that is not selected leaves the selection where it was.
    EXPECT_EQ(h.controller->selectedPlaylistId(), second.id);
    EXPECT_EQ(names(h.controller->contents().value(first.id).items(MediaKind::live)),
              QStringList{u"Uno bis"_s});
    EXPECT_EQ(h.data().playlistWithId(first.id)->localFileName, u"otra.m3u"_s);
}

TEST(AppController, UserDataChangesRebuildTheListsAndPublishTheSettings)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    Harness h;
    const Playlist p = h.store(QStringLiteral("Lista"), m3u({}),
                               channels({QStringLiteral("Uno"), QStringLiteral("Dos")}, h.clock.now()));
    runTask(h.controller->start());
    int settingsChanges = 0;
    QObject::connect(&h.controller->settingsListenable(), &SettingsListenable::changed,
                     [&] { ++settingsChanges; });

    const int before = h.notifications;
    // Toggling the favourite of Lista's second channel. The favourites list is rebuilt at once
    // with exactly one notification, and the settings are left untouched.
    h.data().toggleFavorite(p.id, QStringLiteral("live-m3u-1"));
    EXPECT_EQ(names(h.controller->libraries().favorites), QStringList{u"Dos"_s});
    EXPECT_EQ(h.notifications, before + 1);
    EXPECT_EQ(settingsChanges, 0) << "equal settings tell nobody";

    // The settings are changed in language and user agent. The agent contains a line break
    // followed by an extra header line.
    AppSettings s = h.controller->settings();
    s.language = AppLanguage::english;
    s.userAgent = QStringLiteral("Reproductor/1.0\r\nX-Extra: 1");
    // Applying the settings changes the interface language and notifies settings listeners once.
    // It also passes the agent, with line breaks removed, to images and downloads.
    h.controller->updateSettings(s);
    EXPECT_EQ(Localized::current(), AppLanguage::english);
    EXPECT_EQ(settingsChanges, 1);
    EXPECT_EQ(h.controller->settingsListenable().value(), s);
    EXPECT_EQ(h.controller->settings(), s);
    // Line breaks would let the setting add headers of its own to every artwork request.
    EXPECT_EQ(h.images.userAgent(), u"Reproductor/1.0X-Extra: 1"_s);
    EXPECT_EQ(h.downloads.userAgent(), u"Reproductor/1.0X-Extra: 1"_s);

    PlaybackRequest movie;
    movie.url = Uri::parse(u"http://127.0.0.1:9/movie/5.mp4").value();
    movie.title = QStringLiteral("Cinco");
    movie.kind = MediaKind::movie;
    movie.playlistID = p.id;
    movie.itemID = QStringLiteral("movie-m3u-5");
    // Recording progress partway through the movie puts it in continue watching. clearRecents then
    // empties that list.
    h.data().recordProgress(movie, 600, 5400);
    EXPECT_EQ(h.controller->libraries().continueWatching.size(), 1);
    h.controller->clearRecents();
    EXPECT_TRUE(h.controller->libraries().continueWatching.isEmpty());
}

TEST(AppController, ClearingTheCatalogueCacheReloadsTheSelectedPlaylist)
{
    Harness h;
    const Instant now = h.clock.now();
    const Playlist a = h.store(QStringLiteral("A"), m3u({QStringLiteral("A nuevo")}),
                               channels({QStringLiteral("A viejo")}, now));
    const Playlist b = h.store(QStringLiteral("B"), m3u({QStringLiteral("B nuevo")}),
                               channels({QStringLiteral("B viejo")}, now));
    runTask(h.controller->start());
    h.waitIdle();
    ASSERT_EQ(h.reads(a), 0);

    // Clearing drops every stored catalogue, so contents keep only A, reloaded at once as the
    // selection. B is not reloaded and its cache file is gone.
    runTask(h.controller->clearCatalogCache());
    EXPECT_EQ(h.reads(a), 1);
    EXPECT_EQ(h.controller->contents().keys(), QStringList{a.id});
    EXPECT_EQ(names(h.controller->currentContent()->items(MediaKind::live)), QStringList{u"A nuevo"_s});
    EXPECT_FALSE(runTask(h.data().loadCatalog(b.id)));
}

TEST(AppController, TellsTheGuideWhichPlaylistsAreXtreamAccounts)
{
    Harness h;
    Playlist account;
    // An Xtream account stored with a password through the user data, next to a plain list
    // playlist.
    account.kind = PlaylistKind::xtream;
    account.serverURL = QStringLiteral("http://127.0.0.1:9");
    account.username = QStringLiteral("usuario");
    runTask(h.data().addPlaylist(account, QStringLiteral("clave")));
    const Playlist list = h.store(QStringLiteral("Lista"), m3u({}));

    MediaItemFields f;
    f.id = QStringLiteral("live-7");
    f.streamID = QStringLiteral("7");
    f.name = QStringLiteral("Siete");
    f.kind = MediaKind::live;
    const MediaItem channel(f);
    // The guide gives a key for the channel only under the Xtream account's id. It gives none
    // under the list's id or under an id that is not stored.
    EXPECT_TRUE(h.guide.keyForItem(channel, account.id));
    EXPECT_FALSE(h.guide.keyForItem(channel, list.id));
    EXPECT_FALSE(h.guide.keyForItem(channel, QStringLiteral("no-such-id")));
}
