/*
 * Routes a picked item either to playback or to a title page. open() starts openMediaItem without
 * waiting for it. Channels and radio go to playItem, which asks the playback service for a job and
 * hands it, with a channel queue, to the player launcher. Films and series go to openTitlePage,
 * which asks the controller to refuse blocked items, then has the factory make the page model and
 * emits it. Collaborators are held as QPointers and are checked again after every suspension, and
 * failures reach the user through tell().
 */
#include "ui/navigation/navigator.h"

#include "core/text/error_text.h"
#include "core/util/detached_task.h"
#include "state/app_controller.h"
#include "state/playback_service.h"
#include "ui/base/notices.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_queues.h"

#include <QQuickItem>

Navigator::Navigator(AppController *controller, PlaybackService *playback, PlayerLauncher *player,
                     TitlePageFactory titlePages, Notices *notices, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_playback(playback)
    , m_player(player)
    , m_titlePages(std::move(titlePages))
    , m_notices(notices)
{
    // The launcher's page requests are re-emitted as the navigator's own signal, so the window
    // listens to one object for both kinds of page.
    if (player)
        connect(player, &PlayerLauncher::pageRequested, this, &Navigator::playerPageRequested);
}

Navigator::StillShown Navigator::whileShown(QQuickItem *page)
{
    if (!page)
        return {};
    // The page is captured weakly: a destroyed page reads as not shown instead of being
    // dereferenced.
    return [page = QPointer<QQuickItem>(page)] { return page && page->window() && page->isVisible(); };
}

void Navigator::open(const MediaItem &item, StillShown shown)
{
    (void)detached_task::run(openMediaItem(item, std::move(shown)));
}

void Navigator::tell(const QString &text)
{
    if (m_notices)
        m_notices->show(text);
}

void Navigator::openPlaylistEditor(const QString &playlistId)
{
    Q_EMIT playlistEditorRequested(playlistId);
}

QCoro::Task<> Navigator::openMediaItem(MediaItem item, StillShown shown)
{
    // Only live and radio items play directly; every other kind goes to a title page.
    if (item.kind() == MediaKind::live || item.kind() == MediaKind::radio)
        co_await playItem(std::move(item), std::move(shown));
    else
        openTitlePage(item);
}

QCoro::Task<> Navigator::playItem(MediaItem item, StillShown shown)
{
    // An empty callback counts as always shown.
    const auto stillShown = [&shown] { return !shown || shown(); };
    // The coroutine suspends in jobFor, which may destroy the navigator or the service, so both
    // are captured weakly and checked afterwards.
    QPointer<Navigator> self(this);
    QPointer<PlaybackService> playback = m_playback;
    if (!m_controller || !playback)
        co_return;
    std::optional<PlaybackJob> job;
    try {
        // jobFor may throw. The error is told only if the navigator still exists and the asking
        // page is still shown.
        job = co_await playback->jobFor(item);
    } catch (const std::exception &e) {
        // An address the list may not open, or a server address that does not read.
        if (self && stillShown())
            tell(error_text::errorText(e));
        co_return;
    }
    // The user has moved on: the channel would play over whatever is shown now.
    if (!self || !m_controller || !m_player || !stillShown())
        co_return;
    // The queue is built from the controller's currently visible items around the picked one.
    std::optional<PlayerQueue> queue = player_queues::channelQueue(playback, m_controller->visible().items, item);
    QPointer<PlayerLauncher> player = m_player;
    co_await player->playJob(std::move(job), std::move(queue));
}

void Navigator::openTitlePage(const MediaItem &item)
{
    if (!m_controller)
        return;
    try {
        // refuseBlocked refuses by throwing. The exception's text becomes the notice, and no page
        // model is made.
        m_controller->refuseBlocked(item);
    } catch (const std::exception &e) {
        tell(error_text::errorText(e));
        return;
    }
    if (!m_titlePages)
        return;
    // A factory that returns null makes nothing happen.
    if (DetailModel *page = m_titlePages(item))
        Q_EMIT titlePageRequested(page);
}
