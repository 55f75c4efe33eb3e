#include "player_pages.h"

#include "scene.h"

#include "player/media_kit_player.h"
#include "ui/app/ui_services.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_page_model.h"

#include "player_test_support.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QPointer>
#include <QProcess>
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
    QTemporaryDir cache;
    QPointer<PlayerPageModel> page;
};

PlayerStage &stage()
{
    static PlayerStage instance;
    return instance;
}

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
    launcher.setEngineFactory([&s] {
        MediaKitPlayer::Options options;
        options.audioOutput = false;
        options.cacheDir = s.cache.path();
        return std::make_unique<MediaKitPlayer>(options);
    });
    s.page = launcher.show(std::move(params));
}

// Plays until `position`, then pauses there: a still picture with the controls shown.
void pauseAt(std::chrono::milliseconds position)
{
    PlayerPageModel *page = stage().page;
    const bool reached = test_support::waitUntil(
        [&] { return page && page->status() == PlaybackStatus::playing && page->position() >= position; }, 30s);
    if (!reached)
        throw std::runtime_error("the player page did not play");
    page->togglePlay();
    test_support::waitUntil([&] { return page->status() == PlaybackStatus::paused; }, 10s);
}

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
    PlayerQueue queue;
    queue.count = 3;
    queue.index = 1;
    queue.labelAt = [](int i) { return u"T1 · E"_s + QString::number(i + 1); };
    queue.entryAt = [](int i) -> QCoro::Task<std::optional<PlayerEntry>> {
        co_return entryOf(u"El faro"_s, u"T1 · E"_s + QString::number(i + 1), u"/hls/master.m3u8"_s, false);
    };
    return queue;
}

} // namespace

QList<Page> playerPages()
{
    return {
        {.name = u"player"_s,
         .prepare =
             [](Scene &scene) {
                 open(scene, {entryOf(u"El faro"_s, u"T1 · E2 · La tormenta"_s, u"/hls/master.m3u8"_s, false),
                              season(), 60});
                 pauseAt(7s);
             },
         .pending = [](Scene &) { return pausedPending(); }},
        {.name = u"player-health"_s,
         .prepare =
             [](Scene &scene) {
                 open(scene, {entryOf(u"Canal 24 horas"_s, std::nullopt, u"/live/jane/s3cret/live-a.ts"_s, true),
                              std::nullopt, 60});
                 pauseAt(3s);
                 stage().page->toggleHealth();
             },
         .pending = [](Scene &) { return pausedPending(); }},
        {.name = u"player-failed"_s,
         .prepare =
             [](Scene &scene) {
                 open(scene, {entryOf(u"La película perdida"_s, std::nullopt, u"/movie/jane/s3cret/404.mkv"_s, false),
                              std::nullopt, 60});
                 PlayerPageModel *page = stage().page;
                 if (!test_support::waitUntil([&] { return page && page->failed(); }, 30s))
                     throw std::runtime_error("the failing address did not reach the failure panel");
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
