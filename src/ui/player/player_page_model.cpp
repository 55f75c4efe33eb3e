/*
 * Drives the full-screen player page. start() takes the window full screen, makes the engine
 * through the injected factory and subscribes to it, and close() undoes all of that, handing the
 * engine to a detached disposal. A failing stream goes through one rescue per URL and then the
 * entry's fallback URL once, and the queue moves between entries. Each state change ends in
 * refresh(), which recomputes three cached views and emits only those that differ. Entry and
 * rescue generation counters let late coroutine answers see that they are stale.
 */
#include "ui/player/player_page_model.h"

#include "core/l10n/localized.h"
#include "core/util/detached_task.h"
#include "player/cast_controller.h"
#include "player/floating_player_window.h"
#include "player/playback_failure.h"
#include "player/player_engine.h"
#include "ui/player/display_awake.h"
#include "ui/player/player_readouts.h"
#include "ui/player/player_sheet_model.h"
#include "ui/widgets/focus_navigator.h"

#include <cmath>
#include <limits>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Runs on its own; the page's flag says what it found, when the page is still there.
QCoro::Task<> askPipAvailable(QPointer<QObject> page, std::function<void(bool)> apply)
{
    const bool available = co_await FloatingPlayerWindow::isAvailable();
    // The page may be destroyed while the check runs; the QPointer then turns the callback into
    // nothing.
    if (page)
        apply(available);
}

// The engine is released off the page's life: the page may be gone before libmpv is.
QCoro::Task<> disposeEngine(std::unique_ptr<PlayerEngine> engine)
{
    // The unique_ptr lives in the coroutine frame, so the engine stays alive until dispose
    // completes, even after the page is gone.
    co_await engine->dispose();
    engine.reset();
}

// Keys of remote controls and media keyboards.
bool isPlayPauseKey(int key)
{
    return key == Qt::Key_MediaTogglePlayPause || key == Qt::Key_MediaPlay || key == Qt::Key_MediaPause;
}

// While the controls are hidden: Space is left to press the focused control, the other activation
// keys bring the controls back.
bool isActivateKey(int key)
{
    // Space is left out here even when FocusNavigator counts it as an activation key.
    return key != Qt::Key_Space && FocusNavigator::isActivationKey(key);
}

bool isArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

PlayerPageModel::PlayerPageModel(PlayerPageParams params, Deps deps, QObject *parent)
    : QObject(parent)
    , m_entry(std::move(params.entry))
    , m_queue(std::move(params.queue))
    , m_nextLead(params.nextEpisodeLeadSeconds)
    , m_deps(std::move(deps))
{
    // m_current later holds rescued or fallback sources, while m_entry.source stays the entry's
    // own.
    m_current = m_entry.source;
    if (m_queue)
        m_index = m_queue->index;
    m_sheet = new PlayerSheetModel(this);
    m_sheet->setFit(m_fit);
    connect(m_sheet, &PlayerSheetModel::healthToggled, this, &PlayerPageModel::toggleHealth);
    connect(m_sheet, &PlayerSheetModel::castChosen, this, &PlayerPageModel::showCastMessage);
    connect(m_sheet, &PlayerSheetModel::fitChosen, this, &PlayerPageModel::setFit);

    m_hideTimer.setSingleShot(true);
    // The timer intervals come from the deps, so tests can shorten them.
    m_hideTimer.setInterval(m_deps.timing.hideControls);
    connect(&m_hideTimer, &QTimer::timeout, this, &PlayerPageModel::onHideTimeout);
    m_flashTimer.setSingleShot(true);
    m_flashTimer.setInterval(m_deps.timing.flash);
    connect(&m_flashTimer, &QTimer::timeout, this, [this] {
        if (m_closed)
            return;
        m_flashText.clear();
        Q_EMIT flashTextChanged();
    });
    // This timer repeats, so progress is reported at intervals while the page plays; start()
    // starts it.
    m_saveTimer.setInterval(m_deps.timing.save);
    connect(&m_saveTimer, &QTimer::timeout, this, &PlayerPageModel::save);
    // Passing true re-emits every view, including the time view, which refresh otherwise skips
    // while nothing time-related is visible.
    connect(Localized::shared(), &Localized::languageChanged, this, [this] { refresh(true); });

    // The caches start filled, so the first refresh emits only what really changed.
    m_entryView = entryView();
    m_stateView = stateView();
    m_timeView = timeView();
}

PlayerPageModel::~PlayerPageModel()
{
    close();
}

PlayerEngine *PlayerPageModel::engine() const
{
    return m_engine.get();
}

// Opening ---------------------------------------------------------------------------------------

void PlayerPageModel::start(QWindow *window)
{
    // A second start, or a start after close, does nothing.
    if (m_started || m_closed)
        return;
    m_started = true;

    // The desktop's immersive mode: full screen while the page shows.
    m_window = window;
    if (window) {
        // The visibility from before is kept so leaveFullScreen can bring the window back to it.
        m_windowBefore = window->visibility();
        window->showFullScreen();
        // Every connection in m_listening is cut in close(), so engine and global signals stop
        // reaching a closed page.
        m_listening.append(connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
            // Minimized or hidden counts as background, which pauses playback.
            setInBackground(v == QWindow::Minimized || v == QWindow::Hidden);
        }));
    }

    m_engine = m_deps.makeEngine();
    PlayerEngine *engine = m_engine.get();
    m_sheet->setEngine(engine);
    m_listening.append(connect(engine, &PlayerEngine::statusChanged, this, &PlayerPageModel::onStatus));
    m_listening.append(connect(engine, &PlayerEngine::positionChanged, this, &PlayerPageModel::onPosition));
    // These signals only change what is shown, so a plain refresh is enough.
    for (auto signal : {&PlayerEngine::durationChanged, &PlayerEngine::bufferedChanged,
                        &PlayerEngine::tracksChanged, &PlayerEngine::videoSizeChanged,
                        &PlayerEngine::audioBitrateChanged, &PlayerEngine::logChanged})
        m_listening.append(connect(engine, signal, this, [this] { refresh(); }));
    // Without sound the picture plays on; the user hears why there is nothing to hear.
    m_listening.append(connect(engine, &PlayerEngine::audioOutputFailedChanged, this, [this] {
        if (m_engine && m_engine->audioOutputFailed())
            Q_EMIT message(localized::tr(u"Sin sonido: no se pudo abrir la salida de audio."));
    }));
    m_listening.append(connect(engine, &PlayerEngine::subtitleTextChanged, this, [this] {
        // Only a real change of text is emitted.
        if (!m_engine || m_engine->subtitleText() == m_subtitleText)
            return;
        m_subtitleText = m_engine->subtitleText();
        Q_EMIT subtitleTextChanged();
    }));
    Q_EMIT engineChanged();

    // Periodic saving starts only once an engine exists to report a duration.
    m_saveTimer.start();

    (void)askPipAvailable(this, [this](bool available) {
        if (m_closed || !available)
            return;
        // The answer is also dropped when the page closed while the check ran.
        m_pipAvailable = true;
        refresh();
    });
    (void)detached_task::run(FloatingPlayerWindow::setAuto(true));
    m_listening.append(
        connect(&FloatingPlayerWindow::active(), &ObservableFlag::changed, this, [this] { refresh(); }));
    m_listening.append(
        connect(&CastController::shared(), &CastController::changed, this, [this] { refresh(); }));

    bumpControls();
    // The controls show first; the source then opens without the page waiting for it.
    openCurrent();
}

void PlayerPageModel::openCurrent()
{
    // The open task is not awaited; its outcome arrives as status changes through onStatus.
    if (m_engine)
        (void)detached_task::run(m_engine->open(m_current));
}

// Closing ---------------------------------------------------------------------------------------

void PlayerPageModel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // A page that never started has nothing to undo, but closed still fires, so the launcher
    // deletes it and play() completes.
    if (!m_started) {
        Q_EMIT closed();
        return;
    }
    // The connections are cut before the engine is disposed, so the engine's last signals cannot
    // refresh a closed page.
    for (const QMetaObject::Connection &c : std::as_const(m_listening))
        disconnect(c);
    m_listening.clear();
    (void)detached_task::run(FloatingPlayerWindow::setAuto(false));
    // Saving comes before disposal, while the engine still reports a duration; once the engine is
    // gone, save() does nothing.
    save();
    m_hideTimer.stop();
    m_flashTimer.stop();
    m_saveTimer.stop();
    leaveFullScreen();
    if (m_deps.awake)
        m_deps.awake->setAwake(false);
    // engineChanged tells QML that engine() now returns null.
    if (m_engine) {
        (void)disposeEngine(std::move(m_engine));
        Q_EMIT engineChanged();
    }
    Q_EMIT closed();
}

void PlayerPageModel::leaveFullScreen()
{
    if (!m_window || !m_windowBefore)
        return;
    // A window that was full screen before stays so, a maximized one goes back to maximized, and
    // any other state goes to normal.
    switch (*m_windowBefore) {
    case QWindow::FullScreen:
        break;
    case QWindow::Maximized:
        m_window->showMaximized();
        break;
    default:
        m_window->showNormal();
        break;
    }
    m_windowBefore.reset();
}

// Progress --------------------------------------------------------------------------------------

void PlayerPageModel::save()
{
    if (!m_engine)
        return;
    // A duration of zero, as for a live stream or an unknown length, or a NaN duration fails the
    // next check and reports nothing.
    const double duration = double(m_engine->duration().count()) / 1000.0;
    if (!(duration > 0))
        return;
    const double position = double(m_position.count()) / 1000.0;
    // Example: a position of 0.8 s is not reported, and once the entry has finished nothing is
    // reported until it plays again.
    if (position > 1 && !m_finished && m_entry.onProgress)
        m_entry.onProgress(position, duration);
}

// What the engine reports -----------------------------------------------------------------------

void PlayerPageModel::onStatus(PlaybackStatus status)
{
    if (m_closed)
        return;
    // retry() returns true when a rescue or a fallback is under way; false lets the failed status
    // through.
    if (status == PlaybackStatus::failed && retry()) {
        // A recovery is under way: the page keeps its status and shows its spinner.
        refresh();
        return;
    }
    if (m_finished && (status == PlaybackStatus::playing || status == PlaybackStatus::buffering)) {
        // Playing again after the end (a seek back, or play from the start): a new viewing of this
        // entry, whose progress counts again and whose end is an end again.
        m_finished = false;
    }
    if (status != PlaybackStatus::failed && m_rescuing) {
        // The engine got the failing stream to play by itself: the rescue's answer is not needed.
        m_rescuing = false;
        ++m_rescueGeneration;
    }
    if (status == PlaybackStatus::ended && !m_finished) {
        // The generation is taken before the callbacks, which may start a move to another entry.
        const quint64 generation = m_entryGeneration;
        m_finished = true;
        if (m_entry.onFinished)
            m_entry.onFinished();
        // The next entry plays automatically unless the card was cancelled; passing fromEnd lets a
        // cancel that arrives during preparation still stop it.
        if (hasNext() && !m_nextCancelled)
            (void)move(1, true);
        // The move may already have opened the next entry, whose status is not this one.
        if (generation != m_entryGeneration || m_closed)
            return;
    }
    m_status = status;
    refresh();
}

void PlayerPageModel::onPosition(std::chrono::milliseconds position)
{
    if (m_closed)
        return;
    m_position = position;
    refresh();
}

// Recovery --------------------------------------------------------------------------------------

bool PlayerPageModel::retry()
{
    if (m_rescuing)
        return true; // a failure during a rescue changes nothing
    const QString url = m_current.url.toString();
    // Each URL is rescued at most once; a URL seen again, including one a rescue returned, goes to
    // the fallback instead.
    if (m_triedUrls.contains(url))
        return retryFallback();
    m_triedUrls.insert(url);
    // The new rescue generation makes any earlier rescue stale, and onStatus bumps it again if the
    // engine recovers on its own.
    m_rescuing = true;
    (void)rescue(m_current, m_entryGeneration, ++m_rescueGeneration);
    return true;
}

bool PlayerPageModel::retryFallback()
{
    const PlaybackSource &source = m_entry.source;
    // The fallback is used at most once per entry; move() clears m_fallbackUsed.
    if (!source.fallbackUrl || m_fallbackUsed)
        return false;
    m_fallbackUsed = true;
    // The fallback is built from the entry's own source, so it also replaces a rescued URL.
    m_current = goingOn(source.withUrl(*source.fallbackUrl));
    openCurrent();
    return true;
}

// Example: a film that breaks off at 95 s reopens at 95 s, while a live stream, or one stopped
// within its first second, opens as given.
PlaybackSource PlayerPageModel::goingOn(PlaybackSource source) const
{
    // A stream that broke off after it had played: the film goes on where it stopped, and the
    // progress saved from the new positions does not go back to where it began.
    if (!source.isLive && m_position > 1s)
        source.start = m_position;
    return source;
}

QCoro::Task<> PlayerPageModel::rescue(PlaybackSource source, quint64 entryGeneration,
                                      quint64 rescueGeneration)
{
    QPointer<PlayerPageModel> self(this);
    std::optional<PlaybackSource> rescued;
    if (m_deps.rescue) {
        try {
            // Any exception counts as no rescue, which leads to the fallback.
            rescued = co_await m_deps.rescue(std::move(source));
        } catch (...) {
            rescued.reset();
        }
    }
    // The page is gone, or the user moved to another entry meanwhile: the answer is for an entry
    // that no longer plays. Or the stream played meanwhile: it needs no answer.
    if (!self || m_closed || entryGeneration != m_entryGeneration || rescueGeneration != m_rescueGeneration)
        co_return;
    m_rescuing = false;
    if (rescued) {
        // The rescued URL is marked as tried, so if it fails as well, retry goes to the fallback
        // rather than rescuing again.
        m_triedUrls.insert(rescued->url.toString());
        m_current = goingOn(std::move(*rescued));
        openCurrent();
    } else if (!retryFallback()) {
        // Only when nothing is left to try does failed become the status; until then busy keeps
        // the spinner up.
        m_status = PlaybackStatus::failed;
    }
    refresh();
}

// Queue moves -----------------------------------------------------------------------------------

void PlayerPageModel::go(int delta)
{
    (void)move(delta);
}

QCoro::Task<> PlayerPageModel::move(int delta, bool fromEnd)
{
    // Only one move runs at a time; m_switching turns further presses into nothing while an entry
    // is being prepared.
    if (!m_queue || m_switching || m_closed || !m_started)
        co_return;
    // Example: at index 2 of a queue of 3, a delta of 1 gives 3, which is out of range, so nothing
    // happens.
    const int target = m_index + delta;
    if (target < 0 || target >= m_queue->count)
        co_return;
    // The progress of the entry being left is saved before it is replaced.
    save();
    m_switching = true;
    m_endMove = fromEnd;
    refresh();

    QPointer<PlayerPageModel> self(this);
    // If another entry begins while this one is prepared, the generation differs and this move
    // drops its answer.
    const quint64 generation = m_entryGeneration;
    std::optional<PlayerEntry> next;
    try {
        if (m_queue->entryAt)
            next = co_await m_queue->entryAt(target);
    } catch (...) {
        // A position whose job cannot be built is one that cannot be prepared.
        next.reset();
    }
    if (!self || m_closed || generation != m_entryGeneration)
        co_return;
    // The flag is cleared here, whatever the outcome, so it cannot carry over to a later move.
    const bool endMove = std::exchange(m_endMove, false);
    if (endMove && m_nextCancelled) {
        // Cancelled while the next entry was being prepared: the end stays where it is.
        m_switching = false;
        refresh();
        co_return;
    }
    if (!next) {
        m_switching = false;
        refresh();
        Q_EMIT message(localized::tr(u"No se pudo preparar la reproducción."));
        co_return;
    }

    m_entry = std::move(*next);
    m_current = m_entry.source;
    m_index = target;
    // All per-entry state starts fresh, including cancelling the card and using the fallback.
    m_finished = m_nextCancelled = m_fallbackUsed = m_switching = false;
    // A rescue still running belongs to the entry just left.
    m_rescuing = false;
    m_triedUrls.clear();
    m_position = 0ms;
    m_status = PlaybackStatus::loading;
    // Bumping the generation makes pending rescues and moves for the previous entry stale.
    ++m_entryGeneration;
    refresh();
    PlayerEngine *engine = m_engine.get();
    co_await engine->open(m_current);
    if (!self || m_closed)
        co_return;
    // The controls show again so the new entry's title is seen.
    bumpControls();
}

// Controls --------------------------------------------------------------------------------------

void PlayerPageModel::togglePlay()
{
    if (!m_engine || m_closed || !canPlay())
        return;
    if (playing())
        m_engine->pause();
    else
        m_engine->play();
    bumpControls();
}

void PlayerPageModel::seekBy(int seconds)
{
    if (!m_engine || m_closed || !canSeek())
        return;
    m_engine->seek(m_position + std::chrono::seconds(seconds));
}

void PlayerPageModel::cancelNext()
{
    // A press that reaches the page after the card went with its entry is not carried over to
    // the next one.
    if (!(m_switching && m_endMove) && !nextVisible())
        return;
    // Example: the card shows 40 s before the end and the user cancels; the move that playback
    // ending would start is then skipped.
    m_nextCancelled = true;
    refresh();
}

void PlayerPageModel::tapPage()
{
    if (m_controlsVisible) {
        m_controlsVisible = false;
        refresh();
    } else {
        bumpControls();
    }
}

void PlayerPageModel::bumpControls()
{
    if (m_closed)
        return;
    // Stopping and restarting gives the hide countdown its full length again.
    m_hideTimer.stop();
    m_controlsVisible = true;
    m_hideTimer.start();
    refresh();
}

void PlayerPageModel::onHideTimeout()
{
    // The controls stay while paused, loading, failed or dragging, and because the timer is not
    // restarted, they stay until the next bump.
    if (m_closed || m_status != PlaybackStatus::playing || m_dragging)
        return;
    m_controlsVisible = false;
    refresh();
}

void PlayerPageModel::showControlsFocused()
{
    bumpControls();
    Q_EMIT focusPlayRequested();
}

void PlayerPageModel::dragStart(double valueMs)
{
    // While dragging, the time view shows the drag value instead of the playback position.
    m_dragging = true;
    m_dragValue = valueMs;
    refresh();
}

void PlayerPageModel::dragMove(double valueMs)
{
    // Each drag step restarts the hide countdown.
    bumpControls();
    m_dragValue = valueMs;
    refresh();
}

void PlayerPageModel::dragEnd()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // The seek happens only on release, to the drag value rounded to whole milliseconds.
    if (m_engine && canSeek())
        m_engine->seek(std::chrono::milliseconds(std::llround(m_dragValue)));
    bumpControls();
}

void PlayerPageModel::toggleDetails()
{
    m_detailsOpen = !m_detailsOpen;
    refresh();
}

void PlayerPageModel::toggleHealth()
{
    m_healthVisible = !m_healthVisible;
    m_sheet->setHealthVisible(m_healthVisible);
    refresh();
}

void PlayerPageModel::showCastMessage()
{
    Q_EMIT message(localized::tr(u"Este aparato no puede transmitir a la TV (hace falta Google Cast)."));
}

void PlayerPageModel::enterPip()
{
    if (m_pipAvailable)
        (void)detached_task::run([]() -> QCoro::Task<> { co_await FloatingPlayerWindow::enter(); }());
}

void PlayerPageModel::settingsOpened()
{
    // Stopping the hide timer keeps the controls up while the settings sheet is open.
    m_hideTimer.stop();
    m_sheet->reset();
}

void PlayerPageModel::settingsClosed()
{
    if (!m_closed)
        bumpControls();
}

void PlayerPageModel::setFit(VideoFit fit)
{
    m_fit = fit;
    m_sheet->setFit(fit);
    if (m_engine)
        m_engine->setFit(fit);
    refresh();
}

// Nothing calls play when the window returns, so playback stays paused.
void PlayerPageModel::setInBackground(bool background)
{
    // Playback pauses when the window goes away and stays paused when it comes back.
    if (background && m_engine && !m_closed)
        m_engine->pause();
}

void PlayerPageModel::flash(const QString &text)
{
    // Restarting the timer gives each new flash its full time.
    m_flashTimer.stop();
    m_flashText = text;
    Q_EMIT flashTextChanged();
    m_flashTimer.start();
}

// Keys ------------------------------------------------------------------------------------------

bool PlayerPageModel::handleKey(int key)
{
    if (m_closed)
        return false;
    // The order sets priority: media keys always act, seek keys act when seeking is possible, and
    // only after that do shown controls take the remaining keys.
    if (isPlayPauseKey(key)) {
        togglePlay();
        return true;
    }
    if (key == Qt::Key_AudioForward && canSeek()) {
        seekBy(30);
        flash(QStringLiteral("+30 s"));
        return true;
    }
    if (key == Qt::Key_AudioRewind && canSeek()) {
        seekBy(-10);
        flash(QStringLiteral("\u221210 s"));
        return true;
    }
    if (controlsShown()) {
        // Arrows move the focus between the controls, Enter presses the focused one.
        bumpControls();
        return false;
    }
    if (isActivateKey(key)) {
        showControlsFocused();
        return true;
    }
    // With the controls hidden, Left and Right seek by 10 s on anything that is not live.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && !live()) {
        const bool back = key == Qt::Key_Left;
        seekBy(back ? -10 : 10);
        flash(back ? QStringLiteral("\u221210 s") : QStringLiteral("+10 s"));
        return true;
    }
    const bool up = key == Qt::Key_Up || key == Qt::Key_ChannelUp;
    const bool down = key == Qt::Key_Down || key == Qt::Key_ChannelDown;
    if (live() && m_queue && (up || down)) {
        // Example: at index 0, Up gives -1, which is out of range; the key is still consumed, with
        // no flash and no move.
        const int target = m_index + (up ? -1 : 1);
        if (target >= 0 && target < m_queue->count) {
            if (m_queue->labelAt)
                flash(m_queue->labelAt(target));
            // The label flashes at once, since preparing the move runs asynchronously.
            go(up ? -1 : 1);
        }
        return true;
    }
    // The remaining arrows, such as Up and Down on a film, bring back the controls with focus on
    // play.
    if (isArrowKey(key)) {
        showControlsFocused();
        return true;
    }
    return false;
}

// What the page shows ---------------------------------------------------------------------------

bool PlayerPageModel::busy() const
{
    // Rescuing and switching count as busy, so the spinner shows while the status is still failed
    // or belongs to the entry being left.
    return m_status == PlaybackStatus::loading || m_status == PlaybackStatus::buffering || m_rescuing ||
           m_switching;
}

bool PlayerPageModel::pipActive() const
{
    return FloatingPlayerWindow::active().value();
}

double PlayerPageModel::remaining() const
{
    // Infinity stands for no known duration, which makes the range check in nextVisible fail.
    if (!m_engine || m_engine->duration() <= 0ms)
        return std::numeric_limits<double>::infinity();
    // Example: a duration of 600000 ms at position 570000 ms gives 30.0 s.
    return double((m_engine->duration() - m_position).count()) / 1000.0;
}

bool PlayerPageModel::nextVisible() const
{
    if (!hasNext() || m_nextCancelled || live() || !m_engine || m_engine->duration() <= 0ms)
        return false;
    const double left = remaining();
    // Example: with a lead of 60 s, 30 s left shows the card, while 0 s left hides it.
    return left > 0 && left <= m_nextLead;
}

PlayerPageModel::EntryView PlayerPageModel::entryView() const
{
    EntryView v;
    v.title = m_entry.title;
    v.subtitle = m_entry.subtitle.value_or(QString());
    v.hasPrevious = hasPrevious();
    v.hasNext = hasNext();
    v.live = live();
    v.hasGuide = hasGuide();
    v.guidePlaylistId = guidePlaylistId();
    v.guideStreamId = guideStreamId();
    auto label = [this](int position) {
        // Without labelAt the label is empty and the tooltip keeps only its prefix.
        return m_queue && m_queue->labelAt ? m_queue->labelAt(position) : QString();
    };
    if (hasPrevious())
        v.previousToolTip = localized::tr(u"Anterior") + QStringLiteral(": ") + label(m_index - 1);
    if (hasNext()) {
        v.nextLabel = label(m_index + 1);
        v.nextToolTip = localized::tr(u"Siguiente") + QStringLiteral(": ") + v.nextLabel;
    }
    return v;
}

PlayerPageModel::StateView PlayerPageModel::stateView() const
{
    StateView v;
    v.status = int(m_status);
    v.canPlay = canPlay();
    v.canSeek = canSeek();
    v.busy = busy();
    v.detailsOpen = m_detailsOpen;
    v.controlsShown = controlsShown();
    v.healthVisible = m_healthVisible;
    v.nextVisible = nextVisible();
    v.pipAvailable = m_pipAvailable;
    v.pipActive = pipActive();
    v.playToolTip = playing() ? localized::tr(u"Pausa") : localized::tr(u"Reproducir");
    v.detailsLabel = m_detailsOpen ? localized::tr(u"Ocultar detalles") : localized::tr(u"Ver detalles");
    if (failed()) {
        // The failure text is built from the engine's last error and its log, and the full log is
        // shown only while the details are open.
        const std::optional<QString> error = m_engine ? m_engine->lastError() : std::nullopt;
        v.failureText = localized::tr(u"No se pudo reproducir") + u'\n' +
                        playback_failure::reason(error, m_engine ? m_engine->log() : QStringList());
        v.failureDetail = error.value_or(QString());
        if (m_detailsOpen && m_engine)
            v.logText = m_engine->log().join(u'\n');
    }
    return v;
}

PlayerPageModel::TimeView PlayerPageModel::timeView() const
{
    TimeView v;
    v.dragging = m_dragging;
    if (!m_engine)
        return v;
    const std::chrono::milliseconds duration = m_engine->duration();
    v.timeline = !live() && duration > 0ms;
    if (v.timeline) {
        // While dragging, the clock shows the drag target rather than the playback position.
        const auto shown = m_dragging ? std::chrono::milliseconds(std::llround(m_dragValue)) : m_position;
        v.clockText = player_readouts::clock(shown) + QStringLiteral(" / ") + player_readouts::clock(duration);
        v.seekMax = double(duration.count());
        // The bars are clamped into 0 to the duration so they stay inside the seek range.
        v.seekValue = m_dragging ? m_dragValue : std::clamp(double(m_position.count()), 0.0, v.seekMax);
        v.bufferedValue = std::clamp(double(m_engine->buffered().count()), 0.0, v.seekMax);
    }
    // The countdown rounds up: 29.2 s left reads as 30 s.
    if (nextVisible())
        v.nextButtonText = localized::tr(u"Ver ahora") + QStringLiteral(" · ") +
                           QString::number(qint64(std::ceil(remaining()))) + QStringLiteral(" s");
    if (m_healthVisible) {
        for (const player_readouts::HealthRow &row : player_readouts::healthRows(*m_engine, m_status, m_position))
            v.healthRows.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}});
    }
    return v;
}

// The awake hook follows every refresh, so the display stays awake only while the page is open and
// playing.
void PlayerPageModel::refresh(bool all)
{
    if (m_deps.awake)
        m_deps.awake->setAwake(!m_closed && m_status == PlaybackStatus::playing);

    EntryView entry = entryView();
    // Each view is compared with the cached one, and only a view that changed is stored and
    // emitted.
    const bool entryMoved = !(entry == m_entryView);
    if (entryMoved || all) {
        m_entryView = std::move(entry);
        Q_EMIT entryChanged();
    }
    StateView state = stateView();
    const bool stateMoved = !(state == m_stateView);
    if (stateMoved || all) {
        m_stateView = std::move(state);
        Q_EMIT stateChanged();
    }
    // The clock, the seek bar, the overlay's numbers and the card's countdown move only while shown.
    if (!all && !controlsShown() && !m_healthVisible && !nextVisible())
        return;
    TimeView time = timeView();
    if (all || !(time == m_timeView)) {
        m_timeView = std::move(time);
        Q_EMIT timeChanged();
    }
}
