#include "data/single_instance.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QtDebug>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// Only a process of this user may ask: the socket lies in a folder of the user's alone and its
// file is the user's alone, and the peer's own user is checked too.
bool isOwnUser(const QLocalSocket &socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}

// A request is one short line; anything longer is not one.
constexpr qint64 kLongestRequest = 64;

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{}

SingleInstance::~SingleInstance() = default;

SingleInstance &SingleInstance::shared()
{
    static SingleInstance *instance = new SingleInstance;
    return *instance;
}

bool SingleInstance::holdsLock() const
{
    return m_lock && m_lock->isLocked();
}

QString SingleInstance::socketName(const QString &dataFolder)
{
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray digest =
        QCryptographicHash::hash((canonical.isEmpty() ? dataFolder : canonical).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    const QString name =
        QStringLiteral("palimor-duru-player-") + QString::fromLatin1(digest) + QStringLiteral(".socket");
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime.isEmpty() ? dataFolder : runtime).filePath(name);
}

QCoro::Task<SingleInstance::Claim> SingleInstance::claim(QString dataFolder)
{
    if (m_first)
        co_return Claim::first;
    auto lock = std::make_unique<QLockFile>(QDir(dataFolder).filePath(QString::fromLatin1(kLockFile)));
    // Never taken over for its age: the program runs for days. A lock whose process is gone, or
    // is another program by now, is taken over all the same.
    lock->setStaleLockTime(0);
    const QString name = socketName(dataFolder);
    if (lock->tryLock(0)) {
        // Like every file of the data folder, for its owner alone.
        QFile::setPermissions(QDir(dataFolder).filePath(QString::fromLatin1(kLockFile)),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_lock = std::move(lock);
        m_first = true;
        listen(name);
        co_return Claim::first;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        // The folder cannot hold a lock (a file system without room or rights): that is no sign
        // of another copy, and the writes will tell the user.
        qWarning("The data folder's lock cannot be made");
        m_first = true;
        listen(name);
        co_return Claim::first;
    }

    // Another copy has the folder: it is asked to come to the front and answers when it heard.
    const QPointer<SingleInstance> self(this);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.state() == QLocalSocket::ConnectingState) {
        // Named: g++ 12 mishandles temporaries inside co_await expressions.
        auto connecting = qCoro(&socket, &QLocalSocket::connected, m_answerTimeout);
        co_await std::move(connecting);
    }
    if (!self || socket.state() != QLocalSocket::ConnectedState)
        co_return Claim::otherUnreachable;
    socket.write(kRaiseRequest);
    QByteArray answer;
    const auto deadline = std::chrono::steady_clock::now() + m_answerTimeout;
    // The answer may already be read in when the first copy has hung up.
    while (!answer.contains('\n') && answer.size() < kLongestRequest) {
        if (socket.bytesAvailable() > 0) {
            answer += socket.read(kLongestRequest);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (socket.state() != QLocalSocket::ConnectedState || left.count() <= 0)
            break;
        auto reading = qCoro(&socket, &QLocalSocket::readyRead, left);
        const auto read = co_await std::move(reading);
        if (!self)
            co_return Claim::otherUnreachable;
        if (!read)
            break;
    }
    co_return answer.startsWith(kRaiseAnswer) ? Claim::raisedOther : Claim::otherUnreachable;
}

void SingleInstance::listen(const QString &name)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
    if (m_server->listen(name))
        return;
    // A socket left by a copy that ended without closing it: the lock says nobody listens there.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError && holdsLock()) {
        QLocalServer::removeServer(name);
        if (m_server->listen(name))
            return;
    }
    qWarning("Later starts cannot reach this copy of the program: %s", qPrintable(m_server->errorString()));
}

void SingleInstance::serve()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isOwnUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kLongestRequest)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kLongestRequest);
            if (line == kRaiseRequest) {
                socket->write(kRaiseAnswer);
                socket->flush();
                Q_EMIT raiseRequested();
            }
            socket->disconnectFromServer();
        });
    }
}
