/*
 * Resolves host names with getaddrinfo on a private pool of at most four threads, so a slow or
 * stuck lookup waits there while the caller only awaits a future. One resolver is made on first
 * use and shared by the whole process.
 */
#include "data/system_resolver.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <stdexcept>

namespace {

QList<QString> blockingLookup(const QString &host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // AF_UNSPEC asks for both IPv4 and IPv6 addresses, and SOCK_STREAM keeps one entry per address
    // instead of one per socket type. A nonzero code is thrown on the pool thread and reaches the
    // awaiting caller through the future.
    const int rc = getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
    if (rc != 0)
        throw std::runtime_error(std::string("Failed host lookup: ") + gai_strerror(rc));
    QList<QString> addresses;
    for (addrinfo *a = found; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void *raw = nullptr;
        if (a->ai_family == AF_INET)
            raw = &reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr;
        else if (a->ai_family == AF_INET6)
            raw = &reinterpret_cast<sockaddr_in6 *>(a->ai_addr)->sin6_addr;
        if (raw && inet_ntop(a->ai_family, raw, text, sizeof text)) {
            const QString address = QString::fromLatin1(text);
            // Repeated addresses are dropped and the first-seen order is kept.
            if (!addresses.contains(address))
                addresses.append(address);
        }
    }
    freeaddrinfo(found);
    return addresses;
}

class PlatformResolver : public SystemResolver
{
public:
    PlatformResolver() { m_pool.setMaxThreadCount(4); }

    QCoro::Task<QList<QString>> lookup(QString host) override
    {
        auto future = QtConcurrent::run(&m_pool, [host] { return blockingLookup(host); });
        co_return co_await future;
    }

private:
    QThreadPool m_pool;
};

} // namespace

std::shared_ptr<SystemResolver> SystemResolver::platform()
{
    static const auto resolver = std::make_shared<PlatformResolver>();
    return resolver;
}
