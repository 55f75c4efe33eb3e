/*
 * Defines the screenshot pages for the title screens of a film and a series and for the downloads
 * screen. Title pages answer the loopback panel's info requests with generated JSON and then open
 * the first pictured item through the navigator. Download pages fill DownloadManager with one
 * download in each state through the panel's test server. Each page's pending callback returns
 * what is still missing. Scrolling and focus moves are made from inside pending and return a
 * reason until they are done, so settle() keeps calling them until the view stands still.
 */
#include "title_pages.h"

#include "scene.h"

#include "core/data/user_data.h"
#include "data/download_manager.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/focus_navigator.h"

#include "support/run_task.h"
#include "support/wait_until.h"

#include <QQuickItem>

#include <cmath>
#include <stdexcept>

namespace screenshots {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

using Kind = PictureServer::Kind;

// The account's details of a film and of a series, as a panel gives them.
QByteArray movieInfo(const PictureServer &pictures)
{
    // Only the backdrop address comes from the picture server; the rest of the reply is fixed
    // text. The movie_data block is what the account reports for the film's stream.
    return (uR"({"info":{"plot":"Una ingeniera vuelve al pueblo donde creció para cerrar la vieja fábrica de su familia y descubre que nadie quiere que se vaya.","cast":"Ana Torres, Luis Prieto, Marta Gil, Javier Solís","director":"Clara Medina","genre":"Drama / Comedia","duration_secs":6120,"rating":"7.4","backdrop_path":[")"_s +
            pictures.address(Kind::backdrop, u"detalle-pelicula"_s, u"Película"_s) +
            uR"("]},"movie_data":{"stream_id":1,"container_extension":"mp4"}})"_s)
        .toUtf8();
}

QByteArray seriesInfo(const PictureServer &pictures)
{
    // Season 1 gets 6 episodes and season 2 gets 4. Episode ids are 9000 + season × 100 + number,
    // so they run 9101–9106 and 9201–9204. Durations are 2400 + number × 60 seconds; for example,
    // episode 2 lasts 2520.
    QString episodes;
    for (int season = 1; season <= 2; ++season) {
        QStringList list;
        for (int e = 1; e <= (season == 1 ? 6 : 4); ++e) {
            const QString id = QString::number(9000 + season * 100 + e);
            list.append(uR"({"id":")"_s + id + uR"(","episode_num":)"_s + QString::number(e) +
                        uR"(,"title":"Capítulo )"_s + QString::number(e) + uR"(","container_extension":"mp4",)"_s +
                        uR"("info":{"duration_secs":)"_s + QString::number(2400 + e * 60) +
                        uR"(,"plot":"La familia se enfrenta a un invierno difícil mientras un secreto sale a la luz.","movie_image":")"_s +
                        pictures.address(Kind::backdrop, u"episodio-"_s + id, u"T"_s + QString::number(season) +
                                                                                u" E"_s + QString::number(e)) +
                        uR"("}})"_s);
        }
        // The seasons are joined with commas into one object keyed by season number. Season 2
        // therefore appends ,"2":[…] after season 1's list.
        if (!episodes.isEmpty())
            episodes += u',';
        episodes += u'"' + QString::number(season) + u"\":["_s + list.join(u',') + u']';
    }
    return (uR"({"seasons":[{"season_number":1,"name":"Temporada 1"},{"season_number":2,"name":"Temporada 2"}],)"_s +
            uR"("info":{"plot":"Tres hermanos heredan una finca en ruinas y deciden sacarla adelante.","cast":"Paula Ríos, Diego Mora, Irene Vidal","director":"Sergio Llamas","genre":"Drama","rating":"8.1","backdrop_path":[")"_s +
            pictures.address(Kind::backdrop, u"detalle-serie"_s, u"Serie"_s) + uR"("]},"episodes":{)"_s + episodes +
            u"}}"_s)
        .toUtf8();
}

// The first item of a kind with a picture.
MediaItem firstWithPicture(Scene &scene, MediaKind kind)
{
    // This assumes a catalogue is loaded, since currentContent() is dereferenced without a check.
    // It throws rather than return an item without a picture.
    for (const MediaItem &item : scene.controller().currentContent()->items(kind)) {
        if (item.logo())
            return item;
    }
    throw std::runtime_error("the demo account has no pictured item of a kind");
}

void openTitle(Scene &scene, MediaKind kind)
{
    // Both answers are registered before the title opens, so whichever request the opened page
    // sends finds its reply. The same helper then serves both films and series.
    scene.demo().panel().answer(u"get_vod_info"_s, movieInfo(scene.demo().pictures()));
    scene.demo().panel().answer(u"get_series_info"_s, seriesInfo(scene.demo().pictures()));
    scene.services().navigator().open(firstWithPicture(scene, kind));
}

// The checks run in the order the page fills in: a non-empty title, then the plot, and for series
// the first episode row.
QString titleShown(Scene &scene, bool series)
{
    const QQuickItem *title = scene.findItem(u"title"_s);
    if (!title || title->property("text").toString().isEmpty())
        return u"the title page is not shown"_s;
    if (!scene.findItem(u"plot"_s))
        return u"the title page has no plot yet"_s;
    if (series && !scene.findItem(u"episode0"_s))
        return u"the episodes are not listed"_s;
    return {};
}

// What the series' page shows of the user: a watched episode and one half seen.
void markSeries(Scene &scene)
{
    // This is the same series openTitle opens, found the same way, so the marks land on the page
    // about to be shown.
    const MediaItem series = firstWithPicture(scene, MediaKind::series);
    const QString playlist = *scene.controller().selectedPlaylistId();
    scene.controller().data().setWatched(true, playlist, u"episode-9101"_s);
    PlaybackRequest r;
    r.url = *Uri::parse(u"http://127.0.0.1:9/series/9102.mp4"_s);
    r.title = series.name();
    r.kind = MediaKind::series;
    r.playlistID = playlist;
    r.itemID = u"episode-9102"_s;
    r.progressKey = r.itemID;
    r.seriesItemID = series.id();
    r.seasonNumber = 1;
    r.episodeNumber = 2;
    // 2520 matches episode 2's duration in seriesInfo (2400 + 2 × 60), and progress is recorded at
    // 1000 of it. progressKey reuses the item id.
    scene.controller().data().recordProgress(r, 1000, 2520);
}

test_support::TestReply video(qint64 size)
{
    test_support::TestReply r;
    r.generatedSize = size;
    r.headers = {{"Content-Type", "video/mp4"}};
    return r;
}

// The head promises the full size, but the body is capped. Example: 900'000'000 gives
// min(300'000'000, 40'000'000) = 40'000'000 bytes, and then the reply stalls, so the download
// never completes on its own.
test_support::TestReply stalled(qint64 size)
{
    test_support::TestReply r;
    r.raw = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + QByteArray::number(size) +
            "\r\n\r\n" + QByteArray(std::min<qint64>(size / 3, 40'000'000), 'x');
    r.stallAfterHead = true;
    return r;
}

// Downloads of the account's own films and episodes from the loopback panel, one in each state:
// finished ones (a series' episodes together), one running, one paused, one waiting and one failed.
void prepareDownloads(Scene &scene)
{
    DownloadManager &downloads = DownloadManager::shared();
    // One run creates eight downloads (a film, three episodes, and one each failed, paused,
    // running and waiting). Once that many exist, later download pages reuse them instead of
    // adding more.
    if (downloads.all().size() >= 8)
        return;
    AppController &c = scene.controller();
    test_support::HttpTestServer &server = scene.demo().panel().server();
    scene.demo().panel().answer(u"get_series_info"_s, seriesInfo(scene.demo().pictures()));
    QList<MediaItem> movies;
    for (const MediaItem &item : c.currentContent()->items(MediaKind::movie)) {
        if (item.logo() && movies.size() < 5)
            movies.append(item);
    }
    const MediaItem series = firstWithPicture(scene, MediaKind::series);
    const XtreamSeriesInfo info = test_support::runTask(c.loadSeriesInfo(series), 20s);
    // Five films with pictures are needed, one per state used below, and at least two seasons are
    // needed for the episodes.
    if (movies.size() < 5 || info.seasons.size() < 2)
        throw std::runtime_error("the demo account lacks the films or episodes to download");

    // The server is given the reply for the job's own URL path before the download is queued, so
    // the download's first request already finds it.
    const auto request = [&](std::optional<PlaybackJob> job, test_support::TestReply reply) {
        if (!job)
            throw std::runtime_error("a demo download could not be prepared");
        server.route(job->request.url.path().toUtf8(), reply);
        return job->request;
    };
    // Episodes pass their series name; films pass none.
    const auto enqueue = [&](PlaybackRequest r, std::optional<QString> seriesName = std::nullopt) {
        test_support::runTask(downloads.enqueue(std::move(r), seriesName, 5400), 20s);
    };
    // This polls the download's record for up to 30 seconds and throws if it never reaches the
    // state. A record that is missing counts as not reached.
    const auto reaches = [&](const PlaybackRequest &r, DownloadState state) {
        if (!test_support::waitUntil(
                [&] {
                    const auto record = downloads.record(r.playlistID, r.itemID);
                    return record && record->state == state;
                },
                30s))
            throw std::runtime_error("a demo download did not reach its state");
    };

    // Finished: a film and three episodes of one series, out of order.
    const PlaybackRequest film = request(test_support::runTask(c.jobFor(movies.at(0)), 20s), video(2'500'000));
    // The film is queued first and the three episodes after it, all before any wait. The waits
    // below then need every one to finish.
    enqueue(film);
    QList<PlaybackRequest> episodes;
    for (const Episode &e : {info.seasons.at(1).episodes.at(0), info.seasons.at(0).episodes.at(2),
                             info.seasons.at(0).episodes.at(0)}) {
        episodes.append(request(test_support::runTask(c.jobForEpisode(e, series), 20s), video(1'800'000)));
        enqueue(episodes.last(), series.name());
    }
    // All four must be done before the slot limit drops to 1 below; otherwise the stalled
    // downloads could queue behind them.
    reaches(film, DownloadState::done);
    for (const PlaybackRequest &e : episodes)
        reaches(e, DownloadState::done);

    // Failed: the panel has no such file.
    const PlaybackRequest missing =
        request(test_support::runTask(c.jobFor(movies.at(1)), 20s), test_support::TestReply::withStatus(404));
    enqueue(missing);
    reaches(missing, DownloadState::failed);

    // Running and paused: the panel sends a third of the file and then waits.
    downloads.preferences().simultaneous = 1;
    // With a single slot, the order that follows decides the states. The first stalled download is
    // paused, which frees the slot for the next one to run, and the last one then has to wait.
    test_support::runTask(downloads.savePreferences(), 10s);
    const PlaybackRequest paused = request(test_support::runTask(c.jobFor(movies.at(2)), 20s), stalled(900'000'000));
    enqueue(paused);
    reaches(paused, DownloadState::downloading);
    // The pause must finish before the next download is queued. Otherwise that one would find the
    // slot taken and stay queued instead of running.
    test_support::runTask(downloads.pause(DownloadRecord::makeId(paused.playlistID, paused.itemID)), 10s);
    reaches(paused, DownloadState::paused);
    const PlaybackRequest running = request(test_support::runTask(c.jobFor(movies.at(3)), 20s), stalled(700'000'000));
    enqueue(running);
    reaches(running, DownloadState::downloading);
    // Waiting for the one slot.
    const PlaybackRequest waiting = request(test_support::runTask(c.jobFor(movies.at(4)), 20s), stalled(500'000'000));
    enqueue(waiting);
    reaches(waiting, DownloadState::queued);

    // One of the episodes is being watched, another one was watched.
    PlaybackRequest watching = episodes.at(1);
    // The second queued episode (season 1, episode 3) gets progress recorded, and the third
    // (season 1, episode 1) is marked watched.
    c.data().recordProgress(watching, 1200, 2700);
    c.data().setWatched(true, episodes.at(2).playlistID, episodes.at(2).itemID);
}

// Shows the first tab of the downloads page, or the failed one.
void showTab(Scene &scene, bool failed)
{
    // This waits up to 10 seconds for the screen, because prepare runs right after the section is
    // set and the screen may not be built yet.
    QQuickItem *page = nullptr;
    if (!test_support::waitUntil([&] { return (page = scene.findItem(u"downloadsScreen"_s)) != nullptr; }, 10s))
        throw std::runtime_error("the downloads page is not shown");
    page->property("model").value<QObject *>()->setProperty("showFailed", failed);
}

// Keeps the page's list scrolled so that the item stands at its top, below a top bar `below`
// high (a focus change or a new layout may move it); empty once it stands there.
QString scrolledTo(Scene &scene, const QString &listName, const QString &itemName, double below = 16)
{
    // The item's top is measured in the list's content coordinates. The target is that top minus
    // below, clamped to the scrollable range. Example: top 500, below 90, contentHeight 1200,
    // height 720 gives most 480 and a target of 410.
    QQuickItem *list = scene.findItem(listName);
    QQuickItem *item = scene.findItem(itemName);
    if (!list || !item)
        return u"the page does not show what it scrolls to"_s;
    const double top = item->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
    const double most = list->property("contentHeight").toDouble() - list->height();
    const double target = std::max(0.0, std::min(top - below, most));
    // A gap under 1 px counts as there, so rounding alone never keeps the page waiting.
    if (std::abs(list->property("contentY").toDouble() - target) < 1)
        return {};
    // Setting contentY and returning a reason makes settle() call this again. A focus change or
    // new layout that moves the item is then corrected on a later pass.
    list->setProperty("contentY", target);
    return u"the page is being scrolled"_s;
}

QString downloadsShown(Scene &scene)
{
    if (!scene.findItem(u"downloadsPage"_s))
        return u"the downloads page is not shown"_s;
    if (!scene.findItem(u"listsLine"_s))
        return u"the ready downloads are not listed"_s;
    return {};
}

} // namespace

// Pages that share a prepare still repeat it in full. The download pages are protected by
// prepareDownloads' early return, but markSeries records its marks again on each title page.
QList<Page> titlePages()
{
    return {
        {.name = u"title-movie"_s,
         .section = AppSection::movies,
         .prepare = [](Scene &scene) { openTitle(scene, MediaKind::movie); },
         .pending = [](Scene &scene) { return titleShown(scene, false); }},
        {.name = u"title-series"_s,
         .section = AppSection::series,
         .prepare =
             [](Scene &scene) {
                 // The marks are recorded before the title opens.
                 markSeries(scene);
                 openTitle(scene, MediaKind::series);
             },
         .pending = [](Scene &scene) { return titleShown(scene, true); }},
        // A window whose shorter side is under 600: the header's pills in their smaller form.
        {.name = u"title-series-short"_s,
         .section = AppSection::series,
         .prepare =
             [](Scene &scene) {
                 markSeries(scene);
                 openTitle(scene, MediaKind::series);
             },
         .pending = [](Scene &scene) { return titleShown(scene, true); },
         .height = 540},
        {.name = u"title-series-episodes"_s,
         .section = AppSection::series,
         .prepare =
             [](Scene &scene) {
                 markSeries(scene);
                 openTitle(scene, MediaKind::series);
             },
         .pending =
             [](Scene &scene) {
                 const QString shown = titleShown(scene, true);
                 // 90 keeps the seasons clear of a taller top bar than the default of 16.
                 return shown.isEmpty() ? scrolledTo(scene, u"titlePage"_s, u"seasons"_s, 90) : shown;
             }},
        // The first episode's download button, reached from its row with the arrow keys.
        {.name = u"title-series-episode-button"_s,
         .section = AppSection::series,
         .prepare =
             [](Scene &scene) {
                 markSeries(scene);
                 openTitle(scene, MediaKind::series);
             },
         .pending =
             [](Scene &scene) {
                 if (const QString shown = titleShown(scene, true); !shown.isEmpty())
                     return shown;
                 QQuickItem *row = scene.findItem(u"episode0"_s);
                 QQuickItem *button = row ? row->findChild<QQuickItem *>(u"downloadEpisode"_s) : nullptr;
                 if (!button)
                     return u"the episode has no download button"_s;
                 // Each pass without focus on the button forces focus back onto the row and moves
                 // right again. It reports a reason until the focus has arrived.
                 if (!button->hasActiveFocus()) {
                     row->forceActiveFocus(Qt::TabFocusReason);
                     FocusNavigator::shared().move(row, FocusNavigator::Right);
                     return u"the episode's download button is taking the focus"_s;
                 }
                 return QString();
             }},
        {.name = u"downloads"_s,
         .section = AppSection::downloads,
         .prepare =
             [](Scene &scene) {
                 // The downloads pages are animated, so settle() only waits for pending to stay
                 // empty for the quiet time, not for the window to stop drawing.
                 prepareDownloads(scene);
                 showTab(scene, false);
             },
         .pending = downloadsShown,
         .animated = true},
        {.name = u"downloads-lists"_s,
         .section = AppSection::downloads,
         .prepare =
             [](Scene &scene) {
                 prepareDownloads(scene);
                 showTab(scene, false);
             },
         .pending =
             [](Scene &scene) {
                 const QString shown = downloadsShown(scene);
                 return shown.isEmpty() ? scrolledTo(scene, u"downloadsPage"_s, u"inProgress"_s) : shown;
             },
         .animated = true},
        {.name = u"downloads-failed"_s,
         .section = AppSection::downloads,
         .prepare =
             [](Scene &scene) {
                 prepareDownloads(scene);
                 showTab(scene, true);
             },
         .pending = [](Scene &scene) {
             // The failed tab counts as shown once an errorMessage item is visible.
             return scene.findItem(u"errorMessage"_s) ? QString() : u"the failed downloads are not listed"_s;
         }},
    };
}

} // namespace screenshots
