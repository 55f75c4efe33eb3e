#pragma once

#include "player/player_enums.h"
#include "ui/player/player_entry.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DisplayAwake;
class PlayerEngine;
class PlayerSheetModel;

// The full-screen player page: what plays and how it recovers, the queue it moves through, the
// saved progress, and everything the page's controls and overlays show. QML draws it and routes
// input here.
class PlayerPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player launcher")
    Q_MOC_INCLUDE("player/player_engine.h")
    Q_MOC_INCLUDE("ui/player/player_sheet_model.h")

    // Made when the page is first shown, released when it closes.
    Q_PROPERTY(PlayerEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(PlayerSheetModel *settings READ settings CONSTANT)

    // The entry and the queue around it.
    Q_PROPERTY(QString title READ title NOTIFY entryChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY entryChanged)
    Q_PROPERTY(bool live READ live NOTIFY entryChanged)
    // The item playing now, the channel zapped to: the page below focuses it once the player closes.
    Q_PROPERTY(QString itemId READ itemId NOTIFY entryChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY entryChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY entryChanged)
    Q_PROPERTY(QString previousToolTip READ previousToolTip NOTIFY entryChanged)
    Q_PROPERTY(QString nextToolTip READ nextToolTip NOTIFY entryChanged)
    // The queue's label of the next position (next-episode card).
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY entryChanged)
    // A live channel with a guide key: the now-on-channel line and the guide button.
    Q_PROPERTY(bool hasGuide READ hasGuide NOTIFY entryChanged)
    Q_PROPERTY(QString guidePlaylistId READ guidePlaylistId NOTIFY entryChanged)
    Q_PROPERTY(QString guideStreamId READ guideStreamId NOTIFY entryChanged)

    // What the page shows of the playback state.
    Q_PROPERTY(int status READ statusValue NOTIFY stateChanged)
    // Playing or buffering: the play button pauses.
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(QString playToolTip READ playToolTip NOTIFY stateChanged)
    // The play/pause button, and on demand the skip buttons and the seek bar: they act on a source
    // that plays, so they leave while the failure panel shows.
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY stateChanged)
    Q_PROPERTY(bool canSeek READ canSeek NOTIFY stateChanged)
    // The spinner: opening, buffering, a rescue or a queue move under way.
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    // "No se pudo reproducir", a line break and why, in the user's words.
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)
    // The engine's own line of the failure, as it gave it (addresses masked).
    Q_PROPERTY(QString failureDetail READ failureDetail NOTIFY stateChanged)
    Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY stateChanged)
    Q_PROPERTY(QString detailsLabel READ detailsLabel NOTIFY stateChanged)
    Q_PROPERTY(QString logText READ logText NOTIFY stateChanged)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY stateChanged)
    Q_PROPERTY(bool healthVisible READ healthVisible NOTIFY stateChanged)
    Q_PROPERTY(bool nextVisible READ nextVisible NOTIFY stateChanged)
    Q_PROPERTY(bool pipAvailable READ pipAvailable NOTIFY stateChanged)
    // The floating window shows the video: the overlays are left out.
    Q_PROPERTY(bool pipActive READ pipActive NOTIFY stateChanged)

    // What moves with the position (updated only while something shows it).
    // On demand with a known duration: the clock and the seek bar.
    Q_PROPERTY(bool timeline READ timeline NOTIFY timeChanged)
    Q_PROPERTY(QString clockText READ clockText NOTIFY timeChanged)
    Q_PROPERTY(double seekMax READ seekMax NOTIFY timeChanged)
    Q_PROPERTY(double seekValue READ seekValue NOTIFY timeChanged)
    Q_PROPERTY(double bufferedValue READ bufferedValue NOTIFY timeChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY timeChanged)
    Q_PROPERTY(QString nextButtonText READ nextButtonText NOTIFY timeChanged)
    // {label, value} of each row of the signal-health overlay.
    Q_PROPERTY(QVariantList healthRows READ healthRows NOTIFY timeChanged)

    Q_PROPERTY(QString flashText READ flashText NOTIFY flashTextChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)

public:
    struct Timing
    {
        std::chrono::milliseconds hideControls{4000};
        std::chrono::milliseconds flash{900};
        std::chrono::milliseconds save{5000};
    };

    using Rescue = std::function<QCoro::Task<std::optional<PlaybackSource>>(PlaybackSource)>;

    struct Deps
    {
        std::function<std::unique_ptr<PlayerEngine>()> makeEngine;
        // The stream rescue with the process's DNS fallback.
        Rescue rescue;
        // Keeps the display awake while video plays; may be none.
        DisplayAwake *awake = nullptr;
        Timing timing;
    };

    PlayerPageModel(PlayerPageParams params, Deps deps, QObject *parent = nullptr);
    ~PlayerPageModel() override;

    // The page is shown: full screen on `window` (may be none), the engine made, the first entry
    // opened. Once only.
    Q_INVOKABLE void start(QWindow *window);
    // The page was removed: progress saved, the window restored, the engine released. Once only.
    Q_INVOKABLE void close();

    Q_INVOKABLE void togglePlay();
    // Moves playback by this many seconds from the position.
    Q_INVOKABLE void seekBy(int seconds);
    // One step through the queue (+1 or -1).
    Q_INVOKABLE void go(int delta);
    // The next-episode card's Cancel: the end of the media no longer moves on. It acts on the
    // move the card shows (while the card is up, or while the end's own move is still preparing
    // the next entry), never on the entry that comes after it.
    Q_INVOKABLE void cancelNext();
    // A tap on the page outside the buttons.
    Q_INVOKABLE void tapPage();
    Q_INVOKABLE void bumpControls();
    Q_INVOKABLE void dragStart(double valueMs);
    Q_INVOKABLE void dragMove(double valueMs);
    Q_INVOKABLE void dragEnd();
    Q_INVOKABLE void toggleDetails();
    Q_INVOKABLE void toggleHealth();
    Q_INVOKABLE void showCastMessage();
    Q_INVOKABLE void enterPip();
    // The settings sheet opens (the controls stay) and closes (they may hide again).
    Q_INVOKABLE void settingsOpened();
    Q_INVOKABLE void settingsClosed();
    // A key press or repeat the focused control did not take; true when the page took it.
    Q_INVOKABLE bool handleKey(int key);
    // The window was minimised or hidden (true) or shown again.
    Q_INVOKABLE void setInBackground(bool background);
    void setFit(VideoFit fit);
    // Reports the progress of the entry that plays (every 5 s, before a move and on close).
    void save();

    PlayerEngine *engine() const;
    PlayerSheetModel *settings() const { return m_sheet; }

    QString title() const { return m_entryView.title; }
    QString subtitle() const { return m_entryView.subtitle; }
    bool live() const { return m_current.isLive; }
    QString itemId() const { return m_entry.itemId; }
    bool hasPrevious() const { return m_queue && m_index >= 1; }
    bool hasNext() const { return m_queue && m_index + 1 < m_queue->count; }
    QString previousToolTip() const { return m_entryView.previousToolTip; }
    QString nextToolTip() const { return m_entryView.nextToolTip; }
    QString nextLabel() const { return m_entryView.nextLabel; }
    bool hasGuide() const { return live() && m_entry.epgKey.has_value(); }
    QString guidePlaylistId() const { return m_entry.epgKey ? m_entry.epgKey->playlistId : QString(); }
    QString guideStreamId() const { return m_entry.epgKey ? m_entry.epgKey->streamId : QString(); }

    PlaybackStatus status() const { return m_status; }
    int statusValue() const { return int(m_status); }
    bool playing() const
    {
        return m_status == PlaybackStatus::playing || m_status == PlaybackStatus::buffering;
    }
    QString playToolTip() const { return m_stateView.playToolTip; }
    bool canPlay() const { return !failed(); }
    bool canSeek() const { return !live() && !failed(); }
    bool busy() const;
    bool failed() const { return m_status == PlaybackStatus::failed; }
    QString failureText() const { return m_stateView.failureText; }
    QString failureDetail() const { return m_stateView.failureDetail; }
    bool detailsOpen() const { return m_detailsOpen; }
    QString detailsLabel() const { return m_stateView.detailsLabel; }
    QString logText() const { return m_stateView.logText; }
    bool controlsVisible() const { return m_controlsVisible; }
    bool controlsShown() const { return m_controlsVisible || m_status != PlaybackStatus::playing; }
    bool healthVisible() const { return m_healthVisible; }
    bool nextVisible() const;
    bool pipAvailable() const { return m_pipAvailable; }
    bool pipActive() const;

    bool timeline() const { return m_timeView.timeline; }
    QString clockText() const { return m_timeView.clockText; }
    double seekMax() const { return m_timeView.seekMax; }
    double seekValue() const { return m_timeView.seekValue; }
    double bufferedValue() const { return m_timeView.bufferedValue; }
    bool dragging() const { return m_dragging; }
    QString nextButtonText() const { return m_timeView.nextButtonText; }
    QVariantList healthRows() const { return m_timeView.healthRows; }
    QString flashText() const { return m_flashText; }
    QString subtitleText() const { return m_subtitleText; }

    // The state behind the page, for the settings sheet and tests.
    const PlayerEntry &entry() const { return m_entry; }
    int index() const { return m_index; }
    const PlaybackSource &current() const { return m_current; }
    std::chrono::milliseconds position() const { return m_position; }
    bool rescuing() const { return m_rescuing; }
    bool switching() const { return m_switching; }
    bool finished() const { return m_finished; }
    VideoFit fit() const { return m_fit; }
    bool isClosed() const { return m_closed; }
    // Seconds left to the end; infinite while the duration is unknown.
    double remaining() const;

Q_SIGNALS:
    void engineChanged();
    void entryChanged();
    void stateChanged();
    void timeChanged();
    void flashTextChanged();
    void subtitleTextChanged();
    // A short message at the bottom of the window, for 4 seconds.
    void message(const QString &text);
    // After the next frame the focus goes to the play/pause button.
    void focusPlayRequested();
    // The page closed; the model is about to go.
    void closed();

private:
    struct EntryView
    {
        QString title, subtitle, previousToolTip, nextToolTip, nextLabel, guidePlaylistId, guideStreamId;
        bool hasPrevious = false, hasNext = false, live = false, hasGuide = false;
        bool operator==(const EntryView &) const = default;
    };
    struct StateView
    {
        int status = 0;
        bool canPlay = true, canSeek = true;
        bool busy = false, detailsOpen = false, controlsShown = true, healthVisible = false,
             nextVisible = false, pipAvailable = false, pipActive = false;
        QString playToolTip, failureText, failureDetail, detailsLabel, logText;
        bool operator==(const StateView &) const = default;
    };
    struct TimeView
    {
        bool timeline = false, dragging = false;
        QString clockText, nextButtonText;
        double seekMax = 0, seekValue = 0, bufferedValue = 0;
        QVariantList healthRows;
        bool operator==(const TimeView &) const = default;
    };

    void onStatus(PlaybackStatus status);
    void onPosition(std::chrono::milliseconds position);
    bool retry();
    bool retryFallback();
    QCoro::Task<> rescue(PlaybackSource source, quint64 entryGeneration, quint64 rescueGeneration);
    // The source a recovery opens: on demand, from where playback had got to.
    PlaybackSource goingOn(PlaybackSource source) const;
    QCoro::Task<> move(int delta, bool fromEnd = false);
    void openCurrent();
    void showControlsFocused();
    void flash(const QString &text);
    void onHideTimeout();
    // Recomputes what the page shows and tells QML of each group that changed; `all` also
    // recomputes what moves with the position and rebuilds every text.
    void refresh(bool all = false);
    EntryView entryView() const;
    StateView stateView() const;
    TimeView timeView() const;
    void leaveFullScreen();

    PlayerEntry m_entry;
    std::optional<PlayerQueue> m_queue;
    double m_nextLead;
    Deps m_deps;

    std::unique_ptr<PlayerEngine> m_engine;
    PlaybackSource m_current;
    int m_index = 0;
    PlaybackStatus m_status = PlaybackStatus::loading;
    std::chrono::milliseconds m_position{0};
    // Addresses rescued or produced by a rescue, for this entry.
    QSet<QString> m_triedUrls;
    bool m_rescuing = false;
    bool m_fallbackUsed = false;
    bool m_finished = false;
    bool m_nextCancelled = false;
    bool m_switching = false;
    // The move under way is the one the end of the entry started.
    bool m_endMove = false;
    bool m_controlsVisible = true;
    bool m_dragging = false;
    double m_dragValue = 0;
    bool m_healthVisible = false;
    bool m_detailsOpen = false;
    VideoFit m_fit = VideoFit::fit;
    bool m_pipAvailable = false;
    QString m_flashText;
    QString m_subtitleText;
    // Counts the entries the page has played: a rescue or a wait started for one entry is dropped
    // when it completes for another.
    quint64 m_entryGeneration = 0;
    // Counts the rescues: one whose stream played meanwhile is dropped when it completes.
    quint64 m_rescueGeneration = 0;
    bool m_started = false;
    bool m_closed = false;

    QTimer m_hideTimer;
    QTimer m_flashTimer;
    QTimer m_saveTimer;
    QPointer<QWindow> m_window;
    std::optional<QWindow::Visibility> m_windowBefore;
    QList<QMetaObject::Connection> m_listening;
    PlayerSheetModel *m_sheet = nullptr;

    EntryView m_entryView;
    StateView m_stateView;
    TimeView m_timeView;
};
