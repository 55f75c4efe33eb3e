/*
 * Builds each player page's model from shared dependencies and announces it through pageRequested
 * for the window to push. The dependencies are an engine factory, a stream rescue that rewrites
 * addresses through the DNS fallback, and one screen saver inhibitor for all pages. play() and
 * playJob() wrap show() in tasks that complete when the page closes. playJob also records the
 * start with the playback service and takes the next-episode lead from it.
 */
#include "ui/player/player_launcher.h"

#include "core/l10n/localized.h"
#include "core/net/host_fallback.h"
#include "player/mpv_engine.h"
#include "player/stream_rescue.h"
#include "state/playback_service.h"
#include "ui/base/notices.h"
#include "ui/player/display_awake.h"
#include "ui/player/player_queues.h"

#include <QCoroSignal>
#include <QTimer>

PlayerLauncher::PlayerLauncher(std::shared_ptr<HostFallback> fallback, PlaybackService *playback,
                               Notices *notices, QObject *parent)
    : QObject(parent)
    , m_playback(playback)
    , m_notices(notices)
    , m_awake(new ScreenSaverInhibitor(this))
{
    m_deps.makeEngine = [] { return std::make_unique<MpvEngine>(); };
    m_deps.rescue = [fallback = std::move(fallback)](PlaybackSource source) {
        return stream_rescue::rescueSource(std::move(source), fallback);
    };
    // Every page gets this same inhibitor, which the launcher owns as its Qt child.
    m_deps.awake = m_awake;
}

PlayerLauncher::~PlayerLauncher() = default;

PlayerPageModel *PlayerLauncher::show(PlayerPageParams params)
{
    auto *page = new PlayerPageModel(std::move(params), m_deps, this);
    // Gone once the page has closed, after QML let go of it.
    connect(page, &PlayerPageModel::closed, page, &QObject::deleteLater);
    Q_EMIT pageRequested(page);
    return page;
}

QCoro::Task<> PlayerLauncher::play(PlayerPageParams params)
{
    QPointer<PlayerPageModel> page = show(std::move(params));
    // The page may already have closed while pageRequested was being handled; then there is
    // nothing to wait for.
    if (!page || page->isClosed())
        co_return;
    // The model is gone soon after it closes; the wait is on an object of this call's own.
    QTimer relay;
    relay.setSingleShot(true);
    // The closed signal only restarts the local timer with 0 ms, so the coroutine resumes from the
    // event loop on an object its own frame owns, not from inside the page that deleteLater is
    // about to remove.
    connect(page, &PlayerPageModel::closed, &relay, [&relay] { relay.start(0); });
    co_await qCoro(&relay, &QTimer::timeout);
}

QCoro::Task<> PlayerLauncher::playJob(std::optional<PlaybackJob> job, std::optional<PlayerQueue> queue,
                                      std::optional<QString> title, std::optional<QString> subtitle)
{
    if (!job) {
        if (m_notices)
            m_notices->show(localized::tr(u"No se pudo preparar la reproducción."));
        co_return;
    }
    // The start is recorded before the page is built, and only when a playback service was given.
    if (m_playback)
        m_playback->started(job->request);
    PlayerPageParams params;
    params.entry = player_queues::entryForJob(m_playback, *job, title, subtitle);
    params.queue = std::move(queue);
    if (m_playback)
        params.nextEpisodeLeadSeconds = m_playback->nextEpisodeLeadSeconds();
    co_await play(std::move(params));
}

void PlayerLauncher::setEngineFactory(std::function<std::unique_ptr<PlayerEngine>()> factory)
{
    m_deps.makeEngine = std::move(factory);
}

void PlayerLauncher::setRescue(PlayerPageModel::Rescue rescue)
{
    m_deps.rescue = std::move(rescue);
}

void PlayerLauncher::setTiming(PlayerPageModel::Timing timing)
{
    m_deps.timing = timing;
}
