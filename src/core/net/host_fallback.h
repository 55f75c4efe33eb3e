#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// A second way to find a host's address when the system resolver cannot: what the HTTP engine
// asks of the DNS fallback for each connection.
class HostFallback
{
public:
    virtual ~HostFallback() = default;
    // Whether the system lookup of this host has failed before: its connections then go to the
    // address from resolve() straight away.
    virtual bool systemFailed(const QString &host) const = 0;
    // An address (IP literal text) for the host, or none.
    virtual QCoro::Task<std::optional<QString>> resolve(QString host) = 0;
};
