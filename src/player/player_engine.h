#pragma once

#include "core/models/playback_source.h"
#include "player/media_track.h"
#include "player/player_enums.h"
#include "player/quality_option.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class VideoSurface;

// The player engine as the player page and the other users see it. The base class keeps the
// observable state and emits each change once; an engine sets it through the protected setters.
//
// Calling order: create, connect to the signals, open, then any number of open, play, pause,
// seek, setFit and selections, and dispose last.
class PlayerEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PlayerEngine() override;

    // Replaces whatever was playing; the status becomes loading at once. Completes when the media
    // is handed to the engine; failures to play arrive through the status and lastError().
    virtual QCoro::Task<> open(PlaybackSource source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // An absolute position from the start.
    virtual void seek(std::chrono::milliseconds position) = 0;
    virtual void setFit(VideoFit fit) = 0;
    // Matched by id; an id the engine does not list changes nothing.
    virtual void selectAudio(const MediaTrack &track) = 0;
    // None switches subtitles off.
    virtual void selectSubtitle(const std::optional<MediaTrack> &track) = 0;
    // None returns to the automatic choice.
    virtual void selectQuality(const std::optional<QString> &id) = 0;
    // Ends observation and releases the engine; the instance is not used again.
    virtual QCoro::Task<> dispose() = 0;

    // What the page's video view draws.
    virtual VideoSurface *controller() const = 0;

    PlaybackStatus status() const { return m_status; }
    std::chrono::milliseconds position() const { return m_position; }
    // Zero until the engine reports one.
    std::chrono::milliseconds duration() const { return m_duration; }
    // Media time up to which data is cached ahead of the decoder.
    std::chrono::milliseconds buffered() const { return m_buffered; }
    // Empty when there are fewer than two.
    const QList<QualityOption> &qualities() const { return m_qualities; }
    // Absent while the choice is automatic.
    const std::optional<QString> &chosenQuality() const { return m_chosenQuality; }
    const QList<MediaTrack> &audioTracks() const { return m_audioTracks; }
    const QList<MediaTrack> &subtitleTracks() const { return m_subtitleTracks; }
    // "auto" until the user picks one.
    const QString &currentAudioId() const { return m_currentAudioId; }
    // "auto" until the user picks one, "no" when subtitles are off.
    const QString &currentSubtitleId() const { return m_currentSubtitleId; }
    // Size of the decoded picture; absent until known.
    std::optional<qint64> videoWidth() const { return m_videoWidth; }
    std::optional<qint64> videoHeight() const { return m_videoHeight; }
    // Bits per second; 0 when unknown.
    double audioBitrate() const { return m_audioBitrate; }
    VideoFit fit() const { return m_fit; }
    // The subtitle line to show now (libmpv draws none); empty between lines.
    const QString &subtitleText() const { return m_subtitleText; }
    // No audio output could be opened: the media plays on without sound.
    bool audioOutputFailed() const { return m_audioOutputFailed; }
    // Recent engine messages and warnings for the failure panel, oldest first, addresses masked.
    const QStringList &log() const { return m_log; }
    // The error that failed the current source, address masked.
    const std::optional<QString> &lastError() const { return m_lastError; }

Q_SIGNALS:
    // Each change of the coarse state, never the same value twice in a row.
    void statusChanged(PlaybackStatus status);
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged();
    void bufferedChanged();
    // Qualities, the chosen quality, the track lists or the current track ids.
    void tracksChanged();
    void videoSizeChanged();
    void audioBitrateChanged();
    void fitChanged();
    void subtitleTextChanged();
    void audioOutputFailedChanged();
    // The log or the last error.
    void logChanged();

protected:
    void setStatus(PlaybackStatus status);
    void setPosition(std::chrono::milliseconds position);
    void setDuration(std::chrono::milliseconds duration);
    void setBuffered(std::chrono::milliseconds buffered);
    void setTracks(QList<QualityOption> qualities, std::optional<QString> chosenQuality,
                   QList<MediaTrack> audioTracks, QList<MediaTrack> subtitleTracks, QString currentAudioId,
                   QString currentSubtitleId);
    void setVideoSize(std::optional<qint64> width, std::optional<qint64> height);
    void setAudioBitrate(double bitsPerSecond);
    void setFitValue(VideoFit fit);
    void setSubtitleText(QString text);
    void setAudioOutputFailed(bool failed);
    void setLog(QStringList log, std::optional<QString> lastError);

private:
    PlaybackStatus m_status = PlaybackStatus::idle;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    std::chrono::milliseconds m_buffered{0};
    QList<QualityOption> m_qualities;
    std::optional<QString> m_chosenQuality;
    QList<MediaTrack> m_audioTracks;
    QList<MediaTrack> m_subtitleTracks;
    QString m_currentAudioId = QStringLiteral("auto");
    QString m_currentSubtitleId = QStringLiteral("auto");
    std::optional<qint64> m_videoWidth;
    std::optional<qint64> m_videoHeight;
    double m_audioBitrate = 0;
    VideoFit m_fit = VideoFit::fit;
    QString m_subtitleText;
    bool m_audioOutputFailed = false;
    QStringList m_log;
    std::optional<QString> m_lastError;
};
