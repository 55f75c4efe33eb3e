/*
 * Builds the screenshot pages of the player and of a channel's guide. The player pages share one
 * PlayerStage, built on first use, which makes the test media, serves it from its own loopback
 * server and holds the player page opened last. Each page's prepare opens the player through the
 * program's launcher, waits until playback reaches a set position, pauses, and then opens a sheet
 * or panel. Its pending callback checks that same state until the picture is still. The guide page
 * installs, once, a fetcher in the shared EpgStore that answers a made-up channel with an evening
 * of programmes and hands every other channel to the fetcher that was there before. It then opens
 * the guide sheet through a small inline QML object.
 */
#include "player_pages.h"

#include "scene.h"

#include "player/mpv_engine.h"
#include "state/epg_store.h"
#include "ui/base/ui_services.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_page_model.h"

#include "player_test_support.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace screenshots {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The player tests' media (made by their ffmpeg script on first use) on a loopback server of
// its own, and the player page that shows it.
struct PlayerStage
{
    // Runs the media script on the target path and throws if it exits non-zero, so the first
    // stage() call aborts that page's preparation when the media cannot be made. The environment
    // variable is set before serveMedia is called. The server member is built before this body
    // runs.
    PlayerStage()
    {
        const QString media = QStringLiteral(PALIMOR_SCREENSHOT_PLAYER_MEDIA);
        if (QProcess::execute(u"bash"_s, {QStringLiteral(PALIMOR_MAKE_PLAYER_MEDIA), media}) != 0)
            throw std::runtime_error("the player's media could not be made with ffmpeg");
        qputenv("PALIMOR_PLAYER_MEDIA", media.toLocal8Bit());
        player_test::serveMedia(server);
    }

    QString address(const QString &path) const { return server.url(path); }

    test_support::HttpTestServer server;
    // Each engine's cache directory; the temporary directory is removed when the static stage is
    // destroyed at exit.
    QTemporaryDir cache;
    // A QPointer, so a page that was closed reads as null rather than dangling; pausedPending and
    // the failure checks test for that.
    QPointer<PlayerPageModel> page;
};

// A function-local static, built on the first call: the media is made only once a player page is
// prepared, and every later page reuses the same server and cache.
PlayerStage &stage()
{
    static PlayerStage instance;
    return instance;
}

// Turns a path on the stage's server into the entry's full source address; `live` marks it as a
// live stream.
PlayerEntry entryOf(const QString &title, std::optional<QString> subtitle, const QString &path, bool live)
{
    PlayerEntry e;
    e.title = title;
    e.subtitle = std::move(subtitle);
    e.source.url = *Uri::parse(stage().address(path));
    e.source.isLive = live;
    return e;
}

// Opens the page through the program's launcher, with an engine that outputs no sound.
void open(Scene &scene, PlayerPageParams params)
{
    PlayerStage &s = stage();
    PlayerLauncher &launcher = scene.services().player();
    // The stage is static, so the reference captured here outlives every engine the factory makes.
    launcher.setEngineFactory([&s] {
        MpvEngine::Options options;
        options.audioOutput = false;
        options.cacheDir = s.cache.path();
        return std::make_unique<MpvEngine>(options);
    });
    // The launcher's page model replaces the one kept from any earlier page.
    s.page = launcher.show(std::move(params));
}

// Plays until `position`, then pauses there: a still picture with the controls shown.
void pauseAt(std::chrono::milliseconds position)
{
    PlayerPageModel *page = stage().page;
    // Waits up to 30 s for playing status with the position at or past the target, and throws
    // otherwise. The pause that follows waits up to 10 s without a check; if it never pauses,
    // pausedPending keeps reporting it.
    const bool reached = test_support::waitUntil(
        [&] { return page && page->status() == PlaybackStatus::playing && page->position() >= position; },
        30s);
    if (!reached)
        throw std::runtime_error("the player page did not play");
    page->togglePlay();
    test_support::waitUntil([&] { return page->status() == PlaybackStatus::paused; }, 10s);
}

// An empty string means settled. The checks run in order: open, paused, then not busy.
QString pausedPending()
{
    PlayerPageModel *page = stage().page;
    if (!page)
        return u"the player page is not open"_s;
    if (page->status() != PlaybackStatus::paused)
        return u"the player is not paused"_s;
    if (page->busy())
        return u"the player's spinner turns"_s;
    return {};
}

// A season of three episodes, the second one playing: previous and next both show.
PlayerQueue season()
{
    // The index is zero-based, so 1 is the second of three episodes. Labels run "T1 · E1" to "T1 ·
    // E3", and every entry plays the same media under its own subtitle.
    PlayerQueue queue;
    queue.count = 3;
    queue.index = 1;
    queue.labelAt = [](int i) { return u"T1 · E"_s + QString::number(i + 1); };
    queue.entryAt = [](int i) -> QCoro::Task<std::optional<PlayerEntry>> {
        co_return entryOf(u"El faro"_s, u"T1 · E"_s + QString::number(i + 1), u"/hls/master.m3u8"_s, false);
    };
    return queue;
}

// --- The channel guide -----------------------------------------------------------------------

// A channel of the account that only the guide's page shows, and its programmes around now: one
// on air, the rest of the evening after it.
const QString kGuideStream = u"guia-demo"_s;

QList<EpgEntry> evening()
{
    const struct
    {
        int minutes;
        const char16_t *title;
        const char16_t *details;
    } shows[] = {
        {35, u"Telediario", u"Las noticias del día, con la información del tiempo."},
        {60, u"El tiempo", u""},
        {90, u"Cine de noche: La ciudad dormida",
         u"Un vigilante nocturno descubre que la ciudad guarda un secreto."},
        {45, u"Documental: Ríos de montaña", u""},
        {30, u"Últimas noticias", u""},
        {120, u"Música en directo", u"Conciertos grabados en los festivales del verano."},
    };
    // The programme on air began 25 minutes ago, on a five-minute mark.
    QDateTime start = QDateTime::currentDateTime().addSecs(-25 * 60);
    // Worked example: at 20:47:30 the start is first 20:22:30; 22 % 5 = 2 minutes and 30 seconds
    // are then taken off, giving 20:20. The first programme, lasting 35 minutes, is therefore on
    // air until 20:55.
    start = start.addSecs(-(start.time().minute() % 5) * 60 - start.time().second());
    QList<EpgEntry> out;
    // Numbers the programmes p1 to p6 in order.
    int n = 0;
    for (const auto &show : shows) {
        const QDateTime end = start.addSecs(show.minutes * 60);
        out.append(EpgEntry{.id = u"p"_s + QString::number(++n),
                            .title = QString::fromUtf16(show.title),
                            .details = QString::fromUtf16(show.details),
                            .start = Instant::fromDateTime(start),
                            .end = Instant::fromDateTime(end)});
        // Each programme starts where the one before ends, so the evening has no gaps.
        start = end;
    }
    return out;
}

// The store answers for the guide's channel; every other channel is asked as before.
void serveGuide()
{
    // A static guard: prepare runs again for each look on this page, and without the guard every
    // run would wrap the store's fetcher once more.
    static bool served = false;
    if (served)
        return;
    served = true;
    EpgStore &store = EpgStore::shared();
    // Keeps the previous fetcher by value. The parameters are taken by value so that they stay
    // alive across the coroutine's co_await.
    store.setFetcher([before = store.fetcher()](QString playlistId, QString streamId,
                                                int limit) -> QCoro::Task<QList<EpgEntry>> {
        if (streamId == kGuideStream)
            co_return evening();
        // When no fetcher was installed before, every other channel gets an empty guide.
        if (!before)
            co_return QList<EpgEntry>{};
        co_return co_await before(std::move(playlistId), std::move(streamId), limit);
    });
}

// The sheet shown last.
QPointer<QObject> &guideSheet()
{
    // A static QPointer that becomes null if the sheet is destroyed, which guidePending then
    // reports as not open.
    static QPointer<QObject> sheet;
    return sheet;
}

void openGuide(Scene &scene)
{
    serveGuide();
    // Uses the QML engine of the shell item, because EpgViews.showChannelGuide is reachable only
    // from QML. The inline component is given a nominal file URL, which also names it in error
    // messages.
    QQmlEngine *engine = qmlEngine(scene.shell());
    if (!engine)
        throw std::runtime_error("the shell has no engine");
    QQmlComponent component(engine);
    component.setData(R"(
        import QtQuick
        import Palimor.Ui
        QtObject {
            function open(context, playlistId, streamId, title) {
                return EpgViews.showChannelGuide(context, playlistId, streamId, title)
            }
        })",
                      QUrl(u"file:///palimor-screenshots/OpenGuide.qml"_s));
    // The opener is deleted when this function returns; only the sheet it returns is kept.
    std::unique_ptr<QObject> opener(component.create());
    if (!opener)
        throw std::runtime_error("the guide's opener did not load: " + component.errorString().toStdString());
    QVariant sheet;
    // Passes the shell as the context, the xtream playlist's id, the made-up channel and the title
    // shown on the sheet.
    QMetaObject::invokeMethod(opener.get(), "open", Q_RETURN_ARG(QVariant, sheet),
                              Q_ARG(QVariant, QVariant::fromValue(scene.shell())),
                              Q_ARG(QVariant, scene.demo().playlistId(DemoPlaylist::xtream)),
                              Q_ARG(QVariant, kGuideStream), Q_ARG(QVariant, u"Canal 24 horas"_s));
    // If the call returned no object, this stores null and guidePending reports the guide as not
    // open.
    guideSheet() = sheet.value<QObject *>();
}

QString guidePending(Scene &scene)
{
    QObject *sheet = guideSheet();
    if (!sheet || !sheet->property("opened").toBool())
        return u"the guide is not open"_s;
    // The same playlist and stream the fetcher is asked for; the store's list stays empty until
    // that fetch has completed.
    const EpgKey key{.playlistId = scene.demo().playlistId(DemoPlaylist::xtream), .streamId = kGuideStream};
    if (EpgStore::shared().upcoming(key).isEmpty())
        return u"the guide is loading"_s;
    return {};
}

// The settings sheet of the player page shown, on its main panel or the one its row `row` opens.
QObject *settingsSheet(Scene &scene)
{
    // Walks from the window's stack to its current item and then to that item's settingsSheet; any
    // missing step gives nullptr.
    QObject *stack = scene.window().property("stack").value<QObject *>();
    QObject *player = stack ? stack->property("currentItem").value<QObject *>() : nullptr;
    return player ? player->property("settingsSheet").value<QObject *>() : nullptr;
}

// Opens the sheet; with `icon`, goes on to the panel of the main panel's row with that icon.
void openSettings(Scene &scene, const QString &icon = {})
{
    QObject *sheet = settingsSheet(scene);
    if (!sheet)
        throw std::runtime_error("the player page has no settings sheet");
    QMetaObject::invokeMethod(sheet, "open");
    if (icon.isEmpty())
        return;
    QObject *panels = sheet->property("panels").value<QObject *>();
    auto *rows = panels->property("rows").value<QAbstractItemModel *>();
    // Looks up the role named "icon"; roleNames gives -1 when there is none.
    const int role = rows->roleNames().key("icon", -1);
    for (int i = 0; i < rows->rowCount(); ++i) {
        if (rows->data(rows->index(i, 0), role).toString() == icon) {
            // Opens the chosen row's panel; the fit page's pending then expects panel 4.
            QMetaObject::invokeMethod(panels, "choose", Q_ARG(int, i));
            return;
        }
    }
    // No row carries that icon; the exception aborts the page's preparation.
    throw std::runtime_error("the settings sheet has no such row");
}

QString settingsPending(Scene &scene, int panel)
{
    // The player must be paused and settled before the sheet itself is checked.
    if (const QString paused = pausedPending(); !paused.isEmpty())
        return paused;
    QObject *sheet = settingsSheet(scene);
    if (!sheet || !sheet->property("opened").toBool())
        return u"the settings sheet is not open"_s;
    // Panel 0 is the main panel.
    if (sheet->property("panels").value<QObject *>()->property("panel").toInt() != panel)
        return u"the settings sheet shows another panel"_s;
    return {};
}

} // namespace

QList<Page> playerPages()
{
    // None of the player pages sets a section or playlist, so they start from the defaults. Only
    // the guide is reopened for each look, because its sheet takes its texts when it opens.
    return {
        // The guide of a channel over the live section, its programme on air first.
        {.name = u"guide"_s,
         .section = AppSection::live,
         .prepare = [](Scene &scene) { openGuide(scene); },
         .pending = [](Scene &scene) { return guidePending(scene); },
         .reopenPerLook = true},
        {.name = u"player"_s,
         .prepare =
             [](Scene &scene) {
                 open(scene, {entryOf(u"El faro"_s, u"T1 · E2 · La tormenta"_s, u"/hls/master.m3u8"_s, false),
                              season(), 60});
                 // This page pauses at 7 s; the other player pages pause at 3 s.
                 pauseAt(7s);
             },
         .pending = [](Scene &) { return pausedPending(); }},
        // The settings sheet over the paused episode, and its panel of the pictures' fit.
        {.name = u"player-settings"_s,
         .prepare =
             [](Scene &scene) {
                 open(scene, {entryOf(u"El faro"_s, u"T1 · E2 · La tormenta"_s, u"/hls/master.m3u8"_s, false),
                              season(), 60});
                 pauseAt(3s);
                 openSettings(scene);
             },
         .pending = [](Scene &scene) { return settingsPending(scene, 0); }},
        {.name = u"player-settings-fit"_s,
         .prepare =
             [](Scene &scene) {
                 open(scene, {entryOf(u"El faro"_s, u"T1 · E2 · La tormenta"_s, u"/hls/master.m3u8"_s, false),
                              season(), 60});
                 pauseAt(3s);
                 openSettings(scene, u"aspect_ratio"_s);
             },
         .pending = [](Scene &scene) { return settingsPending(scene, 4); }},
        {.name = u"player-health"_s,
         .prepare =
             [](Scene &scene) {
                 open(scene,
                      {entryOf(u"Canal 24 horas"_s, std::nullopt, u"/live/jane/s3cret/live-a.ts"_s, true),
                       std::nullopt, 60});
                 pauseAt(3s);
                 // The health panel is toggled only after playback is paused.
                 stage().page->toggleHealth();
             },
         .pending = [](Scene &) { return pausedPending(); }},
        {.name = u"player-failed"_s,
         .prepare =
             [](Scene &scene) {
                 // An address meant to fail, as the exception message says. The page waits up to
                 // 30 s for failed() and throws otherwise.
                 open(scene, {entryOf(u"La película perdida"_s, std::nullopt, u"/movie/jane/s3cret/404.mkv"_s,
                                      false),
                              std::nullopt, 60});
                 PlayerPageModel *page = stage().page;
                 if (!test_support::waitUntil([&] { return page && page->failed(); }, 30s))
                     throw std::runtime_error("the failing address did not reach the failure panel");
                 // Toggles the details once the failure is shown; pending checks only that the
                 // page still reports failed().
                 page->toggleDetails();
             },
         .pending =
             [](Scene &) {
                 PlayerPageModel *page = stage().page;
                 return page && page->failed() ? QString() : u"the failure panel is not shown"_s;
             }},
    };
}

} // namespace screenshots
