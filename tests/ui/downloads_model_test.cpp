// The downloads page without a window: its status lines, storage line, groups and order, the
// steppers' limits, the failed tab and offline playback.
#include "download_fixture.h"

#include "core/l10n/localized.h"
#include "state/offline_job.h"
#include "ui/base/keyed_rows_model.h"
#include "ui/base/notices.h"
#include "ui/downloads/downloads_model.h"
#include "ui/downloads/downloads_rules.h"
#include "ui/navigation/navigator.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_page_model.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;

namespace {

// Bare record for the rules functions, with a fixed id and title; only the state and byte counts
// vary.
DownloadRecord record(DownloadState state, qint64 total = 0, qint64 received = 0)
{
    DownloadRecord r;
    r.id = u"p|x"_s;
    r.title = u"Película"_s;
    r.state = state;
    r.totalBytes = total;
    r.receivedBytes = received;
    return r;
}

// Finished episode whose item id encodes season × 100 + episode: season 2, episode 1 gives
// episode-201. Joined with playlist p through makeId, that is "p|episode-201" in the expectations
// below.
DownloadRecord episodeRecord(const QString &playlist, const QString &series, qint64 season, qint64 episode)
{
    DownloadRecord r;
    r.playlistID = playlist;
    r.itemID = u"episode-"_s + QString::number(season * 100 + episode);
    r.id = DownloadRecord::makeId(playlist, r.itemID);
    r.kind = MediaKind::series;
    r.title = series;
    r.seriesName = series;
    r.seasonNumber = season;
    r.episodeNumber = episode;
    r.state = DownloadState::done;
    return r;
}

// Ids of a group's records in their order, so groups can be compared as string lists.
QStringList ids(const downloads_rules::Group &group)
{
    QStringList out;
    for (const DownloadRecord &r : group.records)
        out.append(r.id);
    return out;
}

} // namespace

TEST(DownloadsRules, StatusLines)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    // A smart record is one queued by smart downloads; its queued line adds that reason.
    DownloadRecord smart = record(DownloadState::queued);
    smart.smart = true;
    // 300 000 000 bytes left at 2 000 000 bytes a second is 150 s, which the line shows as 2 min.
    DownloadRecord fast = record(DownloadState::downloading, 400'000'000, 100'000'000);
    fast.speed = 2'000'000;
    // With no total, the line shows only the speed: 1 500 000 bytes a second as 1.5 MB/s.
    DownloadRecord unsized = record(DownloadState::downloading);
    unsized.speed = 1'500'000;
    DownloadRecord failed = record(DownloadState::failed);
    DownloadRecord failedWithText = failed;
    failedWithText.errorText = u"HTTP 404"_s;
    struct Case
    {
        DownloadRecord record;
        QString line;
    } cases[] = {
        {record(DownloadState::queued), u"En cola"_s},
        {smart, u"En cola · la pidió la descarga inteligente"_s},
        {record(DownloadState::preparing), u"Comprobando el archivo…"_s},
        {record(DownloadState::downloading), u"Descargando…"_s},
        {unsized, u"Descargando… · 1.5 MB/s"_s},
        {record(DownloadState::downloading, 400'000'000, 100'000'000), u"100 MB de 400 MB · 25 %"_s},
        // 300 million bytes left at 2 MB a second.
        {fast, u"100 MB de 400 MB · 25 % · 2 min restantes"_s},
        {record(DownloadState::paused, 1000, 425), u"En pausa · 43 %"_s},
        {record(DownloadState::done), u"Descargado"_s},
        {failed, u"Falló la descarga"_s},
        {failedWithText, u"HTTP 404"_s},
    };
    // Sizes are decimal megabytes: 100 000 000 bytes shows as 100 MB, and 100 of 400 as 25 %.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(downloads_rules::statusLine(c.record), c.line);
    }
    // Queued again to try once more: the line says so, and why.
    const QString cut = u"La descarga se cortó antes de terminar."_s;
    // Given a reason as a second argument, a queued record's line becomes a retry notice carrying
    // that reason.
    EXPECT_EQ(downloads_rules::statusLine(record(DownloadState::queued), cut),
              u"Reintentando… La descarga se cortó antes de terminar."_s);
    test_support::InterfaceLanguage english{AppLanguage::english};
    // With English current, the same figures and the known Spanish reason come out in English.
    EXPECT_EQ(downloads_rules::statusLine(fast), u"100 MB of 400 MB · 25 % · 2 min left"_s);
    EXPECT_EQ(downloads_rules::statusLine(record(DownloadState::queued), cut),
              u"Retrying… The download was cut off before it finished."_s);
}

TEST(DownloadsRules, GroupsBySeriesInEpisodeOrder)
{
    DownloadRecord a = record(DownloadState::done);
    a.id = u"p|movie-a"_s;
    DownloadRecord b = record(DownloadState::done);
    b.id = u"p|movie-b"_s;
    // Newest first, as the manager lists them; the episodes were downloaded out of order, one of
    // them on another playlist.
    const QList<DownloadRecord> finished{episodeRecord(u"p"_s, u"Serie"_s, 2, 1), a,
                                         episodeRecord(u"q"_s, u"Serie"_s, 1, 3), b,
                                         episodeRecord(u"p"_s, u"Serie"_s, 1, 1)};
    const QList<downloads_rules::Group> groups = downloads_rules::groups(finished);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups.at(0).seriesName, u"Serie"_s);
    // The episode from playlist q sits between p's 1×1 and 2×1, so the sort ignores the playlist.
    EXPECT_EQ(ids(groups.at(0)), (QStringList{u"p|episode-101"_s, u"q|episode-103"_s, u"p|episode-201"_s}));
    EXPECT_EQ(ids(groups.at(1)), QStringList{u"p|movie-a"_s});
    EXPECT_EQ(ids(groups.at(2)), QStringList{u"p|movie-b"_s}) << "films stand alone";
}

TEST(DownloadsRules, StorageAndReadyLines)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    // 2 500 000 bytes against a 20 GB limit, with a singular "título" for one title and a plural
    // for zero.
    EXPECT_EQ(downloads_rules::storageLine(2'500'000, 20, 1), u"2.5 MB de 20 GB · 1 título"_s);
    EXPECT_EQ(downloads_rules::storageLine(0, 25, 0), u"0 MB de 25 GB · 0 títulos"_s);
    // 5 000 000 000 bytes of 20 GB is 0.25; 50 GB of 20 GB is capped at 1.0.
    EXPECT_DOUBLE_EQ(downloads_rules::storageFraction(5'000'000'000, 20), 0.25);
    EXPECT_DOUBLE_EQ(downloads_rules::storageFraction(50'000'000'000, 20), 1.0);

    DownloadRecord r = record(DownloadState::done, 2'500'000, 2'500'000);
    RecentEntry watching;
    watching.position = 1200;
    watching.duration = 3000;
    // 1200 of 3000 seconds is 40 %; an entry that is not marked watched gives the "Viendo" line.
    EXPECT_EQ(downloads_rules::readyLine(r, watching, false), u"Viendo · 40 % · 2.5 MB"_s);
    EXPECT_EQ(downloads_rules::readyLine(r, std::nullopt, true), u"Visto · 2.5 MB"_s);
    EXPECT_EQ(downloads_rules::readyLine(r, std::nullopt, false), u"Sin ver · 2.5 MB"_s);
    RecentEntry barely;
    barely.position = 10;
    barely.duration = 3000;
    // Only 10 of 3000 s played but marked watched: the watched flag decides, and the line says
    // "Visto".
    EXPECT_EQ(downloads_rules::readyLine(r, barely, true), u"Visto · 2.5 MB"_s);
}

TEST(OfflineJob, PlaysTheFileWhereItWasLeft)
{
    DownloadRecord r = episodeRecord(u"p"_s, u"Serie"_s, 2, 5);
    r.subtitle = u"La vuelta"_s;
    r.seriesItemID = u"series-7"_s;
    r.remoteURL = *Uri::parse(u"http://panel.example/series/u/***/205.mkv"_s);
    RecentEntry left;
    left.position = 754.3456;
    left.duration = 2400;
    const PlaybackJob job = offline_job::jobOf(r, u"/datos/Downloads/p_episode-205.mkv"_s, left);
    EXPECT_EQ(job.request.url.toString(), u"file:///datos/Downloads/p_episode-205.mkv"_s);
    // With a series name, the title is the series followed by T<season>E<episode>.
    EXPECT_EQ(job.request.title, u"Serie · T2E5"_s);
    EXPECT_EQ(job.request.progressKey, r.id);
    EXPECT_EQ(job.request.itemID, u"episode-205"_s);
    EXPECT_EQ(job.request.seriesItemID, u"series-7"_s);
    EXPECT_EQ(job.request.remoteURL, r.remoteURL);
    EXPECT_EQ(job.request.resumeSeconds, 754.3456);
    EXPECT_FALSE(job.request.isLive);
    EXPECT_EQ(job.source.url, job.request.url);
    // resumeSeconds keeps the exact position, while the source start is in whole milliseconds:
    // 754.3456 s is 754345.6 ms, expected as 754346.
    EXPECT_EQ(job.source.start, std::chrono::milliseconds(754346));
    // An offline source gets a 30-second buffer, no user agent and no fallback URL, and allows
    // local files.
    EXPECT_EQ(job.source.bufferSeconds, 30);
    EXPECT_EQ(job.source.userAgent, std::nullopt);
    EXPECT_EQ(job.source.fallbackUrl, std::nullopt);
    EXPECT_TRUE(job.source.localFileAllowed);

    // Without a series name the title is the record's own, and with no recent entry playback
    // starts at 0.
    r.seriesName.reset();
    r.title = u"Película"_s;
    EXPECT_EQ(offline_job::jobOf(r, u"/x.mp4"_s, std::nullopt).request.title, u"Película"_s);
    EXPECT_EQ(offline_job::jobOf(r, u"/x.mp4"_s, std::nullopt).source.start, std::chrono::milliseconds(0));
}

struct DownloadsPage : ::testing::Test
{
    // Records are written and the manager started before setServices, so the model first meets a
    // manager already holding them.
    void open(const QList<DownloadRecord> &records)
    {
        fx.start(records);
        model.setServices(fx.screens.services.get());
    }

    DownloadScreens fx;
    DownloadsModel model;
};

TEST_F(DownloadsPage, StorageCardAndTheReadyHeading)
{
    open({fx.stored(u"film"_s, DownloadState::done, 2'500'000)});
    // With the preferences untouched, the limit reads 20 GB.
    EXPECT_EQ(model.storageLine(), u"2.5 MB de 20 GB · 1 título"_s);
    EXPECT_EQ(model.readyLine(), u"1 título · 2.5 MB"_s);
    EXPECT_EQ(model.limitText(), u"20 GB"_s);
    EXPECT_TRUE(model.hasReady());
    EXPECT_FALSE(model.empty());
    ASSERT_EQ(model.groups()->count(), 1);
    const QVariantList items = model.groups()->rows().at(0).value(u"items"_s).toList();
    ASSERT_EQ(items.size(), 1);
    // A done film with no watch data shows "Sin ver" and its size.
    EXPECT_EQ(items.at(0).toMap().value(u"line"_s), u"Sin ver · 2.5 MB"_s);

    // The marks of the user show as they change.
    fx.screens.data().setWatched(true, fx.screens.playlistId(), u"film"_s);
    // Marking the film watched through the data store may not reach the row at once, so the test
    // polls until the row is rebuilt.
    ASSERT_TRUE(test_support::waitUntil([&] {
        return model.groups()->rows().at(0).value(u"items"_s).toList().at(0).toMap().value(u"line"_s) ==
               u"Visto · 2.5 MB"_s;
    }));
}

TEST_F(DownloadsPage, TheSteppersKeepTheirLimits)
{
    open({});
    EXPECT_TRUE(model.empty());
    DownloadPreferences &p = fx.manager().preferences();

    // The limit ranges from 5 to 500 GB in steps of 5. Stepping past either end leaves the value
    // and turns off that direction's flag, while 20 plus one step gives 25.
    p.limitGB = 5;
    model.stepLimit(-1);
    EXPECT_EQ(p.limitGB, 5);
    EXPECT_FALSE(model.canLowerLimit());
    EXPECT_TRUE(model.canRaiseLimit());
    p.limitGB = 500;
    EXPECT_FALSE(model.canRaiseLimit());
    model.stepLimit(1);
    EXPECT_EQ(p.limitGB, 500);
    p.limitGB = 20;
    model.stepLimit(1);
    EXPECT_EQ(p.limitGB, 25);
    // Saving is checked by polling the settings file until it contains the new figure.
    EXPECT_TRUE(test_support::waitUntil([&] {
        QFile f(QDir(fx.screens.harness.dir.path()).filePath(u"download-settings.json"_s));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("25");
    })) << "each change is saved";

    // Episodes ahead range from 1 to 5, and simultaneous downloads from 1 to 3. Both move one per
    // step, so 3 lowered gives 2.
    p.episodesAhead = 1;
    EXPECT_FALSE(model.canLowerAhead());
    p.episodesAhead = 5;
    EXPECT_FALSE(model.canRaiseAhead());
    model.stepAhead(1);
    EXPECT_EQ(p.episodesAhead, 5);
    p.simultaneous = 3;
    EXPECT_FALSE(model.canRaiseSimultaneous());
    EXPECT_TRUE(model.canLowerSimultaneous());
    model.stepSimultaneous(-1);
    EXPECT_EQ(p.simultaneous, 2);
    p.simultaneous = 1;
    EXPECT_FALSE(model.canLowerSimultaneous());

    // Smart downloads off: their two settings keep their values and do not react.
    p.episodesAhead = 3;
    // With smart downloads off, the episodes-ahead stepper and the delete-watched switch change
    // nothing: 3 stays 3 and deleteWatched stays true. The simultaneous stepper still moves from 1
    // to 2.
    model.setSmartEnabled(false);
    EXPECT_FALSE(p.smartEnabled);
    model.stepAhead(1);
    model.setDeleteWatched(false);
    EXPECT_EQ(p.episodesAhead, 3);
    EXPECT_TRUE(p.deleteWatched);
    model.stepSimultaneous(1);
    EXPECT_EQ(p.simultaneous, 2) << "the simultaneous downloads stay enabled";
}

TEST_F(DownloadsPage, InProgressReadyAndFailedRows)
{
    // Two episodes of one series are stored in reverse episode order, then a paused film and a
    // failed item.
    DownloadRecord a = fx.stored(u"episode-203"_s, DownloadState::done, 1'000'000);
    a.kind = MediaKind::series;
    a.seriesName = u"Serie"_s;
    a.seasonNumber = 2;
    a.episodeNumber = 3;
    DownloadRecord b = fx.stored(u"episode-101"_s, DownloadState::done, 1'000'000);
    b.kind = MediaKind::series;
    b.seriesName = u"Serie"_s;
    b.seasonNumber = 1;
    b.episodeNumber = 1;
    b.subtitle = u"Piloto"_s;
    // stored() sets a paused record's received bytes to half its 1 000 000 total, which the status
    // shows as 50 %.
    DownloadRecord paused = fx.stored(u"film"_s, DownloadState::paused, 1'000'000);
    DownloadRecord failed = fx.stored(u"broken"_s, DownloadState::failed);
    failed.errorText = u"El servidor cortó la conexión"_s;
    open({a, b, paused, failed});

    // The failed count appears in both the tab label and the banner.
    EXPECT_EQ(model.failedTabLabel(), u"Con error (1)"_s);
    EXPECT_EQ(model.failedBanner(), u"1 descarga falló."_s);
    ASSERT_EQ(model.inProgress()->count(), 1);
    // Only the paused film is in progress. It offers resume, not pause, and its progress is
    // determinate because its total is known.
    const QVariantMap row = model.inProgress()->rows().at(0);
    EXPECT_EQ(row.value(u"status"_s), u"En pausa · 50 %"_s);
    EXPECT_TRUE(row.value(u"canResume"_s).toBool());
    EXPECT_FALSE(row.value(u"canPause"_s).toBool());
    EXPECT_TRUE(row.value(u"determinate"_s).toBool());

    ASSERT_EQ(model.groups()->count(), 1);
    const QVariantMap group = model.groups()->rows().at(0);
    EXPECT_EQ(group.value(u"seriesName"_s), u"Serie"_s);
    const QVariantList items = group.value(u"items"_s).toList();
    ASSERT_EQ(items.size(), 2);
    // Ready items follow episode order, named "T<season> · E<episode>", with the subtitle in its
    // own field.
    EXPECT_EQ(items.at(0).toMap().value(u"name"_s), u"T1 · E1"_s);
    EXPECT_EQ(items.at(0).toMap().value(u"subtitle"_s), u"Piloto"_s);
    EXPECT_EQ(items.at(1).toMap().value(u"name"_s), u"T2 · E3"_s);
    // The delete prompt joins series, episode and size (1 000 000 bytes as 1.0 MB) before the
    // warning.
    EXPECT_EQ(model.deleteText(b.id),
              u"Serie · T1 · E1 · 1.0 MB. Se borrará del aparato y tendrás que volver a descargarla."_s);

    ASSERT_EQ(model.failed()->count(), 1);
    EXPECT_EQ(model.failed()->rows().at(0).value(u"message"_s), u"El servidor cortó la conexión"_s);
    EXPECT_FALSE(model.failed()->rows().at(0).value(u"expanded"_s).toBool());
    // toggleLog flips the row's expanded flag on each call with the same id.
    model.toggleLog(failed.id);
    EXPECT_TRUE(model.failed()->rows().at(0).value(u"expanded"_s).toBool());
    model.toggleLog(failed.id);
    EXPECT_FALSE(model.failed()->rows().at(0).value(u"expanded"_s).toBool());

    // remove() is not awaited, so the test waits for the count to reach 0; the tab label then
    // drops its count.
    model.remove(failed.id);
    ASSERT_TRUE(test_support::waitUntil([&] { return model.failedCount() == 0; }));
    EXPECT_EQ(model.failedTabLabel(), u"Con error"_s);
}

// The first tab shows its empty state when nothing is in progress or ready, failed downloads
// being on the second.
TEST_F(DownloadsPage, TheFirstTabIsEmptyWithNothingInProgressOrReady)
{
    struct Case
    {
        const char *what;
        QList<DownloadState> states;
        bool empty;
    };
    // Failed records alone leave the first tab empty; any paused, queued or done record fills it.
    const Case cases[] = {
        {"nothing", {}, true},
        {"only failed", {DownloadState::failed, DownloadState::failed}, true},
        {"failed and paused", {DownloadState::failed, DownloadState::paused}, false},
        {"queued", {DownloadState::queued}, false},
        {"ready", {DownloadState::done}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own screens, records and page, so nothing carries over between
        // cases.
        DownloadScreens screens;
        QList<DownloadRecord> records;
        for (qsizetype i = 0; i < c.states.size(); ++i)
            records.append(screens.stored(u"film-"_s + QString::number(i), c.states.at(i), 1'000'000));
        screens.start(records);
        DownloadsModel page;
        page.setServices(screens.screens.services.get());
        EXPECT_EQ(page.empty(), c.empty);
    }
}

// In English the banner and the program's own stored messages are English; a server's message
// shows as it came.
TEST_F(DownloadsPage, TheFailedTabSpeaksTheInterfacesLanguage)
{
    DownloadRecord missing = fx.stored(u"missing"_s, DownloadState::failed);
    missing.errorText = u"El servidor dice que el archivo no existe."_s;
    DownloadRecord server = fx.stored(u"server"_s, DownloadState::failed);
    server.errorText = u"HTTP 509 Bandwidth Limit Exceeded"_s;
    DownloadRecord silent = fx.stored(u"silent"_s, DownloadState::failed);
    // Messages with a figure in them, as the downloads write them.
    DownloadRecord code = fx.stored(u"code"_s, DownloadState::failed);
    // spanishf fills the figure into the Spanish template. The tab is expected to render such
    // messages in English with the same figure.
    code.errorText = localized::spanishf(u"El servidor respondió con el código %d.", {403});
    DownloadRecord limit = fx.stored(u"limit"_s, DownloadState::failed);
    limit.errorText = localized::spanishf(
        u"Se llegó al límite de %d GB para descargas. Borra alguna o sube el límite.", {20});
    // Five failed records; the one with no text shows the generic failure line.
    open({missing, server, silent, code, limit});
    test_support::InterfaceLanguage english{AppLanguage::english};
    // A short spin lets the page react to the language change before it is read.
    test_support::spinFor(5ms);
    EXPECT_EQ(model.failedBanner(), u"5 downloads failed."_s);
    QStringList messages;
    for (const QVariantMap &row : model.failed()->rows())
        messages.append(row.value(u"message"_s).toString());
    // The messages are sorted, so the check ignores the order of the rows.
    messages.sort();
    EXPECT_EQ(messages,
              (QStringList{u"HTTP 509 Bandwidth Limit Exceeded"_s,
                           u"The 20 GB limit for downloads was reached. Delete one or raise the limit."_s,
                           u"The download failed"_s, u"The server answered with code 403."_s,
                           u"The server says the file doesn't exist."_s}));
}

TEST_F(DownloadsPage, OfflinePlayOpensTheFileAndNothingWhenItIsGone)
{
    DownloadRecord film = fx.stored(u"film"_s, DownloadState::done, 700'000);
    DownloadRecord gone = fx.stored(u"gone"_s, DownloadState::done, 700'000);
    open({film, gone});
    QList<QPointer<PlayerPageModel>> pages;
    QObject::connect(&fx.screens.services->player(), &PlayerLauncher::pageRequested,
                     [&](PlayerPageModel *page) { pages.append(page); });

    // The file is deleted behind the manager, so its record still says done.
    ASSERT_TRUE(QFile::remove(QDir(fx.manager().folder()).filePath(gone.fileName)));
    // playedOffline is awaited to its end and requests no player page.
    test_support::runTask(model.playedOffline(gone.id));
    EXPECT_TRUE(pages.isEmpty()) << "a file deleted outside the program plays nothing";

    // playOffline returns before any page exists, so the test waits for the page signal.
    model.playOffline(film.id);
    ASSERT_TRUE(test_support::waitUntil([&] { return !pages.isEmpty(); }));
    EXPECT_TRUE(pages.at(0)->entry().source.localFileAllowed);
    EXPECT_TRUE(pages.at(0)->entry().source.url.toString().startsWith(u"file:///"_s));
    EXPECT_EQ(pages.at(0)->title(), u"film"_s);
    pages.at(0)->close();
}

// While the lock is closed the page neither lists nor plays a download parental control hides: a
// film of the selected playlist that is blocked, an episode of a blocked series in any state, a
// blocked film of another playlist, and one of a playlist whose catalogue is not known here (it
// cannot be cleared). Opening the lock shows them all; closing it hides them again at once.
TEST(DownloadsPageParental, BlockedDownloadsAreNeitherListedNorPlayedWhileTheLockIsClosed)
{
    // Catalogue of the selected playlist: two films and a series in category c9, the category
    // blocked below.
    DownloadScreens fx(catalogueOf({{MediaKind::movie, u"Noche XXX"_s},
                                    {MediaKind::movie, u"Película"_s},
                                    {MediaKind::series, u"Serie"_s, u"c9"_s}}));
    Screens &screens = fx.screens;
    screens.storeLanguage(AppLanguage::spanish);
    // A second playlist with two films, refreshed so its catalogue is known to the controller.
    const Playlist other = screens.harness.store(u"Otra"_s, m3u({}, {u"Otra XXX"_s, u"Libre"_s}));
    runTask(screens.controller().refresh(other.id, true));
    // Finds a film's id by its name in the second playlist, failing the test if it is absent.
    const auto otherId = [&](const QString &name) {
        for (const MediaItem &item : screens.controller().contents().value(other.id).items(MediaKind::movie))
            if (item.name() == name)
                return item.id();
        ADD_FAILURE() << name.toStdString();
        return QString();
    };
    // Records of episodes of series-2 in a given state, each with a 1 000 000-byte size.
    const auto episode = [&](const QString &itemId, DownloadState state) {
        DownloadRecord r = fx.stored(itemId, state, 1'000'000);
        r.kind = MediaKind::series;
        r.seriesItemID = u"series-2"_s;
        r.seriesName = u"Serie"_s;
        return r;
    };
    // Moves a record to another playlist: its id and file name are rebuilt from the new playlist
    // id. Its stream is taken from that playlist's item when the catalogue is loaded; otherwise
    // the loopback URL from stored() stays.
    const auto elsewhere = [&](const QString &playlistId, const QString &itemId) {
        DownloadRecord r = fx.stored(itemId, DownloadState::done, 1'000'000);
        r.playlistID = playlistId;
        r.id = DownloadRecord::makeId(playlistId, itemId);
        r.fileName = DownloadManager::taskId(r.id) + u".mp4"_s;
        // The stream of the list's item.
        if (const auto content = screens.controller().contents().constFind(playlistId);
            content != screens.controller().contents().constEnd()) {
            for (const MediaItem &item : content->items(MediaKind::movie))
                if (item.id() == itemId)
                    r.remoteURL = *item.directURL();
        }
        return r;
    };
    // Films of the selected playlist, an account's: their streams are named by their ids.
    const auto accountFilm = [&](const QString &itemId) {
        DownloadRecord r = fx.stored(itemId, DownloadState::done, 1'000'000);
        // The stream's last path part is the number after the dash, so movie-0 ends in 0.mp4.
        r.remoteURL = *Uri::parse(u"http://127.0.0.1:9/movie/u/***/"_s + itemId.section(u'-', 1) + u".mp4"_s);
        return r;
    };
    // As the expectations below show, movie-0 is the film the lock hides and movie-1 is shown.
    const DownloadRecord blockedFilm = accountFilm(u"movie-0"_s);
    const DownloadRecord film = accountFilm(u"movie-1"_s);
    const DownloadRecord readyEpisode = episode(u"episode-11"_s, DownloadState::done);
    const DownloadRecord pausedEpisode = episode(u"episode-12"_s, DownloadState::paused);
    const DownloadRecord failedEpisode = episode(u"episode-13"_s, DownloadState::failed);
    const DownloadRecord otherBlocked = elsewhere(other.id, otherId(u"Otra XXX"_s));
    const DownloadRecord otherFree = elsewhere(other.id, otherId(u"Libre"_s));
    // A record of a playlist id whose catalogue the controller does not hold.
    const DownloadRecord unknown = elsewhere(u"borrada"_s, u"movie-1"_s);
    fx.start(
        {blockedFilm, film, readyEpisode, pausedEpisode, failedEpisode, otherBlocked, otherFree, unknown});
    // Category c9 is blocked and a PIN set, so the lock can be closed and opened in the steps
    // below.
    AppSettings settings = screens.controller().settings();
    settings.parental.blockedCategoryIds = {u"c9"_s};
    screens.controller().updateSettings(settings);
    runTask(screens.controller().setParentalPin(u"1234"_s));
    DownloadsModel model;
    model.setServices(screens.services.get());

    // Ids of every ready item across all groups, sorted for comparison.
    const auto ready = [&] {
        QStringList out;
        for (const QVariantMap &group : model.groups()->rows())
            for (const QVariant &item : group.value(u"items"_s).toList())
                out.append(item.toMap().value(u"id"_s).toString());
        out.sort();
        return out;
    };
    // The key of each row of a keyed rows model, in row order.
    const auto keys = [](const KeyedRowsModel *rows) {
        QStringList out;
        for (const QVariantMap &row : rows->rows())
            out.append(row.value(u"key"_s).toString());
        return out;
    };
    QStringList allReady{blockedFilm.id, film.id, readyEpisode.id, otherBlocked.id, otherFree.id, unknown.id};
    allReady.sort();
    QStringList shownReady{film.id, otherFree.id};
    shownReady.sort();
    struct Step
    {
        bool unlocked;
        QStringList ready;
        QStringList inProgress;
        QStringList failed;
        QString readyLine;
    };
    // Closed, open, closed again. The six done records of 1 000 000 bytes make 6.0 MB in every
    // step, though only two titles show while closed. The paused and failed episodes appear only
    // while open.
    const Step steps[] = {
        {false, shownReady, {}, {}, u"2 títulos · 6.0 MB"_s},
        {true, allReady, {pausedEpisode.id}, {failedEpisode.id}, u"6 títulos · 6.0 MB"_s},
        {false, shownReady, {}, {}, u"2 títulos · 6.0 MB"_s},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.unlocked);
        // Each step checks right after changing the lock, without waiting.
        if (step.unlocked)
            screens.controller().setParentalUnlocked(true);
        else
            screens.controller().lockParental();
        EXPECT_EQ(ready(), step.ready);
        EXPECT_EQ(keys(model.inProgress()), step.inProgress);
        EXPECT_EQ(keys(model.failed()), step.failed);
        EXPECT_EQ(model.failedCount(), step.failed.size());
        EXPECT_EQ(model.readyLine(), step.readyLine) << "the space in use is the disk's";
    }

    // Still locked: a blocked download is not played offline, whatever still names it.
    QList<QPointer<PlayerPageModel>> pages;
    QObject::connect(&screens.services->player(), &PlayerLauncher::pageRequested,
                     [&](PlayerPageModel *page) { pages.append(page); });
    QSignalSpy messages(&screens.services->notices(), &Notices::showRequested);
    // Each blocked record, including one from the unknown playlist, gets exactly one
    // parental-control notice and no player page.
    for (const DownloadRecord &r : {blockedFilm, readyEpisode, otherBlocked, unknown}) {
        SCOPED_TRACE(r.id.toStdString());
        messages.clear();
        runTask(model.playedOffline(r.id));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(),
                  u"Este contenido está bloqueado por el control parental."_s);
    }
    EXPECT_TRUE(pages.isEmpty());
    // A refused play writes no recent entry for the film.
    EXPECT_FALSE(screens.data().recentEntry(screens.playlistId(), blockedFilm.itemID)) << "nothing recorded";
    // A free film of the other playlist still plays, and its page takes the record's title.
    model.playOffline(otherFree.id);
    ASSERT_TRUE(test_support::waitUntil([&] { return !pages.isEmpty(); }));
    EXPECT_EQ(pages.at(0)->title(), otherFree.title);
    pages.at(0)->close();
}
