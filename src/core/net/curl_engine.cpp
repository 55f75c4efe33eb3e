/*
 * Runs HTTP transfers on libcurl's multi interface, driven from the Qt event loop: Multi gives
 * libcurl socket notifiers and one timer through its callbacks, and each Transfer gathers its
 * status, headers and body pieces from the header and write callbacks. A reader takes pieces with
 * take(); a transfer whose unread body reaches a mebibyte pauses, and it resumes once the reader
 * drains it below half. A per-transfer watchdog timer enforces the total deadline and the head,
 * idle and slow-window limits. Coroutines waiting on a transfer are queued in m_toResume; the
 * callbacks only queue them, and they are resumed after libcurl has returned.
 */
#include "core/net/curl_engine.h"

#include <QSocketNotifier>

#include <curl/curl.h>

#include <mutex>

#include "core/net/network_error.h"
#include "core/net/url_reference.h"
#include "core/util/out_of_memory.h"

namespace curl_engine {

namespace {

// A transfer whose reader is this far behind pauses. It also bounds what one turn of the loop
// copies for a transfer, since libcurl reads a ready socket until it drains.
constexpr qsizetype kPauseAt = 1024 * 1024;
constexpr long kBufferSize = 64 * 1024;
// Pieces are gathered up to this size; a delivery of this size or larger always becomes a piece of
// its own.
constexpr qsizetype kChunkSize = 64 * 1024;
// Pieces handed out and kept to be filled again once their reader drops them: enough for what a
// paused transfer holds plus what a reader downstream holds back (see PieceChannel), so that a
// long body keeps reusing the same memory instead of touching fresh pages on the loop.
constexpr size_t kKeptForReuse = 48;

// Cuts CR, LF and NUL from a header name or value. E.g. "a\r\nX-Other: 1" becomes "aX-Other: 1".
// The line is passed on as a C string, so a NUL would end it early.
QByteArray withoutLineBreaks(QByteArray text)
{
    text.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text;
}

// libcurl's global setup runs once per process however many engines are made; std::call_once makes
// concurrent first constructions wait for that single call.
void ensureGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Prefers the detailed text libcurl writes into errorBuffer, which start() sets for every
// transfer; an empty buffer falls back to the generic text for the code.
QString errorMessage(const Transfer &t, CURLcode code)
{
    QString text = QString::fromUtf8(t.errorBuffer).trimmed();
    // The engine's own texts name hosts and ports; anything quoting an address is replaced.
    if (text.isEmpty() || text.contains(u"://") || text.contains(u'?'))
        text = QString::fromUtf8(curl_easy_strerror(code));
    return text;
}

// Whether the body comes with a content coding that libcurl decodes.
bool isEncoded(const Transfer &t)
{
    // Any content-encoding other than empty or identity counts. The list holds only the last
    // head's headers, since the header callback clears it at each status line.
    for (const auto &[name, value] : t.headers) {
        if (name.compare("content-encoding", Qt::CaseInsensitive) == 0 && !value.isEmpty() &&
            value.compare("identity", Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

// Maps a libcurl result to the program's error types. The body-limit flag set by the write
// callback takes precedence over whatever code libcurl reports for the transfer it aborted.
std::exception_ptr errorFor(const Transfer &t, CURLcode code)
{
    if (t.tooLarge)
        return std::make_exception_ptr(BodyTooLargeError(t.limits.maxBytes));
    const QString message = errorMessage(t, code);
    long osErrno = 0;
    // The OS errno is read only while the easy handle exists; otherwise it stays 0.
    if (t.easy)
        curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &osErrno);
    switch (code) {
    case CURLE_OUT_OF_MEMORY:
        // libcurl keeps at most 64 MiB that a paused transfer decodes from what it had already read;
        // a compressed body that expands past that from one read of the wire (over a thousand to
        // one) is no text but a bomb, and passes any limit its reader has.
        if (t.state == Transfer::State::body && t.limits.maxBytes > 0 && isEncoded(t))
            return std::make_exception_ptr(BodyTooLargeError(t.limits.maxBytes));
        return std::make_exception_ptr(OutOfMemoryError());
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return std::make_exception_ptr(SocketError(message, true, int(osErrno)));
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        // A receive failure inside the body of a 2xx answer gets the extra true argument, which
        // sets it apart from one before or outside a successful answer.
        if (t.state == Transfer::State::body && t.statusCode >= 200 && t.statusCode <= 299)
            return std::make_exception_ptr(SocketError(message, false, int(osErrno), true));
        return std::make_exception_ptr(SocketError(message, false, int(osErrno)));
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_INTERFACE_FAILED:
        return std::make_exception_ptr(SocketError(message, false, int(osErrno)));
    // The only libcurl time limit start() sets is the connect timeout, so this code is reported as
    // a connect timeout.
    case CURLE_OPERATION_TIMEDOUT:
        return std::make_exception_ptr(TimeoutError(TimeoutError::Phase::connect, message));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
        return std::make_exception_ptr(TlsError(message));
    case CURLE_UNSUPPORTED_PROTOCOL:
        return std::make_exception_ptr(ProtocolError(message, ProtocolError::Reason::unsupportedScheme));
    case CURLE_URL_MALFORMAT:
        return std::make_exception_ptr(ProtocolError(message, ProtocolError::Reason::badAddress));
    case CURLE_TOO_MANY_REDIRECTS:
        return std::make_exception_ptr(ProtocolError(message, ProtocolError::Reason::tooManyRedirects));
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return std::make_exception_ptr(ProtocolError(message));
    default:
        return std::make_exception_ptr(NetworkError(message));
    }
}

// The watchdog may be the one whose signal is running: never delete it in place.
void dropWatchdog(Transfer &t)
{
    // Disconnecting first keeps a timeout that is already queued from reaching checkWatchdog with
    // a transfer that may be gone; deleteLater leaves the destruction to the event loop.
    if (QTimer *w = std::exchange(t.watchdog, nullptr)) {
        w->disconnect();
        w->stop();
        w->deleteLater();
    }
}

void resumeLater(const std::shared_ptr<Transfer> &t)
{
    // Taking the handle out means it is resumed at most once. The lambda holds a shared_ptr, so
    // the transfer stays alive until the coroutine has run.
    if (auto h = std::exchange(t->waiter, {}))
        QTimer::singleShot(0, [h, keep = t] { h.resume(); });
}

// Header lines arrive with their line ending. E.g. "HTTP/1.1 200 OK\r\n" becomes "HTTP/1.1 200
// OK", and the blank line after a head becomes empty.
QByteArray trimmedLine(const char *data, size_t size)
{
    while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r'))
        --size;
    return QByteArray(data, qsizetype(size));
}

} // namespace

// The notifiers for one socket. They are attached to it through curl_multi_assign, and libcurl
// hands them back as socketData on later calls.
struct Multi::SocketWatch
{
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

// libcurl's C callbacks. The user pointer is the Transfer for the header, write and prereq
// callbacks (set in start) and the Multi for the socket and timer callbacks (set in the
// constructor).
struct Callbacks
{
    static size_t header(char *data, size_t size, size_t count, void *user)
    {
        auto &t = *static_cast<Transfer *>(user);
        const size_t length = size * count;
        const QByteArray line = trimmedLine(data, length);
        if (line.startsWith("HTTP/")) {
            // A new head (after an informational one): start over.
            const qsizetype space = line.indexOf(' ');
            // The status is the three characters after the first space: "HTTP/1.1 404 Not Found"
            // gives 404, and a line with no space gives 0.
            t.statusCode = space > 0 ? line.mid(space + 1, 3).toInt() : 0;
            t.headers.clear();
        } else if (line.isEmpty()) {
            // Only a head whose status is not 1xx ends the wait for headers; a status of 0 counts
            // as final too.
            if (t.statusCode >= 200 || t.statusCode < 100) {
                char *effective = nullptr;
                if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
                    t.effectiveUrl = QString::fromUtf8(effective);
                // libcurl follows no redirects here. The Location value is resolved against the
                // address that answered and left in redirectUrl; an unresolvable one leaves it
                // empty.
                if (t.statusCode >= 300 && t.statusCode < 400) {
                    for (const auto &[name, value] : t.headers) {
                        if (name.compare("location", Qt::CaseInsensitive) == 0) {
                            t.redirectUrl = url_reference::resolved(t.effectiveUrl, QString::fromUtf8(value))
                                                .value_or(QString());
                            break;
                        }
                    }
                }
                // Entering the body state moves the watchdog from the head limit to the idle and
                // window limits, both counted from now.
                t.state = Transfer::State::body;
                t.lastData = Clock::now();
                t.windowStart = t.lastData;
                t.multi->armWatchdog(t);
                // Waking here lets a waiter see the status and headers before any of the body
                // arrives.
                t.multi->wake(t);
            }
        } else if (line.front() != ' ' && line.front() != '\t') {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                t.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return length;
    }

    static size_t write(char *data, size_t size, size_t count, void *user)
    {
        auto &t = *static_cast<Transfer *>(user);
        const size_t length = size * count;
        // libcurl hands over decoded data: this counts what a compressed body expands to. Before
        // pausing, since a paused transfer goes on decoding what it has already read.
        if (t.limits.maxBytes > 0 && qint64(length) > t.limits.maxBytes - t.received) {
            // E.g. with maxBytes 1000 and 900 received, a 200-byte delivery ends the transfer and
            // a 100-byte one passes. Subtracting from the limit avoids adding to received;
            // errorFor then reports the limit.
            t.tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        // While a compressed body is paused, libcurl still decodes what it had read and keeps it
        // (up to a thousand times the compressed size); pausing again while it hands that over
        // would have it copy the rest once per pause. It is taken whole instead, once.
        if (t.buffered >= kPauseAt && !t.resuming) {
            // libcurl keeps a paused delivery and offers it again on resume, so it is counted only
            // then; take() resumes the transfer.
            t.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        t.received += qint64(length);
        t.windowBytes += qint64(length);
        // Small deliveries are gathered into pieces of kChunkSize; larger ones stay whole.
        if (t.chunks.empty() || t.chunks.back().size() + qsizetype(length) > kChunkSize) {
            // A new piece reuses a lent buffer that its reader has dropped, keeping that buffer's
            // capacity.
            t.chunks.push_back(t.recycledChunk());
            // Only a small delivery reserves a full piece, since more deliveries will be appended
            // to it.
            if (qsizetype(length) < kChunkSize)
                t.chunks.back().reserve(kChunkSize);
        }
        t.chunks.back().append(data, qsizetype(length));
        t.buffered += qsizetype(length);
        t.lastData = Clock::now();
        t.multi->wake(t);
        return length;
    }

    // Called once the connection is ready and the request is about to go out.
    static int prereq(void *user, char *, char *, int, int)
    {
        auto &t = *static_cast<Transfer *>(user);
        // Only the first call counts, so the head limit runs from the moment the connection was
        // first ready.
        if (!t.connectedAt) {
            t.connectedAt = Clock::now();
            t.multi->armWatchdog(t);
        }
        return CURL_PREREQFUNC_OK;
    }

    static int socket(CURL *, curl_socket_t fd, int what, void *user, void *socketData)
    {
        auto *multi = static_cast<Multi *>(user);
        auto *watch = static_cast<Multi::SocketWatch *>(socketData);
        if (what == CURL_POLL_REMOVE) {
            if (watch) {
                // This may run inside the notifier's own signal: disable now, delete later.
                for (auto *n : {watch->read.release(), watch->write.release()}) {
                    if (n) {
                        n->setEnabled(false);
                        n->deleteLater();
                    }
                }
                delete watch;
                // Clearing the assignment keeps a later socket with the same descriptor from being
                // handed the freed watch.
                curl_multi_assign(multi->m_multi, fd, nullptr);
            }
            return 0;
        }
        if (!watch) {
            watch = new Multi::SocketWatch;
            curl_multi_assign(multi->m_multi, fd, watch);
        }
        // Each call gives the full set of directions wanted, so each notifier is enabled or
        // disabled to match. A notifier is made on first need and kept until the socket is
        // removed.
        const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (wantRead && !watch->read) {
            watch->read = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
            // The Multi is the connection's context, so Qt drops the connection once the Multi is
            // destroyed.
            QObject::connect(watch->read.get(), &QSocketNotifier::activated, multi,
                             [multi, fd] { multi->onSocket(int(fd), CURL_CSELECT_IN); });
        }
        if (wantWrite && !watch->write) {
            watch->write = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Write);
            QObject::connect(watch->write.get(), &QSocketNotifier::activated, multi,
                             [multi, fd] { multi->onSocket(int(fd), CURL_CSELECT_OUT); });
        }
        if (watch->read)
            watch->read->setEnabled(wantRead);
        if (watch->write)
            watch->write->setEnabled(wantWrite);
        return 0;
    }

    static int timer(CURLM *, long timeoutMs, void *user)
    {
        auto *multi = static_cast<Multi *>(user);
        // A negative timeout means libcurl wants no timer. Otherwise the single-shot timer starts,
        // capped at one day so the value fits QTimer's int milliseconds.
        if (timeoutMs < 0)
            multi->m_timer.stop();
        else
            multi->m_timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    }
};

// Looks for a lent buffer whose reader has let go (isDetached: no other QByteArray shares it) and
// returns it emptied; otherwise returns a fresh empty one.
QByteArray Transfer::recycledChunk()
{
    for (auto it = lent.begin(); it != lent.end(); ++it) {
        if (it->isDetached()) {
            QByteArray reused = std::move(*it);
            lent.erase(it);
            reused.resize(0); // keeps the capacity
            return reused;
        }
    }
    return {};
}

// m_active holds a shared_ptr to each active transfer, so the easy handle has already left the
// multi handle when this runs. The header lists are freed after the handle, which uses them until
// cleanup.
Transfer::~Transfer()
{
    dropWatchdog(*this);
    if (easy)
        curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);
    curl_slist_free_all(connectToList);
}

// Hooks libcurl's socket and timer callbacks to this object, so libcurl tells Qt which sockets to
// watch and when to call back.
Multi::Multi(const HttpClientOptions &options)
    : m_options(options)
{
    ensureGlobalInit();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Callbacks::socket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Callbacks::timer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    // A zero or negative value sets no per-host cap and leaves libcurl's default.
    if (options.maxConnectionsPerHost > 0)
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(options.maxConnectionsPerHost));
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { onTimer(); });
}

// m_alive is shared with drives and resume loops still on the stack; setting it false tells them
// that the engine is gone.
Multi::~Multi()
{
    *m_alive = false;
    // Works on a moved-out copy, so m_active is already empty while the transfers are removed.
    const auto active = std::move(m_active);
    for (const auto &[easy, t] : active) {
        curl_multi_remove_handle(m_multi, easy);
        t->multi = nullptr;
        if (!t->finished()) {
            // An unfinished transfer ends as cancelled, so its waiter sees an error rather than
            // waiting forever.
            t->state = Transfer::State::failed;
            t->error = std::make_exception_ptr(RequestCancelled());
        }
        dropWatchdog(*t);
        // Resumed from the loop, after this engine is gone.
        resumeLater(t);
    }
    // Transfers already queued for resumption are handed to the event loop as well.
    for (const auto &t : std::exchange(m_toResume, {}))
        resumeLater(t);
    curl_multi_cleanup(m_multi);
}

// Makes a transfer with a configured easy handle, registers it as active and hands it to the multi
// handle. The caller gets one shared_ptr, and m_active holds another until the transfer finishes.
std::shared_ptr<Transfer> Multi::start(const StartParams &p)
{
    auto t = std::make_shared<Transfer>();
    t->multi = this;
    t->host = p.host;
    t->timeouts = p.timeouts;
    t->limits = p.limits;
    t->encodedUrl = p.encodedUrl;
    t->proxy = p.proxy;
    t->connectTo = p.connectTo;
    t->started = Clock::now();
    t->totalDeadline = p.totalDeadline;

    CURL *e = curl_easy_init();
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, t->encodedUrl.constData());
    // CURLOPT_PRIVATE and the callback data point at the Transfer without owning it; m_active
    // keeps it alive for as long as libcurl can call back.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, long(m_options.idleConnectionTimeout.count()));
    if (!m_options.caBundlePath.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, m_options.caBundlePath.toLocal8Bit().constData());
    curl_easy_setopt(e, CURLOPT_PROXY, t->proxy.constData());
    if (!t->connectTo.isEmpty()) {
        t->connectToList = curl_slist_append(nullptr, t->connectTo.constData());
        curl_easy_setopt(e, CURLOPT_CONNECT_TO, t->connectToList);
    }
    if (p.timeouts.connect.count() > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(p.timeouts.connect.count()));
    // An empty string makes libcurl offer every coding it supports and decode the body, which is
    // why the write callback counts decoded bytes.
    if (p.acceptCompressed)
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");

    // HEAD sets NOBODY. Any other method, or a GET with a body, sends the body if there is one,
    // and every method but POST is named by CUSTOMREQUEST. E.g. DELETE without a body sends DELETE
    // with no body set.
    if (p.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (p.method != "GET" || !p.body.isEmpty()) {
        if (p.method == "POST" || !p.body.isEmpty()) {
            // The size is set first so that libcurl copies exactly that many bytes, NUL bytes
            // included; COPYPOSTFIELDS takes its own copy of the body.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(p.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, p.body.constData());
        }
        if (p.method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, p.method.constData());
    }

    for (const auto &[rawName, rawValue] : p.headers) {
        // A line break in a name or value would start a header of the text's choosing.
        const QByteArray name = withoutLineBreaks(rawName);
        const QByteArray value = withoutLineBreaks(rawValue);
        // "Name;" sends a header with an empty value; "Name:" would remove it.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        t->headerList = curl_slist_append(t->headerList, line.constData());
    }
    if (t->headerList)
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Callbacks::header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Callbacks::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Callbacks::prereq);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());

    // Registered in m_active first, since wake, fail and collectDone find a transfer only through
    // that map.
    m_active.emplace(e, t);
    armWatchdog(*t);
    curl_multi_add_handle(m_multi, e);
    return t;
}

// Does nothing for a transfer of another engine or one that has already finished. Inside a drive
// the queued waiter is resumed when the drive ends; outside a drive it is resumed right away.
void Multi::cancel(Transfer &t)
{
    if (t.multi != this || t.finished())
        return;
    fail(t, std::make_exception_ptr(RequestCancelled()));
    if (!m_driving)
        resumeWaiters();
}

// Hands the oldest piece to the reader; the result is empty when nothing is buffered.
QByteArray Multi::take(Transfer &t)
{
    if (t.chunks.empty())
        return {};
    QByteArray out = std::move(t.chunks.front());
    t.chunks.pop_front();
    t.buffered -= out.size();
    // A copy of a full-size piece stays in lent, up to kKeptForReuse of them, so recycledChunk can
    // reuse its memory once the reader drops it.
    if (out.capacity() >= kChunkSize && t.lent.size() < kKeptForReuse)
        t.lent.push_back(out);
    // Resuming only below half the pause point, 512 KiB, keeps the transfer from flipping between
    // paused and running with every piece taken.
    if (t.paused && t.buffered < kPauseAt / 2 && t.multi == this && !t.finished()) {
        t.paused = false;
        t.lastData = Clock::now();
        // The time the reader held the transfer back is not the server's: the window starts again.
        t.windowStart = t.lastData;
        t.windowBytes = 0;
        // What the transfer decoded while paused is handed over here, and may pass the limit.
        t.resuming = true;
        const CURLcode resumed = curl_easy_pause(t.easy, CURLPAUSE_CONT);
        t.resuming = false;
        // Resuming runs the write callback right here, and that may fail or finish the transfer,
        // so each step checks again that it is still active.
        if (resumed != CURLE_OK && t.multi == this && !t.finished())
            fail(t, errorFor(t, resumed));
        if (t.multi == this && !t.finished())
            armWatchdog(t);
    }
    return out;
}

void Multi::onSocket(int fd, int events)
{
    drive(fd, events);
}

void Multi::onTimer()
{
    drive(CURL_SOCKET_TIMEOUT, 0);
}

// Hands a socket event or a timeout to libcurl, then collects finished transfers and resumes their
// waiters. The alive flag is copied first because a resumed coroutine may destroy this engine.
void Multi::drive(int fd, int events)
{
    const auto alive = m_alive;
    m_driving = true;
    int running = 0;
    curl_multi_socket_action(m_multi, curl_socket_t(fd), events, &running);
    collectDone();
    m_driving = false;
    if (*alive)
        resumeWaiters();
}

// Reads libcurl's completion messages. A success ends in done with its waiter queued, a failure
// goes through fail, and handles not in m_active are skipped.
void Multi::collectDone()
{
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        auto it = m_active.find(msg->easy_handle);
        if (it == m_active.end())
            continue;
        const auto t = it->second;
        const CURLcode code = msg->data.result;
        if (code == CURLE_OK) {
            t->state = Transfer::State::done;
            // Wakes before detaching, since wake finds the transfer only while it is still in
            // m_active.
            wake(*t);
            detach(*t);
        } else {
            fail(*t, errorFor(*t, code));
        }
    }
}

void Multi::detach(Transfer &t)
{
    auto it = m_active.find(t.easy);
    if (it == m_active.end())
        return;
    // A local shared_ptr keeps the transfer alive across the erase, since the map may hold its
    // last owner.
    const auto keep = it->second;
    m_active.erase(it);
    curl_multi_remove_handle(m_multi, t.easy);
    t.multi = nullptr;
    dropWatchdog(t);
}

// Records the error and ends the transfer. Its waiter is queued before detach, because once
// detached the map no longer holds the transfer.
void Multi::fail(Transfer &t, std::exception_ptr error)
{
    if (t.finished())
        return;
    std::shared_ptr<Transfer> keep;
    if (auto it = m_active.find(t.easy); it != m_active.end())
        keep = it->second;
    t.error = std::move(error);
    if (keep) {
        m_toResume.push_back(keep);
        detach(t);
    }
    t.state = Transfer::State::failed;
}

// Queues the transfer only when a coroutine waits on it and it is still active; the queued
// shared_ptr keeps the transfer alive until it is resumed.
void Multi::wake(Transfer &t)
{
    if (!t.waiter)
        return;
    if (auto it = m_active.find(t.easy); it != m_active.end())
        m_toResume.push_back(it->second);
}

// Resumes queued waiters in rounds: a resumed coroutine may queue more, and the next round of the
// loop takes those.
void Multi::resumeWaiters()
{
    const auto alive = m_alive;
    while (*alive && !m_toResume.empty()) {
        auto batch = std::move(m_toResume);
        m_toResume.clear();
        for (size_t i = 0; i < batch.size(); ++i) {
            if (!*alive) {
                // A resumed coroutine destroyed the engine: the rest resume from the loop.
                for (size_t j = i; j < batch.size(); ++j)
                    resumeLater(batch[j]);
                return;
            }
            // The handle is taken out before resuming, so a transfer queued twice resumes its
            // waiter only once.
            if (auto h = std::exchange(batch[i]->waiter, {}))
                h.resume();
        }
    }
}

// Sets the watchdog for the earliest limit that applies in the current state. E.g. lastData at 10
// s with an idle limit of 30 s, and a window ending at 25 s, sets it for 25 s.
void Multi::armWatchdog(Transfer &t)
{
    using namespace std::chrono;
    std::optional<Clock::time_point> next = t.totalDeadline;
    auto earliest = [&next](Clock::time_point p) {
        if (!next || p < *next)
            next = p;
    };
    if (t.state == Transfer::State::connecting && t.connectedAt && t.timeouts.head.count() > 0)
        earliest(*t.connectedAt + t.timeouts.head);
    if (t.state == Transfer::State::body && !t.paused && t.timeouts.idle.count() > 0)
        earliest(t.lastData + t.timeouts.idle);
    if (t.state == Transfer::State::body && !t.paused && t.limits.window.count() > 0)
        earliest(t.windowStart + t.limits.window);
    // With no limit in force, for instance while paused with no deadline, the timer is stopped but
    // kept.
    if (!next) {
        if (t.watchdog)
            t.watchdog->stop();
        return;
    }
    if (!t.watchdog) {
        t.watchdog = new QTimer;
        t.watchdog->setSingleShot(true);
        t.watchdog->setTimerType(Qt::PreciseTimer);
        Transfer *raw = &t;
        // The lambda holds a raw pointer; dropWatchdog, which the Transfer destructor calls,
        // removes this connection.
        QObject::connect(t.watchdog, &QTimer::timeout, this, [this, raw] {
            checkWatchdog(*raw);
            resumeWaiters();
        });
    }
    // The extra millisecond makes the timer fire at or after the limit rather than just before it.
    // Firing just before would find nothing due and only arm the timer again.
    const auto wait = duration_cast<milliseconds>(*next - Clock::now()).count() + 1;
    t.watchdog->start(int(std::clamp<long long>(wait, 0, 24LL * 3600 * 1000)));
}

// Checks the total deadline, then the head, idle and slow limits; the first one passed fails the
// transfer, and otherwise the watchdog is armed for the next limit.
void Multi::checkWatchdog(Transfer &t)
{
    if (t.finished() || t.multi != this)
        return;
    const auto now = Clock::now();
    if (t.totalDeadline && now >= *t.totalDeadline) {
        fail(t, std::make_exception_ptr(
                    TimeoutError(TimeoutError::Phase::total, QStringLiteral("The exchange took too long."))));
        return;
    }
    if (t.state == Transfer::State::connecting && t.connectedAt && t.timeouts.head.count() > 0 &&
        now >= *t.connectedAt + t.timeouts.head) {
        fail(t, std::make_exception_ptr(TimeoutError(TimeoutError::Phase::head,
                                                     QStringLiteral("The server did not answer in time."))));
        return;
    }
    if (t.state == Transfer::State::body && !t.paused && t.timeouts.idle.count() > 0 &&
        now >= t.lastData + t.timeouts.idle) {
        fail(t, std::make_exception_ptr(TimeoutError(TimeoutError::Phase::idle,
                                                     QStringLiteral("The server stopped sending data."))));
        return;
    }
    // Not an average since the start (a fast beginning would cover a trickle for a long time):
    // each window on its own must bring the least amount.
    if (t.state == Transfer::State::body && !t.paused && t.limits.window.count() > 0 &&
        now >= t.windowStart + t.limits.window) {
        // E.g. with a 10 s window and minimumBytes 100000, a window that brought 80000 bytes fails
        // even if earlier windows were fast; one that reached 100000 starts a new window from now.
        if (t.windowBytes < t.limits.minimumBytes) {
            fail(t, std::make_exception_ptr(TimeoutError(TimeoutError::Phase::slow,
                                                         QStringLiteral("The server sends too slowly."))));
            return;
        }
        t.windowStart = now;
        t.windowBytes = 0;
    }
    armWatchdog(t);
}

} // namespace curl_engine
