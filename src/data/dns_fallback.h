#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "core/net/host_fallback.h"
#include "core/net/http_client_factory.h"
#include "core/net/http_types.h"

class HttpClient;
class SystemResolver;

// Finds hosts that the system resolver cannot (providers' hosts are often blocked at the
// user's DNS) through three public DNS-over-HTTPS resolvers, addressed by IP literal. A host
// whose system lookup failed once is resolved this way for the rest of the run; connections
// to it keep checking TLS against its name.
class DnsFallback : public HostFallback
{
public:
    struct Limits
    {
        std::chrono::milliseconds systemLookup{6000};
        std::chrono::milliseconds dohRequest{6000};
    };
    // A resolver's answer holds a few records.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    // `resolvers`: three "address" or "address:port" texts ("[v6]:port" for IPv6), in order.
    DnsFallback(QList<QString> resolvers, std::shared_ptr<SystemResolver> system, Limits limits);
    DnsFallback(QList<QString> resolvers, std::shared_ptr<SystemResolver> system);
    ~DnsFallback() override;

    // The process's fallback, installed by start-up; none before.
    static std::shared_ptr<DnsFallback> shared();
    static void install(std::shared_ptr<DnsFallback> fallback);

    // An IP literal for the host, or none. One resolution per host at a time; a found address
    // stays for the run, a failed resolution is forgotten once it completes.
    QCoro::Task<std::optional<QString>> resolve(QString host) override;
    bool systemFailed(const QString &host) const override;
    // Asks the resolvers in order; any failure moves to the next. Never throws.
    QCoro::Task<std::optional<QString>> viaDoh(QString host);

private:
    struct Resolution;
    QCoro::Task<std::optional<QString>> systemLookup(const QString &host);
    QCoro::Task<std::optional<QString>> askResolver(int index, const QString &host);
    std::shared_ptr<HttpClient> dohClient();

    QList<QString> m_resolvers;
    std::shared_ptr<SystemResolver> m_system;
    Limits m_limits;
    QHash<QString, std::shared_ptr<Resolution>> m_cache;
    QSet<QString> m_systemFailed;
    std::shared_ptr<HttpClient> m_doh;
};

// The factory start-up installs: every client it makes connects through the DNS fallback.
// `base` adds settings every client shares (tests: their own certificate authority).
class DnsFallbackHttpOverrides : public HttpClientFactory
{
public:
    explicit DnsFallbackHttpOverrides(std::shared_ptr<DnsFallback> fallback, HttpClientOptions base = {});
    std::shared_ptr<HttpClient> createHttpClient(const HttpClientOptions &options) override;

private:
    std::shared_ptr<DnsFallback> m_fallback;
    HttpClientOptions m_base;
};
