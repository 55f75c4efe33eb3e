#pragma once

#include "core/models/episode.h"
#include "core/models/media_item.h"
#include "core/models/playback_request.h"
#include "state/epg_key.h"
#include "state/playback_job.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AppController;
class DownloadManager;
class EpgStore;

// What every playback of the program goes through below the screens: its job prepared by the
// controller, the downloads marked for deletion cleared away when it starts, its progress kept in
// the user's history, and the smart downloads told once it is (nearly) finished. The screens build
// the player's entries and queues on it; nothing here knows the player page.
class PlaybackService : public QObject
{
    Q_OBJECT

public:
    // `downloads` and `guide` may be none: nothing is cleared or told, and no channel has a guide.
    PlaybackService(AppController *controller, DownloadManager *downloads, EpgStore *guide,
                    QObject *parent = nullptr);

    // The jobs as the controller prepares them, refusals and errors included (parental control
    // refuses what it hides); none without a controller.
    QCoro::Task<std::optional<PlaybackJob>> jobFor(MediaItem item);
    QCoro::Task<std::optional<PlaybackJob>> jobForEpisode(Episode episode, MediaItem series);

    // A playback starts: the downloads marked for deletion go, all but the one of this request.
    // Returns at once; a failure to delete is not the user's concern.
    void started(const PlaybackRequest &request);
    // The player reached a position: it is kept in the history, and past the finishing point the
    // smart downloads hear of it.
    void progressed(const PlaybackRequest &request, double position, double duration);
    // The media played to its end: it is marked watched and the smart downloads hear of it.
    void finished(const PlaybackRequest &request);

    // The guide of a live channel's request; none for everything else.
    std::optional<EpgKey> guideKeyOf(const PlaybackRequest &request) const;
    // How many seconds before the end the next-episode card shows (a setting).
    double nextEpisodeLeadSeconds() const;

    // Told of a request watched to (nearly) its end in place of the download manager; for tests.
    void setFinishedObserver(std::function<void(const PlaybackRequest &)> observer);

private:
    void tellFinished(const PlaybackRequest &request);

    QPointer<AppController> m_controller;
    QPointer<DownloadManager> m_downloads;
    QPointer<EpgStore> m_guide;
    std::function<void(const PlaybackRequest &)> m_finishedObserver;
};
