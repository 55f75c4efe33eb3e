/*
 * Runs a small HTTP/1.1 server on its own thread for tests. Each accepted socket gets a Connection
 * that parses requests one at a time, logs them and asks Impl::answer for a TestReply, chosen from
 * an exact-path route or else the general handler. A TestReply describes not only status, headers
 * and body but also misbehaviour (delays, stalls, early closes, trickled pieces, endless generated
 * bodies, byte ranges, compressed bombs), which sendHead turns into bytes. Setup and teardown
 * block on the server thread, and the log, routes and handler share one mutex.
 */
#include "http_test_server.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <stdexcept>

namespace test_support {

std::optional<QByteArray> TestRequest::header(QByteArrayView name) const
{
    // Names match case-insensitively, and the first of duplicate headers wins.
    for (const auto &[n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return std::nullopt;
}

std::optional<QString> TestRequest::queryValue(const QString &name) const
{
    // '+' becomes a space in values only, before percent-decoding, so "q=a+b" gives "a b" while
    // "%2B" gives '+'. The first pair with the name wins, and an empty query is one empty pair
    // that only the empty name finds.
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        value.replace('+', ' ');
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(key)) == name)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return std::nullopt;
}

TestReply TestReply::text(QByteArray body, QByteArray contentType)
{
    TestReply r;
    r.body = std::move(body);
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

TestReply TestReply::withStatus(int code, QByteArray body)
{
    TestReply r;
    r.status = code;
    r.body = std::move(body);
    return r;
}

TestReply TestReply::redirect(int code, QByteArray location)
{
    TestReply r;
    r.status = code;
    r.headers.append({"Location", std::move(location)});
    return r;
}

TestReply TestReply::endless()
{
    TestReply r;
    // 2^50 bytes, more than any client reads; pumpGenerated makes them only as the connection
    // drains.
    r.generatedSize = qint64(1) << 50;
    return r;
}

TestReply TestReply::endlessList(const QByteArray &element)
{
    TestReply r = endless();
    // The head "[" opens a JSON list, and every unit ends in a comma, so the list never closes.
    r.generatedHead = "[";
    r.generatedUnit = element + ',';
    return r;
}

TestReply TestReply::gzipBomb(qint64 expandedSize)
{
    // qCompress gives a zlib stream (a 2-byte head, the deflate data, a 4-byte sum) after its own
    // 4-byte length; gzip wraps the same deflate data in its own head and trailer (CRC-32, size).
    const QByteArray zeros(qsizetype(expandedSize), '\0');
    // mid(4) drops qCompress's length; later mid(2, size - 6) strips the zlib head and sum,
    // leaving the bare deflate data that gzip wraps.
    const QByteArray zlib = qCompress(zeros, 9).mid(4);
    quint32 table[256];
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        table[n] = c;
    }
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : zeros)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    crc = ~crc;
    QByteArray trailer;
    // The gzip trailer is the CRC and then the size, each little-endian; the size is cut to 32
    // bits by the cast.
    for (const quint32 word : {crc, quint32(expandedSize)}) {
        for (int k = 0; k < 4; ++k)
            trailer += char((word >> (8 * k)) & 0xFF);
    }
    TestReply r;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    r.body = QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10) + zlib.mid(2, zlib.size() - 6) +
             trailer;
    return r;
}

TestReply TestReply::trickle(QByteArray start, int everyMs, int count)
{
    TestReply r;
    r.pieces.append({0, std::move(start)});
    for (int i = 0; i < count; ++i)
        r.pieces.append({everyMs, QByteArray(" ")});
    return r;
}

TestReply TestReply::zstdBomb(int blocks)
{
    // The frame's magic number, a head with no size nor checksum and a window of 128 KiB, then
    // blocks whose three-byte head says "repeat the next byte 131072 times", the last one marked.
    QByteArray body("\x28\xb5\x2f\xfd\x00\x38", 6);
    // Each block is four bytes on the wire, so three blocks make an 18-byte body.
    for (int i = 0; i < blocks; ++i)
        body += QByteArray(i + 1 < blocks ? "\x02\x00\x10 " : "\x03\x00\x10 ", 4);
    TestReply r;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "zstd"));
    r.body = std::move(body);
    return r;
}

namespace {

void runOpenssl(const QStringList &args, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // Output and errors are merged, so a failure's message carries whatever openssl printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    // Throws when openssl runs past 30 seconds or exits with a non-zero code.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + p.readAll().toStdString());
}

void makeSigned(const QString &dir, const QString &name, const QString &subject, const QString &altNames)
{
    QFile ext(QDir(dir).filePath(name + QStringLiteral(".ext")));
    if (!ext.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write certificate extensions");
    ext.write("subjectAltName=" + altNames.toUtf8() +
              "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    ext.close();
    // Makes a new key and signing request, then signs it with ca.pem and ca.key from the same
    // folder, so the authority must be made first.
    runOpenssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
                QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                name + QStringLiteral(".csr"), QStringLiteral("-subj"), subject},
               dir);
    runOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                name + QStringLiteral(".csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-out"),
                name + QStringLiteral(".pem"), QStringLiteral("-extfile"), name + QStringLiteral(".ext")},
               dir);
}

} // namespace

const TestCertificates &TestCertificates::get()
{
    // Made once per process; if openssl throws, the static is not initialized and the next call
    // tries again.
    static const TestCertificates certificates = [] {
        // The folder is static so the files last until the process ends, beyond this lambda.
        static QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder for certificates");
        const QString path = dir.path();
        runOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                    QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=Palimor Test Authority"),
                    QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                    QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                   path);
        makeSigned(path, QStringLiteral("server"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("DNS:localhost,DNS:palimor.invalid,DNS:*.palimor.invalid,IP:127.0.0.1"));
        makeSigned(path, QStringLiteral("other"), QStringLiteral("/CN=other.invalid"),
                   QStringLiteral("DNS:other.invalid"));
        const QDir d(path);
        TestCertificates c;
        c.caPath = d.filePath(QStringLiteral("ca.pem"));
        c.serverCertPath = d.filePath(QStringLiteral("server.pem"));
        c.serverKeyPath = d.filePath(QStringLiteral("server.key"));
        c.otherCertPath = d.filePath(QStringLiteral("other.pem"));
        c.otherKeyPath = d.filePath(QStringLiteral("other.key"));
        return c;
    }();
    return certificates;
}

struct HttpTestServer::Impl
{
    Tls tls = Tls::off;
    QThread thread;
    // Parent of the listening server; it is deleted on the server thread by the destructor.
    QObject *context = nullptr; // lives on the server thread
    QTcpServer *server = nullptr;
    quint16 port = 0;

    mutable std::mutex mutex;
    TestHandler handler;
    QHash<QByteArray, TestHandler> routes;
    QList<TestRequest> log;
    int connections = 0;
    // QPointer so sockets deleted after they disconnect read as null when dropConnections walks
    // the list.
    QList<QPointer<QTcpSocket>> open;

    TestReply answer(const TestRequest &request)
    {
        TestHandler h;
        {
            std::lock_guard lock(mutex);
            // Every request is logged before it is answered, even when it ends in 404.
            log.append(request);
            // A route matches the exact path, query excluded, and wins over the general handler.
            h = routes.value(request.path, handler);
        }
        if (!h)
            return TestReply::withStatus(404, "not found");
        // The handler runs outside the lock, so it may call requests(), setHandler() or route()
        // without deadlock.
        return h(request);
    }

    template <typename F>
    void onThread(F f)
    {
        // The caller waits until `f` has run on the server thread; calling this from the server
        // thread itself would block for ever.
        QMetaObject::invokeMethod(context, std::move(f), Qt::BlockingQueuedConnection);
    }
};

namespace {

// One client connection: requests are answered one after the other (HTTP/1.1 keep-alive).
class Connection : public QObject
{
public:
    // The Connection is a child of its socket, so it goes when the socket is deleted after
    // disconnecting.
    Connection(QTcpSocket *socket, HttpTestServer::Impl *impl, int id)
        : QObject(socket)
        , m_socket(socket)
        , m_impl(impl)
        , m_id(id)
    {
        // Plain answers leave as they are written: with Nagle's algorithm the end of a body can wait
        // for the client's delayed acknowledgement, about 40 ms per answer. TLS connections keep
        // the default: their handshakes time out under the sanitizers without it.
        if (!qobject_cast<QSslSocket *>(socket))
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { pumpGenerated(); });
        // Bytes that arrived before the readyRead connection are read at once.
        onReadyRead();
    }

private:
    void onReadyRead()
    {
        m_in += m_socket->readAll();
        next();
    }

    void next()
    {
        // One request at a time: pipelined bytes wait in m_in until finish calls next again.
        if (m_busy)
            return;
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting on '\n' and trimming drops the '\r' of each line.
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        TestRequest request;
        request.connection = m_id;
        // "GET /a?b=1 HTTP/1.1" gives method GET, target "/a?b=1", path "/a" and query "b=1".
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        const qsizetype q = request.target.indexOf('?');
        request.path = q < 0 ? request.target : request.target.left(q);
        request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines with no colon, or with nothing before it, are skipped.
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // Only Content-Length frames a request body; without it the length is 0, and a partial
        // body waits for more bytes.
        if (m_in.size() < end + 4 + length)
            return;
        request.body = m_in.mid(end + 4, length);
        // The consumed request is cut from the front so the next one starts at offset 0.
        m_in.remove(0, end + 4 + length);
        m_busy = true;
        m_head = request.method == "HEAD";
        m_close =
            request.header("Connection").value_or(QByteArray()).compare("close", Qt::CaseInsensitive) == 0;
        // Answered on the server thread, inside the socket's signal.
        const TestReply reply = m_impl->answer(request);
        respond(reply, request);
    }

    void later(int ms, std::function<void()> f) { QTimer::singleShot(ms, this, std::move(f)); }

    void respond(TestReply reply, const TestRequest &request)
    {
        // Nothing is sent and m_busy stays true, so this connection never answers again.
        if (reply.stallForever)
            return;
        if (reply.closeWithoutReply) {
            // The client sees the connection close with no reply.
            m_socket->disconnectFromHost();
            return;
        }
        // The timer belongs to this Connection, so a closed connection drops its pending head.
        later(reply.headDelayMs,
              [this, reply = std::move(reply), request]() mutable { sendHead(std::move(reply), request); });
    }

    void sendHead(TestReply reply, const TestRequest &request)
    {
        // Raw bytes go out as they are, and finish then closes the connection.
        if (!reply.raw.isEmpty()) {
            m_socket->write(reply.raw);
            finish(reply);
            return;
        }
        QByteArray body = reply.body;
        int status = reply.status;
        QList<std::pair<QByteArray, QByteArray>> headers = reply.headers;
        qint64 generated = reply.generatedSize;
        m_generatedOffset = 0;
        if (reply.ranges) {
            headers.append(std::pair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
            // The full size is that of the generated body when there is one, else the given body.
            const qint64 size = generated >= 0 ? generated : body.size();
            if (const auto range = request.header("Range"); range && range->startsWith("bytes=")) {
                const QByteArray spec = range->mid(6);
                const qsizetype dash = spec.indexOf('-');
                qint64 from = 0, to = size - 1;
                bool ok = dash >= 0;
                // Size 1000: "bytes=-300" gives 700 to 999, "bytes=100-" gives 100 to 999, and
                // "bytes=100-199" gives exactly those; a suffix larger than the size starts at 0.
                if (ok && dash == 0) {
                    from = std::max<qint64>(0, size - spec.mid(1).toLongLong());
                } else if (ok) {
                    from = spec.left(dash).toLongLong(&ok);
                    if (ok && dash + 1 < spec.size())
                        to = std::min(size - 1, spec.mid(dash + 1).toLongLong(&ok));
                }
                if (!ok || from >= size || from > to) {
                    status = 416;
                    headers.append(std::pair<QByteArray, QByteArray>("Content-Range",
                                                                     "bytes */" + QByteArray::number(size)));
                    body.clear();
                    generated = -1;
                } else {
                    status = 206;
                    headers.append(std::pair<QByteArray, QByteArray>(
                        "Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) +
                                             '/' + QByteArray::number(size)));
                    // For a generated body the pump starts at `from` and stops after `to`: for 700
                    // to 999, offset 700 and end 1000 give a length of 300.
                    if (generated >= 0) {
                        m_generatedOffset = from;
                        generated = to + 1;
                    } else {
                        body = body.mid(from, to - from + 1);
                    }
                }
            }
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Test\r\n";
        for (const auto &[n, v] : headers)
            head += n + ": " + v + "\r\n";
        // Generated bodies are never chunked; they always carry a length.
        const bool chunked = reply.chunked && generated < 0;
        qint64 length = body.size();
        // Trickled pieces set the length to their total before the first piece is sent.
        if (!reply.pieces.isEmpty()) {
            length = 0;
            for (const auto &piece : reply.pieces)
                length += piece.second.size();
        }
        if (generated >= 0)
            length = generated - m_generatedOffset;
        if (chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!reply.stallAfterHead || !reply.pieces.isEmpty() || length > 0)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        if (m_close)
            head += "Connection: close\r\n";
        head += "\r\n";
        m_socket->write(head);
        // A HEAD reply sends the head only, with the length the body would have.
        if (m_head) {
            finish(reply);
            return;
        }
        // Generated bodies are written as the socket drains, through the bytesWritten signal.
        if (generated >= 0) {
            m_generatedEnd = generated;
            m_generating = true;
            m_pendingReply = reply;
            pumpGenerated();
            return;
        }
        if (!reply.pieces.isEmpty()) {
            sendPieces(reply, 0, chunked);
            return;
        }
        if (reply.stallAfterHead)
            return;
        // Large bodies go out as the connection drains, so the socket holds no second copy.
        if (!chunked && body.size() > kStreamedBodySize) {
            // Bodies over 1 MiB reuse the generated pump with m_streamedBody as the source; its
            // offset starts at 0, as no range branch set it.
            m_streamedBody = body;
            m_generatedEnd = body.size();
            m_generating = true;
            m_pendingReply = reply;
            pumpGenerated();
            return;
        }
        // A chunked body goes out as one chunk, and the zero chunk ends it.
        writeBody(body, chunked);
        if (chunked)
            m_socket->write("0\r\n\r\n");
        finish(reply);
    }

    void writeBody(const QByteArray &data, bool chunked)
    {
        // An empty piece writes nothing, since an empty chunk would end a chunked body early.
        if (data.isEmpty())
            return;
        if (chunked)
            m_socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
        else
            m_socket->write(data);
    }

    void sendPieces(TestReply reply, qsizetype index, bool chunked)
    {
        if (index >= reply.pieces.size()) {
            if (reply.stallAfterHead)
                return;
            if (chunked)
                m_socket->write("0\r\n\r\n");
            finish(reply);
            return;
        }
        // Each piece waits its own delay after the previous write, so the delays add up; the reply
        // is moved along from lambda to lambda.
        const auto [delay, data] = reply.pieces[index];
        later(delay, [this, reply = std::move(reply), index, chunked, data = data]() mutable {
            writeBody(data, chunked);
            // Flushed so the piece leaves now, not with the next one.
            m_socket->flush();
            sendPieces(std::move(reply), index + 1, chunked);
        });
    }

    void pumpGenerated()
    {
        if (!m_generating)
            return;
        // The socket's buffer is kept under four 256 KiB blocks and topped up on each
        // bytesWritten, so memory stays bounded however slowly the client reads.
        constexpr qint64 block = 256 * 1024;
        static const QByteArray pattern = [] {
            QByteArray p(block, Qt::Uninitialized);
            for (qint64 i = 0; i < block; ++i)
                p[i] = char('a' + i % 26);
            return p;
        }();
        const QByteArray &unit = m_pendingReply.generatedUnit;
        // The head is written once, at offset 0, and counts toward the generated size.
        if (m_generatedOffset == 0 && !m_pendingReply.generatedHead.isEmpty()) {
            m_socket->write(m_pendingReply.generatedHead);
            m_generatedOffset += m_pendingReply.generatedHead.size();
        }
        // The unit block is the element repeated to about 256 KiB, at least once; it is written
        // whole, so the offset can pass m_generatedEnd by up to a block.
        if (!unit.isEmpty() && m_unitBlock.isEmpty())
            m_unitBlock = unit.repeated(std::max<qsizetype>(1, block / unit.size()));
        while (m_socket->bytesToWrite() < 4 * block && m_generatedOffset < m_generatedEnd) {
            if (!unit.isEmpty()) {
                m_socket->write(m_unitBlock);
                m_generatedOffset += m_unitBlock.size();
                continue;
            }
            const qint64 n = std::min(block, m_generatedEnd - m_generatedOffset);
            // Generated bodies send the letter pattern; a streamed body sends its own bytes from
            // the current offset.
            if (m_streamedBody.isNull())
                m_socket->write(pattern.constData(), n);
            else
                m_socket->write(m_streamedBody.constData() + m_generatedOffset, n);
            m_generatedOffset += n;
        }
        // The state is cleared before finish, which may start the next request on this connection.
        if (m_generatedOffset >= m_generatedEnd) {
            m_generating = false;
            m_streamedBody = QByteArray();
            m_unitBlock = QByteArray();
            finish(m_pendingReply);
        }
    }

    void finish(const TestReply &reply)
    {
        // A stalled reply keeps the connection busy, so no later request on it is read.
        if (reply.stallAfterHead)
            return;
        m_busy = false;
        // Closes after a "Connection: close" request or a raw reply; otherwise the next buffered
        // request is taken.
        if (m_close || !reply.raw.isEmpty()) {
            m_socket->disconnectFromHost();
            return;
        }
        next();
    }

    QTcpSocket *m_socket;
    HttpTestServer::Impl *m_impl;
    int m_id;
    QByteArray m_in;
    bool m_busy = false;
    bool m_head = false;
    bool m_close = false;
    bool m_generating = false;
    qint64 m_generatedOffset = 0;
    qint64 m_generatedEnd = 0;
    // A body sent piece by piece in place of the generated pattern.
    QByteArray m_streamedBody;
    // The generated reply's unit, repeated to about a block.
    QByteArray m_unitBlock;
    static constexpr qsizetype kStreamedBodySize = 1024 * 1024;
    TestReply m_pendingReply;
};

QSslConfiguration serverTls(HttpTestServer::Tls tls)
{
    const auto &c = TestCertificates::get();
    const bool wrong = tls == HttpTestServer::Tls::wrongName;
    // Tls::wrongName serves the certificate for other.invalid, so a client checking the host name
    // refuses it.
    QFile certFile(wrong ? c.otherCertPath : c.serverCertPath);
    QFile keyFile(wrong ? c.otherKeyPath : c.serverKeyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the test certificates");
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    config.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
    // The server asks no certificate of its clients.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

} // namespace

HttpTestServer::HttpTestServer(Tls tls, quint16 port)
    : d(std::make_unique<Impl>())
{
    d->tls = tls;
    // The TLS configuration is read on the calling thread, before the server thread starts.
    const QSslConfiguration config = tls == Tls::off ? QSslConfiguration() : serverTls(tls);
    d->thread.setObjectName(QStringLiteral("http-test-server"));
    d->thread.start();
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    Impl *impl = d.get();
    // Listening happens on the server thread while the caller waits; on failure `server` stays
    // null and the constructor throws below.
    d->onThread([impl, tls, config, port] {
        QTcpServer *server = nullptr;
        if (tls == Tls::off) {
            server = new QTcpServer(impl->context);
            QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [impl, server] {
                while (QTcpSocket *s = server->nextPendingConnection()) {
                    int id;
                    {
                        std::lock_guard lock(impl->mutex);
                        // Ids count from 1 on each server and count every connection ever
                        // accepted.
                        id = ++impl->connections;
                        impl->open.append(s);
                    }
                    new Connection(s, impl, id);
                }
            });
        } else {
            auto *ssl = new QSslServer(impl->context);
            ssl->setSslConfiguration(config);
            // A client that does not finish its handshake within 5 s is dropped.
            ssl->setHandshakeTimeout(5000);
            QObject::connect(ssl, &QSslServer::pendingConnectionAvailable, ssl, [impl, ssl] {
                while (QTcpSocket *s = ssl->nextPendingConnection()) {
                    int id;
                    {
                        std::lock_guard lock(impl->mutex);
                        id = ++impl->connections;
                        impl->open.append(s);
                    }
                    new Connection(s, impl, id);
                }
            });
            server = ssl;
        }
        if (!server->listen(QHostAddress::LocalHost, port))
            return;
        impl->server = server;
        impl->port = server->serverPort();
    });
    if (!d->server)
        throw std::runtime_error("the test server cannot listen");
}

HttpTestServer::~HttpTestServer()
{
    Impl *impl = d.get();
    // Deleting the context on its own thread takes the listening server with it, and with the
    // server its accepted sockets and their Connections; only then is the thread stopped.
    QMetaObject::invokeMethod(
        impl->context, [impl] { delete impl->context; }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

quint16 HttpTestServer::port() const
{
    return d->port;
}

QString HttpTestServer::baseUrl(const QString &host) const
{
    // Every TLS mode, wrongName included, gives an https address.
    return (d->tls == Tls::off ? QStringLiteral("http://") : QStringLiteral("https://")) + host + u':' +
           QString::number(d->port);
}

QString HttpTestServer::url(const QString &pathAndQuery, const QString &host) const
{
    return baseUrl(host) + pathAndQuery;
}

void HttpTestServer::setHandler(TestHandler handler)
{
    std::lock_guard lock(d->mutex);
    d->handler = std::move(handler);
}

void HttpTestServer::route(const QByteArray &path, TestReply reply)
{
    // The fixed reply is copied into the handler and sent the same way every time.
    route(path, [reply](const TestRequest &) { return reply; });
}

void HttpTestServer::route(const QByteArray &path, TestHandler handler)
{
    std::lock_guard lock(d->mutex);
    // A later route for the same path replaces the earlier one.
    d->routes.insert(path, std::move(handler));
}

QList<TestRequest> HttpTestServer::requests() const
{
    std::lock_guard lock(d->mutex);
    // A copy, so tests read it while the server goes on logging.
    return d->log;
}

int HttpTestServer::requestCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->log.size());
}

int HttpTestServer::requestCount(const QByteArray &path) const
{
    std::lock_guard lock(d->mutex);
    // Counts requests to the exact path; queries do not take part.
    return int(
        std::count_if(d->log.begin(), d->log.end(), [&](const TestRequest &r) { return r.path == path; }));
}

void HttpTestServer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    // Only the log is cleared; connectionCount keeps counting from where it was.
    d->log.clear();
}

int HttpTestServer::connectionCount() const
{
    std::lock_guard lock(d->mutex);
    return d->connections;
}

void HttpTestServer::dropConnections()
{
    Impl *impl = d.get();
    // The sockets are aborted on the server thread; the list is emptied first, so each one is
    // aborted only once, and sockets already deleted are skipped.
    impl->onThread([impl] {
        QList<QPointer<QTcpSocket>> open;
        {
            std::lock_guard lock(impl->mutex);
            open = std::exchange(impl->open, {});
        }
        for (const auto &s : open) {
            if (s)
                s->abort();
        }
    });
}

} // namespace test_support
