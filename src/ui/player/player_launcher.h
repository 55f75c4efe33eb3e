#pragma once

#include "ui/player/player_entry.h"
#include "ui/player/player_page_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class HostFallback;
class ScreenSaverInhibitor;

// Opens the full-screen player page: every playback goes through here. It makes the page's model
// with the engine and the stream rescue the program uses, and the window's root pushes the page.
class PlayerLauncher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the services")

public:
    // `fallback`: the process's DNS fallback, for the rescue's address rewrite (may be none).
    explicit PlayerLauncher(std::shared_ptr<HostFallback> fallback, QObject *parent = nullptr);
    ~PlayerLauncher() override;

    // Asks the window for the page with this entry and queue; the model lives until the page
    // closes.
    PlayerPageModel *show(PlayerPageParams params);
    // The same, completing when the page has closed.
    QCoro::Task<> play(PlayerPageParams params);

    // What the pages are made with; tests replace the engine and the timers.
    void setEngineFactory(std::function<std::unique_ptr<PalimorPlayer>()> factory);
    void setRescue(PlayerPageModel::Rescue rescue);
    void setTiming(PlayerPageModel::Timing timing);

Q_SIGNALS:
    // The window's root pushes the page of this model.
    void pageRequested(PlayerPageModel *page);

private:
    PlayerPageModel::Deps m_deps;
    ScreenSaverInhibitor *m_awake = nullptr;
};
