#pragma once

// A player engine and a stream rescue that do what the test says: the engine records every call
// and reports the statuses, positions and tracks it is given; the rescue answers each probe when
// the test answers it (or at once, from a list of prepared answers).

#include "player/player_engine.h"
#include "ui/player/player_entry.h"

#include "support/run_task.h"

#include <QCoroSignal>
#include <QList>
#include <QObject>

#include <deque>
#include <map>
#include <stdexcept>
#include <memory>
#include <optional>

namespace scripted {

class ScriptedPlayer final : public PlayerEngine
{
public:
    QList<PlaybackSource> opened;
    int plays = 0;
    int pauses = 0;
    QList<std::chrono::milliseconds> seeks;
    QList<VideoFit> fits;
    QList<std::optional<QString>> qualityChoices;
    QList<QString> audioChoices;
    QList<std::optional<QString>> subtitleChoices;
    bool disposed = false;
    // Every address opened, kept by the test beyond the engine's life.
    std::shared_ptr<QStringList> openLog;

    QCoro::Task<> open(PlaybackSource source) override
    {
        opened.append(source);
        if (openLog)
            openLog->append(source.url.toString());
        setStatus(PlaybackStatus::loading);
        co_return;
    }
    void play() override { ++plays; }
    void pause() override { ++pauses; }
    void seek(std::chrono::milliseconds position) override { seeks.append(position); }
    void setFit(VideoFit fit) override
    {
        fits.append(fit);
        setFitValue(fit);
    }
    void selectAudio(const MediaTrack &track) override { audioChoices.append(track.id); }
    void selectSubtitle(const std::optional<MediaTrack> &track) override
    {
        subtitleChoices.append(track ? std::optional<QString>(track->id) : std::nullopt);
    }
    void selectQuality(const std::optional<QString> &id) override { qualityChoices.append(id); }
    QCoro::Task<> dispose() override
    {
        disposed = true;
        co_return;
    }
    VideoSurface *controller() const override { return nullptr; }

    // The script.
    using PlayerEngine::setAudioBitrate;
    using PlayerEngine::setAudioOutputFailed;
    using PlayerEngine::setBuffered;
    using PlayerEngine::setDuration;
    using PlayerEngine::setLog;
    using PlayerEngine::setPosition;
    using PlayerEngine::setStatus;
    using PlayerEngine::setTracks;
    using PlayerEngine::setVideoSize;

    void fail(const QString &error)
    {
        setLog({QStringLiteral("[ffmpeg] opening"), error}, error);
        setStatus(PlaybackStatus::failed);
    }
    QString lastUrl() const { return opened.isEmpty() ? QString() : opened.last().url.toString(); }
};

// Something a scripted call waits for until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool isOpen = false;
    // Lets the waiting coroutine go on before it returns (a signal resumes it from the event loop).
    void open()
    {
        isOpen = true;
        Q_EMIT opened();
        test_support::spinFor(std::chrono::milliseconds(10));
    }
    QCoro::Task<> wait()
    {
        if (!isOpen)
            co_await qCoro(this, &Gate::opened);
    }

Q_SIGNALS:
    void opened();
};

// One probe of the rescue and its answer.
struct RescueCall
{
    PlaybackSource source;
    std::optional<PlaybackSource> result;
    Gate gate;

    void answer(std::optional<PlaybackSource> r)
    {
        result = std::move(r);
        gate.open();
    }
};

class ScriptedRescue
{
public:
    // Answers given at once, in order; once they are used up, each probe waits for the test.
    std::deque<std::optional<PlaybackSource>> prepared;
    QList<std::shared_ptr<RescueCall>> calls;

    std::function<QCoro::Task<std::optional<PlaybackSource>>(PlaybackSource)> function()
    {
        return [this](PlaybackSource source) { return run(std::move(source)); };
    }
    QStringList probedUrls() const
    {
        QStringList out;
        for (const auto &c : calls)
            out.append(c->source.url.toString());
        return out;
    }

private:
    QCoro::Task<std::optional<PlaybackSource>> run(PlaybackSource source)
    {
        auto call = std::make_shared<RescueCall>();
        call->source = source;
        calls.append(call);
        if (!prepared.empty()) {
            call->result = prepared.front();
            call->gate.isOpen = true;
            prepared.pop_front();
        }
        co_await call->gate.wait();
        co_return call->result;
    }
};

// A queue whose positions are prepared at once or when the test lets them.
class ScriptedQueue
{
public:
    QStringList labels;
    // The entry of each position; a position without one cannot be prepared.
    std::map<int, PlayerEntry> entries;
    // While set and shut, every preparation waits for it.
    std::shared_ptr<Gate> hold;
    bool throws = false;
    QList<int> asked;

    PlayerQueue queue(int index)
    {
        PlayerQueue q;
        q.count = int(labels.size());
        q.index = index;
        q.labelAt = [this](int i) { return labels.value(i); };
        q.entryAt = [this](int i) { return prepare(i); };
        return q;
    }

private:
    QCoro::Task<std::optional<PlayerEntry>> prepare(int i)
    {
        asked.append(i);
        if (std::shared_ptr<Gate> gate = hold)
            co_await gate->wait();
        if (throws)
            throw std::runtime_error("no job");
        auto it = entries.find(i);
        if (it == entries.end())
            co_return std::nullopt;
        co_return it->second;
    }
};

inline PlaybackSource sourceAt(const QString &url, bool live = false, std::optional<QString> fallback = {})
{
    PlaybackSource s;
    s.url = *Uri::parse(url);
    s.isLive = live;
    if (fallback)
        s.fallbackUrl = *Uri::parse(*fallback);
    return s;
}

} // namespace scripted
