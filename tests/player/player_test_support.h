#pragma once

// Helpers of the player tests: the media made for the run, waiting on the event loop, the
// statuses an engine reported, and a loopback server for the media.

#include "player/player_engine.h"
#include "support/http_test_server.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

class MpvEngine;

namespace player_test {

// A file of the media folder made by make-media.sh.
QString mediaPath(const QString &name);
QByteArray mediaBytes(const QString &name);
// The source of a local media file.
PlaybackSource localSource(const QString &name);

// Runs the event loop until `done` holds or `limit` passes; returns whether it holds.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(15));
// Runs the event loop for a while.
void spin(std::chrono::milliseconds duration);

// Every status an engine reported, in order.
class StatusLog
{
public:
    explicit StatusLog(PlayerEngine &player);
    ~StatusLog();

    const QList<PlaybackStatus> &all() const { return m_statuses; }
    QString text() const; // "loading buffering playing"
    bool contains(PlaybackStatus status) const { return m_statuses.contains(status); }
    void clear() { m_statuses.clear(); }

private:
    QList<PlaybackStatus> m_statuses;
    QMetaObject::Connection m_connection;
};

// An engine for tests: no picture, no sound, a disk cache in a fresh folder.
std::unique_ptr<MpvEngine> makeEngine(int networkTimeoutSeconds = 20);

// Waits for a status; on failure the message lists what was reported and the engine's log.
::testing::AssertionResult reaches(PlayerEngine &player, PlaybackStatus status,
                                   std::chrono::milliseconds limit = std::chrono::seconds(15));

// Serves the media folder over loopback HTTP with byte ranges, plus a live-like MPEG-TS
// channel at "/live/<user>/<password>/<file>": the file's bytes paced at about its own rate.
void serveMedia(test_support::HttpTestServer &server);

} // namespace player_test
