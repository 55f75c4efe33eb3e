/*
 * Passes job preparation to the controller and records progress and completion in the user data.
 * When playback starts, it clears pending downloads on a detached task. Finished playback is
 * reported to a test observer or else to the download manager. Each collaborator is held by
 * QPointer, so once one is gone its calls become no-ops or defaults.
 */
#include "state/playback_service.h"

#include "core/data/playback_progress.h"
#include "core/data/user_data.h"
#include "data/download_manager.h"
#include "state/app_controller.h"
#include "state/epg_store.h"

namespace {

// Takes the pointer and request by value, so the detached task does not rely on the caller's
// objects. Any exception from the purge is swallowed.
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

PlaybackService::PlaybackService(AppController *controller, DownloadManager *downloads, EpgStore *guide,
                                 QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_downloads(downloads)
    , m_guide(guide)
{}

QCoro::Task<std::optional<PlaybackJob>> PlaybackService::jobFor(MediaItem item)
{
    // The controller is checked only once, before the await.
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return std::nullopt;
    co_return co_await controller->jobFor(std::move(item));
}

QCoro::Task<std::optional<PlaybackJob>> PlaybackService::jobForEpisode(Episode episode, MediaItem series)
{
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return std::nullopt;
    co_return co_await controller->jobForEpisode(std::move(episode), std::move(series));
}

// The returned task is never awaited, so started returns before the purge finishes.
void PlaybackService::started(const PlaybackRequest &request)
{
    (void)purgeQuietly(m_downloads, request);
}

void PlaybackService::progressed(const PlaybackRequest &request, double position, double duration)
{
    if (!m_controller)
        return;
    m_controller->data().recordProgress(request, position, duration);
    // Every report past the finishing point calls tellFinished again, so receivers may hear of one
    // request more than once.
    if (playback_progress::isFinished(position, duration))
        tellFinished(request);
}

void PlaybackService::finished(const PlaybackRequest &request)
{
    // Without a controller nothing is marked, but the finish is still reported.
    if (m_controller)
        m_controller->data().markFinished(request);
    tellFinished(request);
}

std::optional<EpgKey> PlaybackService::guideKeyOf(const PlaybackRequest &request) const
{
    return m_guide ? m_guide->keyForRequest(request) : std::nullopt;
}

double PlaybackService::nextEpisodeLeadSeconds() const
{
    // Falls back to 60 seconds when the controller is gone.
    return m_controller ? m_controller->settings().nextEpisodeLeadSeconds : 60;
}

void PlaybackService::setFinishedObserver(std::function<void(const PlaybackRequest &)> observer)
{
    m_finishedObserver = std::move(observer);
}

// The smart downloads follow what was watched to its end.
void PlaybackService::tellFinished(const PlaybackRequest &request)
{
    // A set observer replaces the download manager entirely; the two are never both told.
    if (m_finishedObserver)
        m_finishedObserver(request);
    else if (m_downloads)
        m_downloads->handleFinished(request);
}
