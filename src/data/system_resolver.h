#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

// The operating system's name lookup, behind an interface so tests can replace it.
class SystemResolver
{
public:
    virtual ~SystemResolver() = default;
    // The host's addresses as IP literal texts, in the order the system gives them. Throws on
    // failure; may never finish (callers bound the wait).
    virtual QCoro::Task<QList<QString>> lookup(QString host) = 0;

    // getaddrinfo on threads of its own (a stuck lookup never holds up other work).
    static std::shared_ptr<SystemResolver> platform();
};
