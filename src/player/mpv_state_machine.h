#pragma once

#include "player/player_enums.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// The engine's decisions, kept apart from libmpv so that tests drive them with made-up event
// sequences: which coarse status libmpv's observations add up to, which error messages fail a
// source and which are only warnings, and the short log the failure panel shows.
//
// Observations that arrive after an open but before the new file has started still describe the
// previous file (its last positions, its end, its decoder errors); they neither start nor end
// nor fail the new source.
//
// An error before playback started fails the source, but libmpv may still get it to play (it
// reconnects by itself): once it really plays, the failure is over.
class MpvStateMachine
{
public:
    // A log line removes the oldest line once the log is over the first limit, a warning once it
    // is over the second, so warnings can grow the log further than plain lines.
    static constexpr qsizetype kLogLimit = 40;
    static constexpr qsizetype kWarningLogLimit = 200;
    // Playback counts as started once the position passes this.
    static constexpr double kStartedPositionSeconds = 0.3;
    // libmpv reaches the end of whatever it could read: an on-demand source that ends more than
    // this many seconds and this share of its duration before its known duration broke off.
    static constexpr double kEarlyEndSeconds = 10;
    static constexpr double kEarlyEndShare = 0.05;

    // `onStatus` hears every change of the status, `onLog` every change of the log or the last error.
    void setListeners(std::function<void(PlaybackStatus)> onStatus, std::function<void()> onLog);

    // What the engine does. The password of the source's playlist, when it has one, is masked in
    // every address the log and the errors quote, from now on for the rest of the engine's life.
    // A live source has no end of its own: wherever it ends, it ended.
    void opened(const std::optional<QString> &knownPassword = std::nullopt, bool live = false);
    void pausedByUser();
    void resumedByUser();
    void seeked();
    // libmpv refused to load the source at all.
    void loadRefused(QStringView reason);
    // No status is reported after this.
    void close();

    // What libmpv reports, in the order it arrives. The engine reports the start and the failed
    // end of the file it loaded last only.
    void fileStarted();
    void fileFailed(QStringView reason);
    // The file of the last open, or a seek, has its first frame and plays (libmpv's restart of
    // playback). A queued event, so it arrives even when libmpv's "core-idle" went from "no"
    // through "yes" back to "no" between two reports.
    void playbackRestarted();
    void pauseChanged(bool paused);
    void coreIdleChanged(bool idle);
    void pausedForCacheChanged(bool paused);
    void eofReachedChanged(bool reached);
    void durationChanged(double seconds);
    void positionChanged(double seconds);
    void videoWidthChanged(qint64 width);
    void logMessage(QStringView prefix, QStringView level, QStringView text);

    PlaybackStatus status() const { return m_status; }
    bool hasStarted() const { return m_hasStarted; }
    bool isCompleted() const { return m_isCompleted; }
    // Oldest first, addresses masked.
    const QStringList &log() const { return m_log; }
    // The error that failed the current source, addresses masked.
    const std::optional<QString> &lastError() const { return m_lastError; }

    // True for the messages that may fail a source: level "error" from the file, stream, player
    // and decoder modules, and FFmpeg's TCP errors.
    static bool isErrorMessage(QStringView prefix, QStringView level, QStringView text);
    // Errors that never fail a source.
    static bool isBenign(QStringView text);

private:
    void handleError(const QString &text);
    // The position or the picture shows that the file really plays; a failure before that is over.
    void playbackStarted();
    bool endsEarly() const;
    QString masked(QStringView text) const;
    void appendLine(const QString &line, qsizetype limit);
    void update();

    std::function<void(PlaybackStatus)> m_onStatus;
    std::function<void()> m_onLog;

    bool m_isOpen = false;
    bool m_isLoading = false;
    bool m_isPlaying = false;
    bool m_isBuffering = false;
    bool m_isCompleted = false;
    bool m_hasFailed = false;
    bool m_hasStarted = false;
    // The file of the last open has started (libmpv's start of file).
    bool m_fileStarted = false;
    // libmpv's "pause", "core-idle" and "paused-for-cache" as last reported, and whether the user
    // asked for a pause. A value that libmpv reports for the first time is no change.
    bool m_pauseReported = true;
    bool m_coreIdleReported = true;
    bool m_cachePauseReported = false;
    bool m_pausedByUser = false;
    bool m_closed = false;
    bool m_live = false;
    // The last position and duration libmpv reported for the file of the last open.
    std::optional<double> m_position;
    double m_duration = 0;

    PlaybackStatus m_status = PlaybackStatus::idle;
    std::optional<QString> m_lastError;
    QStringList m_log;
    QStringList m_knownPasswords;
};
