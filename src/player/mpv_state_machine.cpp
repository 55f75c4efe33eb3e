/*
 * Turns libmpv's events and property reports into one PlaybackStatus and a capped log. Each
 * handler sets a few of a handful of flags, then update ranks them in a fixed order (not open,
 * failed, ended, loading, buffering, playing, else paused) and calls the status listener only when
 * the result changes and close has not been called. Most property reports are ignored until
 * fileStarted, since until then they still describe the previous file. Error text is masked with
 * the passwords passed to opened before it reaches the log or the last error.
 */
#include "player/mpv_state_machine.h"

#include "core/l10n/localized.h"
#include "core/util/ecma_regex.h"
#include "core/util/text.h"
#include "player/masked_text.h"

#include <QRegularExpression>

void MpvStateMachine::setListeners(std::function<void(PlaybackStatus)> onStatus, std::function<void()> onLog)
{
    m_onStatus = std::move(onStatus);
    m_onLog = std::move(onLog);
}

// Resets the per-file flags for a new open; known passwords accumulate across opens, so text from
// any earlier source stays masked. The log listener fires only when an earlier error was cleared,
// and update then reports loading.
void MpvStateMachine::opened(const std::optional<QString> &knownPassword, bool live)
{
    if (knownPassword && !knownPassword->isEmpty() && !m_knownPasswords.contains(*knownPassword))
        m_knownPasswords.append(*knownPassword);
    m_isOpen = true;
    m_isLoading = true;
    m_hasFailed = false;
    m_hasStarted = false;
    m_isCompleted = false;
    m_fileStarted = false;
    m_pausedByUser = false;
    m_live = live;
    m_position.reset();
    m_duration = 0;
    const bool hadError = m_lastError.has_value();
    m_lastError.reset();
    if (hadError && m_onLog)
        m_onLog();
    update();
}

void MpvStateMachine::pausedByUser()
{
    m_pausedByUser = true;
}

void MpvStateMachine::resumedByUser()
{
    m_pausedByUser = false;
    // At the end libmpv may not have paused yet: "pause" then reports no change.
    if (!m_pauseReported && !m_isPlaying && m_fileStarted) {
        m_isPlaying = true;
        update();
    }
}

void MpvStateMachine::seeked()
{
    m_isCompleted = false;
    update();
}

// Ignored before any open, so a refusal cannot turn idle into failed.
void MpvStateMachine::loadRefused(QStringView reason)
{
    if (!m_isOpen)
        return;
    m_hasFailed = true;
    m_isLoading = false;
    m_lastError = masked(reason);
    if (m_onLog)
        m_onLog();
    update();
}

void MpvStateMachine::close()
{
    m_closed = true;
}

void MpvStateMachine::fileStarted()
{
    m_fileStarted = true;
    m_isCompleted = false;
    // The file counts as playing from its start unless the user paused meanwhile; it leaves
    // loading even when the previous file was playing already (a channel switch reports no
    // change of "pause").
    m_isPlaying = !m_pausedByUser;
    m_isBuffering = !m_pausedByUser;
    m_isLoading = false;
    update();
}

void MpvStateMachine::fileFailed(QStringView reason)
{
    // libmpv gave up on the file without an error message that failed it.
    if (!m_fileStarted || m_hasStarted || m_hasFailed)
        return;
    m_hasFailed = true;
    m_isLoading = false;
    m_lastError = masked(reason);
    if (m_onLog)
        m_onLog();
    update();
}

// Keeps libmpv's own pause value for resumedByUser and coreIdleChanged; unpausing ends loading
// only once the new file has started.
void MpvStateMachine::pauseChanged(bool paused)
{
    m_pauseReported = paused;
    m_isPlaying = !paused;
    if (!paused && m_fileStarted)
        m_isLoading = false;
    update();
}

// While libmpv still reports a pause for cache, a restart does not end buffering.
void MpvStateMachine::playbackRestarted()
{
    if (!m_fileStarted || m_cachePauseReported)
        return;
    m_isBuffering = false;
    update();
}

// Acts only on a change: leaving idle ends buffering, while entering idle counts as buffering
// unless libmpv or the user paused playback.
void MpvStateMachine::coreIdleChanged(bool idle)
{
    const bool turned = idle != m_coreIdleReported;
    m_coreIdleReported = idle;
    if (!turned)
        return;
    if (!idle)
        m_isBuffering = false;
    else if (!m_pauseReported && !m_pausedByUser)
        m_isBuffering = true;
    update();
}

void MpvStateMachine::pausedForCacheChanged(bool paused)
{
    const bool turned = paused != m_cachePauseReported;
    m_cachePauseReported = paused;
    if (!turned)
        return;
    m_isBuffering = paused;
    update();
}

void MpvStateMachine::eofReachedChanged(bool reached)
{
    if (!m_fileStarted)
        return;
    m_isCompleted = reached;
    if (reached) {
        m_isPlaying = false;
        m_isBuffering = false;
        if (!m_hasFailed && endsEarly()) {
            // The server went away and libmpv played what it had: a failure, not the end.
            m_hasFailed = true;
            m_isLoading = false;
            m_lastError = localized::tr(u"La emisión se cortó antes del final.");
            if (m_onLog)
                m_onLog();
        }
    }
    update();
}

// False for live sources and when duration or position is unknown. The missing part must exceed
// both limits: e.g. a 3600 s file stopping at 3000 s misses 600 s, and ends early only if 600 is
// above kEarlyEndSeconds and above kEarlyEndShare times 3600.
bool MpvStateMachine::endsEarly() const
{
    if (m_live || !(m_duration > 0) || !m_position)
        return false;
    const double missing = m_duration - *m_position;
    return missing > kEarlyEndSeconds && missing > kEarlyEndShare * m_duration;
}

void MpvStateMachine::durationChanged(double seconds)
{
    if (!m_fileStarted)
        return;
    m_duration = seconds;
    if (seconds > 0)
        m_isLoading = false;
    update();
}

// A position alone does not mean playing; only passing kStartedPositionSeconds counts as a start.
void MpvStateMachine::positionChanged(double seconds)
{
    if (!m_fileStarted)
        return;
    m_position = seconds;
    if (seconds > kStartedPositionSeconds)
        playbackStarted();
}

void MpvStateMachine::videoWidthChanged(qint64 width)
{
    if (m_fileStarted && width > 0)
        playbackStarted();
}

// Acts once per open, since opened resets m_hasStarted; when no failure is standing it only marks
// the start.
void MpvStateMachine::playbackStarted()
{
    if (m_hasStarted)
        return;
    m_hasStarted = true;
    if (!m_hasFailed)
        return;
    // libmpv got the source to play after all, through its own reconnection: the failure is
    // over, and what failed it stays in the log as a warning.
    m_hasFailed = false;
    m_isLoading = false;
    if (m_lastError)
        appendLine(QStringLiteral("[aviso] ") + *m_lastError, kWarningLogLimit);
    m_lastError.reset();
    if (m_onLog)
        m_onLog();
    update();
}

void MpvStateMachine::logMessage(QStringView prefix, QStringView level, QStringView text)
{
    const QString message = text::trimmed(text);
    appendLine(masked(prefix.toString() + QStringLiteral(": ") + message), kLogLimit);
    if (isErrorMessage(prefix, level, message))
        handleError(message);
    if (m_onLog)
        m_onLog();
}

// Only error-level messages from these modules, plus ffmpeg messages beginning with "tcp:", can
// fail an open.
bool MpvStateMachine::isErrorMessage(QStringView prefix, QStringView level, QStringView text)
{
    if (level != u"error")
        return false;
    if (prefix == u"file" || prefix == u"stream" || prefix == u"cplayer" || prefix == u"vd" ||
        prefix == u"ad")
        return true;
    return prefix == u"ffmpeg" && text.startsWith(u"tcp:");
}

// Seek and stream-corruption messages, which do not stop playback and so never fail an open.
bool MpvStateMachine::isBenign(QStringView text)
{
    static const QRegularExpression benign = ecma_regex::compile(
        QStringLiteral(
            "force-seekable|seekable|cannot seek|Seek failed|Packet corrupt|Invalid NAL|non monotonic"),
        true);
    return benign.match(text).hasMatch();
}

// Fails the open only between fileStarted and the first sign of playback; before the file starts,
// after it plays, or for benign text, the error is kept as a warning line instead.
void MpvStateMachine::handleError(const QString &text)
{
    if (text.isEmpty())
        return;
    const QString maskedText = masked(text);
    if (m_fileStarted && !m_hasStarted && !isBenign(text)) {
        m_hasFailed = true;
        m_isLoading = false;
        m_lastError = maskedText;
        update();
        return;
    }
    appendLine(QStringLiteral("[aviso] ") + maskedText, kWarningLogLimit);
}

QString MpvStateMachine::masked(QStringView text) const
{
    return masked_text::addressesMasked(text, m_knownPasswords);
}

// Each append past the limit drops the oldest line, so the log keeps the newest ones.
void MpvStateMachine::appendLine(const QString &line, qsizetype limit)
{
    m_log.append(line);
    if (m_log.size() > limit)
        m_log.removeFirst();
}

void MpvStateMachine::update()
{
    PlaybackStatus next;
    if (!m_isOpen)
        next = PlaybackStatus::idle;
    else if (m_hasFailed)
        next = PlaybackStatus::failed;
    else if (m_isCompleted)
        next = PlaybackStatus::ended;
    else if (m_isLoading)
        next = PlaybackStatus::loading;
    else if (m_isBuffering)
        next = PlaybackStatus::buffering;
    else if (m_isPlaying)
        next = PlaybackStatus::playing;
    else
        next = PlaybackStatus::paused;
    // After close no status is reported any more, however the flags change.
    if (m_closed || next == m_status)
        return;
    m_status = next;
    if (m_onStatus)
        m_onStatus(next);
}
