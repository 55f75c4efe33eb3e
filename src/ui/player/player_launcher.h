#pragma once

#include "state/playback_job.h"
#include "ui/player/player_entry.h"
#include "ui/player/player_page_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class HostFallback;
class Notices;
class PlaybackService;
class ScreenSaverInhibitor;

// Opens the full-screen player page: every playback goes through here. It makes the page's model
// with the engine and the stream rescue the program uses, and the window's root pushes the page.
// A job's entry reports to the playback service; a job that could not be prepared is told in the
// window's notices.
class PlayerLauncher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the services")

public:
    // `fallback`: the process's DNS fallback, for the rescue's address rewrite (may be none);
    // `playback`: what the jobs played record through (may be none: they record nothing);
    // `notices`: where the user is told (may be none).
    explicit PlayerLauncher(std::shared_ptr<HostFallback> fallback, PlaybackService *playback = nullptr,
                            Notices *notices = nullptr, QObject *parent = nullptr);
    ~PlayerLauncher() override;

    // Plays a prepared job in the player page, completing when the page has closed. The
    // downloads marked for deletion go but the job's own. No job: the user is told that playback
    // could not be prepared, and nothing else happens.
    QCoro::Task<> playJob(std::optional<PlaybackJob> job, std::optional<PlayerQueue> queue = std::nullopt,
                          std::optional<QString> title = std::nullopt,
                          std::optional<QString> subtitle = std::nullopt);

    // Asks the window for the page with this entry and queue; the model lives until the page
    // closes.
    PlayerPageModel *show(PlayerPageParams params);
    // The same, completing when the page has closed.
    QCoro::Task<> play(PlayerPageParams params);

    // What the pages are made with; tests replace the engine and the timers.
    void setEngineFactory(std::function<std::unique_ptr<PlayerEngine>()> factory);
    void setRescue(PlayerPageModel::Rescue rescue);
    void setTiming(PlayerPageModel::Timing timing);

Q_SIGNALS:
    // The window's root pushes the page of this model.
    void pageRequested(PlayerPageModel *page);

private:
    QPointer<PlaybackService> m_playback;
    QPointer<Notices> m_notices;
    PlayerPageModel::Deps m_deps;
    ScreenSaverInhibitor *m_awake = nullptr;
};
