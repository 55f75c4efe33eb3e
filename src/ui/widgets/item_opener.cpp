/*
 * Routes a picked media item to playback or to a title page, as coroutines. open() starts
 * openMediaItem() without waiting; live and radio items go through playItem(), which asks the
 * controller for a playback job and builds a queue, and other kinds through openTitlePage(), which
 * hands a DetailModel to QML and waits for it to close. Playback here ends in playJob(), which
 * starts a quiet purge of the other pending downloads and awaits the player. Failures of the job
 * lookup and of the lock check become messages.
 */
#include "ui/widgets/item_opener.h"

#include "core/l10n/localized.h"
#include "core/models/media_item.h"
#include "core/text/error_text.h"
#include "data/download_manager.h"
#include "state/app_controller.h"
#include "state/epg_store.h"
#include "ui/detail/detail_model.h"
#include "ui/detail/detail_playback.h"
#include "ui/player/player_launcher.h"
#include "ui/widgets/ui_services.h"

#include <QCoroSignal>
#include <QTimer>

namespace {

// Runs a task to its end on its own.
QCoro::Task<> runAlone(QCoro::Task<> task)
{
    co_await task;
}

// Deletes the downloads marked for deletion but this one; its failures are not the user's concern.
QCoro::Task<> purgeQuietly(QPointer<DownloadManager> downloads, PlaybackRequest keep)
{
    if (!downloads)
        co_return;
    try {
        co_await downloads->purgePending(std::move(keep));
    } catch (const std::exception &) {
    }
}

} // namespace

ItemOpener::ItemOpener(UiServices *services)
    : QObject(services)
    , m_services(services)
{}

void ItemOpener::open(const MediaItem &item)
{
    (void)runAlone(openMediaItem(item));
}

void ItemOpener::showMessage(const QString &text)
{
    Q_EMIT message(text);
}

QCoro::Task<> ItemOpener::openMediaItem(MediaItem item)
{
    if (item.kind() == MediaKind::live || item.kind() == MediaKind::radio)
        co_await playItem(std::move(item));
    else
        co_await openTitlePage(std::move(item));
}

QCoro::Task<> ItemOpener::playItem(MediaItem item)
{
    // The opener can be deleted while this coroutine is suspended, so `self` and `controller` are
    // checked again after the await before members are touched.
    QPointer<ItemOpener> self(this);
    if (!m_services || !m_services->controller())
        co_return;
    QPointer<AppController> controller(m_services->controller());
    std::optional<PlaybackJob> job;
    try {
        job = co_await controller->jobFor(item);
    } catch (const std::exception &e) {
        // An address the list may not open, or a server address that does not read.
        if (self)
            showMessage(error_text::errorText(e));
        co_return;
    }
    if (!self || !m_services || !controller)
        co_return;
    const detail_screen::PlaybackServices services{controller, m_services->downloads(), m_services->guide()};
    // The queue is built from the controller's visible items around the picked one.
    std::optional<PlayerQueue> queue = detail_screen::channelQueue(services, controller->visible().items, item);
    co_await playJob(std::move(job), std::move(queue));
}

QCoro::Task<> ItemOpener::openTitlePage(MediaItem item)
{
    if (!m_services || !m_services->controller())
        co_return;
    try {
        // Throws for an item the parental lock hides; the user sees the exception's text.
        m_services->controller()->refuseBlocked(item);
    } catch (const std::exception &e) {
        showMessage(error_text::errorText(e));
        co_return;
    }
    QPointer<DetailModel> page = new DetailModel(m_services, std::move(item), this);
    // Gone once the page has closed, after QML let go of it.
    connect(page, &DetailModel::closed, page, &QObject::deleteLater);
    Q_EMIT titlePageRequested(page);
    // A receiver may close the page while the signal is being emitted; then there is nothing to
    // wait for.
    if (!page || page->isClosed())
        co_return;
    QTimer relay;
    relay.setSingleShot(true);
    // The wait ends on a zero-delay timer that closed starts, so the coroutine resumes from the
    // event loop after the emission of closed, not inside it.
    connect(page, &DetailModel::closed, &relay, [&relay] { relay.start(0); });
    co_await qCoro(&relay, &QTimer::timeout);
}

QCoro::Task<> ItemOpener::playJob(std::optional<PlaybackJob> job, std::optional<PlayerQueue> queue,
                                  std::optional<QString> title, std::optional<QString> subtitle)
{
    if (!job) {
        showMessage(localized::tr(u"No se pudo preparar la reproducción."));
        co_return;
    }
    if (!m_services || !m_services->controller())
        co_return;
    (void)purgeQuietly(m_services->downloads(), job->request);
    const detail_screen::PlaybackServices services{m_services->controller(), m_services->downloads(),
                                                   m_services->guide()};
    PlayerPageParams params;
    params.entry = detail_screen::entryForJob(services, *job, title, subtitle);
    params.queue = std::move(queue);
    params.nextEpisodeLeadSeconds = m_services->controller()->settings().nextEpisodeLeadSeconds;
    co_await m_services->player().play(std::move(params));
}
