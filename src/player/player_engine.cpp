/*
 * Stores the engine state that others observe, behind setters that compare with the stored value
 * first. Each setter emits its matching signal only on a real change, so listeners never see a
 * repeated value.
 */
#include "player/player_engine.h"

PlayerEngine::~PlayerEngine() = default;

void PlayerEngine::setStatus(PlaybackStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

void PlayerEngine::setPosition(std::chrono::milliseconds position)
{
    // positionChanged carries the new position, unlike durationChanged, whose listeners read
    // duration() again.
    if (position == m_position)
        return;
    m_position = position;
    Q_EMIT positionChanged(position);
}

void PlayerEngine::setDuration(std::chrono::milliseconds duration)
{
    if (duration == m_duration)
        return;
    m_duration = duration;
    Q_EMIT durationChanged();
}

void PlayerEngine::setBuffered(std::chrono::milliseconds buffered)
{
    if (buffered == m_buffered)
        return;
    m_buffered = buffered;
    Q_EMIT bufferedChanged();
}

void PlayerEngine::setTracks(QList<QualityOption> qualities, std::optional<QString> chosenQuality,
                              QList<MediaTrack> audioTracks, QList<MediaTrack> subtitleTracks,
                              QString currentAudioId, QString currentSubtitleId)
{
    // All six values are compared before any is moved from. A change in any of them emits one
    // tracksChanged, and an identical call emits nothing.
    if (qualities == m_qualities && chosenQuality == m_chosenQuality && audioTracks == m_audioTracks &&
        subtitleTracks == m_subtitleTracks && currentAudioId == m_currentAudioId &&
        currentSubtitleId == m_currentSubtitleId)
        return;
    m_qualities = std::move(qualities);
    m_chosenQuality = std::move(chosenQuality);
    m_audioTracks = std::move(audioTracks);
    m_subtitleTracks = std::move(subtitleTracks);
    m_currentAudioId = std::move(currentAudioId);
    m_currentSubtitleId = std::move(currentSubtitleId);
    Q_EMIT tracksChanged();
}

void PlayerEngine::setVideoSize(std::optional<qint64> width, std::optional<qint64> height)
{
    // A change on either side, including becoming known or unknown, replaces both and emits one
    // videoSizeChanged.
    if (width == m_videoWidth && height == m_videoHeight)
        return;
    m_videoWidth = width;
    m_videoHeight = height;
    Q_EMIT videoSizeChanged();
}

void PlayerEngine::setAudioBitrate(double bitsPerSecond)
{
    // Doubles are compared exactly, so any differing value emits, however small the difference.
    if (bitsPerSecond == m_audioBitrate)
        return;
    m_audioBitrate = bitsPerSecond;
    Q_EMIT audioBitrateChanged();
}

void PlayerEngine::setFitValue(VideoFit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    Q_EMIT fitChanged();
}

void PlayerEngine::setSubtitleText(QString text)
{
    if (text == m_subtitleText)
        return;
    m_subtitleText = std::move(text);
    Q_EMIT subtitleTextChanged();
}

void PlayerEngine::setAudioOutputFailed(bool failed)
{
    if (failed == m_audioOutputFailed)
        return;
    m_audioOutputFailed = failed;
    Q_EMIT audioOutputFailedChanged();
}

void PlayerEngine::setLog(QStringList log, std::optional<QString> lastError)
{
    // The log and the last error travel together: a change in either replaces both and emits one
    // logChanged.
    if (log == m_log && lastError == m_lastError)
        return;
    m_log = std::move(log);
    m_lastError = std::move(lastError);
    Q_EMIT logChanged();
}
