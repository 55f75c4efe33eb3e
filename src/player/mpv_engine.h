#pragma once

#include "player/mpv_state_machine.h"
#include "player/mpv_video_surface.h"
#include "player/player_engine.h"
#include "player/player_mapping.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class MpvHandle;
struct mpv_event;

// The player engine over libmpv. Everything runs on the main event loop: libmpv's wakeup callback
// only posts a call that drains its events there.
class MpvEngine final : public PlayerEngine
{
    Q_OBJECT
public:
    struct Options
    {
        // Video through the render API into the page's video view. Without it (tests, probes)
        // libmpv decodes the picture and discards it.
        bool videoOutput = true;
        // Without it audio is decoded and discarded.
        bool audioOutput = true;
        // libmpv's audio device ("alsa/<name>" and the like); empty: the system's own choice.
        QString audioDevice;
        // Where libmpv keeps its disk cache; empty: the program's cache folder.
        QString cacheDir;
        // libmpv's network time-out for every open.
        int networkTimeoutSeconds = 20;
    };

    explicit MpvEngine(QObject *parent = nullptr);
    explicit MpvEngine(const Options &options, QObject *parent = nullptr);
    ~MpvEngine() override;

    QCoro::Task<> open(PlaybackSource source) override;
    void play() override;
    void pause() override;
    void seek(std::chrono::milliseconds position) override;
    void setFit(VideoFit fit) override;
    void selectAudio(const MediaTrack &track) override;
    void selectSubtitle(const std::optional<MediaTrack> &track) override;
    void selectQuality(const std::optional<QString> &id) override;
    QCoro::Task<> dispose() override;
    VideoSurface *controller() const override;

    // A libmpv property as text; none when libmpv has no such value (diagnostics and tests).
    std::optional<QString> propertyText(const char *name) const;

private:
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(const mpv_event &event);
    void updateTracks();
    bool setProperty(const char *name, const QString &value);
    bool command(std::initializer_list<QByteArray> arguments);
    const MpvTrack *findTrack(QStringView type, const QString &id) const;
    void detach();

    Options m_options;
    std::shared_ptr<MpvHandle> m_handle;
    QPointer<MpvVideoSurface> m_surface;
    MpvStateMachine m_machine;
    QString m_defaultUserAgent;
    // A wakeup is already queued on the main loop.
    std::atomic_bool m_wakeupPending = false;
    // The playlist entry of the last open; libmpv's reports of other entries describe the
    // previous file.
    qint64 m_entryId = -1;
    // Counts opens, so that an open waiting for the render context knows it was overtaken.
    quint64 m_openGeneration = 0;
    bool m_disposed = false;

    QList<MpvTrack> m_tracks;
    QString m_selectedVideoId = QStringLiteral("auto");
    QString m_selectedAudioId = QStringLiteral("auto");
    QString m_selectedSubtitleId = QStringLiteral("auto");
};
