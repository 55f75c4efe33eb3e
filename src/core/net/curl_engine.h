#pragma once

// The engine under HttpClient: one libcurl multi handle driven by the Qt event loop of the
// thread that made it (socket notifiers and one single-shot timer), and the state of each
// exchange. Coroutines waiting on an exchange are resumed from the loop, never from inside a
// libcurl callback, so they may start, read or cancel exchanges freely.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/net/http_types.h"

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace curl_engine {

class Multi;
using Clock = std::chrono::steady_clock;

struct Transfer
{
    enum class State { connecting, head, body, done, failed };

    ~Transfer();

    Multi *multi = nullptr; // null once the exchange left the engine
    CURL *easy = nullptr;
    curl_slist *headerList = nullptr;
    QString host;
    HttpTimeouts timeouts;
    BodyLimits limits;
    // Body bytes taken in so far (decoded), and those of the current window of the least rate.
    qint64 received = 0;
    qint64 windowBytes = 0;
    Clock::time_point windowStart;
    // The body passed limits.maxBytes: the write callback refused it.
    bool tooLarge = false;

    State state = State::connecting;
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QString effectiveUrl;
    QString redirectUrl;
    // Body data not read yet, in pieces of up to a few hundred kilobytes.
    std::deque<QByteArray> chunks;
    qsizetype buffered = 0;
    // Pieces handed to the reader; once the reader drops one, its memory is filled again
    // (fresh memory costs a page fault per 4 KB, which dominates a fast download).
    std::vector<QByteArray> lent;
    bool paused = false;
    // Inside the call that lets a paused transfer go on: what libcurl kept meanwhile is taken whole.
    bool resuming = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    Clock::time_point started;
    std::optional<Clock::time_point> connectedAt;
    Clock::time_point lastData;
    std::optional<Clock::time_point> totalDeadline;
    QTimer *watchdog = nullptr;

    QByteArray encodedUrl;
    QByteArray connectTo;
    curl_slist *connectToList = nullptr;
    QByteArray proxy;
    char errorBuffer[256] = {};

    QByteArray recycledChunk();
    bool hasData() const { return !chunks.empty(); }
    bool finished() const { return state == State::done || state == State::failed; }
    bool headArrived() const { return state == State::body || state == State::done; }
};

// Suspends until the exchange's state changes or `ready` holds.
template <typename Ready>
struct TransferAwaiter
{
    Transfer *transfer;
    Ready ready;
    bool await_ready() const { return ready(); }
    void await_suspend(std::coroutine_handle<> h) { transfer->waiter = h; }
    void await_resume() const {}
};
// Spelled out for compilers without deduction for aggregates (clang before 17, for the fuzz build).
template <typename Ready>
TransferAwaiter(Transfer *, Ready) -> TransferAwaiter<Ready>;

struct StartParams
{
    QByteArray method;
    QByteArray encodedUrl;
    QString host;
    HttpHeaders headers;
    QByteArray body;
    HttpTimeouts timeouts;
    BodyLimits limits;
    bool acceptCompressed = true;
    QByteArray proxy;     // empty: no proxy
    QByteArray connectTo; // "host:port:address:port" or empty
    std::optional<Clock::time_point> totalDeadline;
};

class Multi : public QObject
{
public:
    explicit Multi(const HttpClientOptions &options);
    ~Multi() override;

    std::shared_ptr<Transfer> start(const StartParams &params);
    // Ends the exchange; a waiting reader fails with RequestCancelled.
    void cancel(Transfer &t);
    // Takes the oldest piece of buffered body and lets a paused exchange go on.
    QByteArray take(Transfer &t);

private:
    friend struct Callbacks;
    struct SocketWatch;

    void onSocket(int fd, int events);
    void onTimer();
    void drive(int fd, int events);
    void collectDone();
    void fail(Transfer &t, std::exception_ptr error);
    void wake(Transfer &t);
    void resumeWaiters();
    void armWatchdog(Transfer &t);
    void checkWatchdog(Transfer &t);
    void detach(Transfer &t);

    HttpClientOptions m_options;
    CURLM *m_multi = nullptr;
    QTimer m_timer;
    std::unordered_map<CURL *, std::shared_ptr<Transfer>> m_active;
    std::vector<std::shared_ptr<Transfer>> m_toResume;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_driving = false;
};

} // namespace curl_engine
