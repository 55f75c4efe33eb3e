/*
 * Builds the engine's error types, each storing its message in std::runtime_error as UTF-8 and
 * reading it back through message(), with fixed texts for cancellation, status and size errors.
 */
#include "core/net/network_error.h"

#include "core/util/text.h"

NetworkError::NetworkError(const QString &message)
    : std::runtime_error(message.toStdString())
{}

QString NetworkError::message() const
{
    return QString::fromUtf8(what());
}

TimeoutError::TimeoutError(Phase phase, const QString &message)
    : NetworkError(message)
    , phase(phase)
{}

SocketError::SocketError(const QString &message, bool lookupFailed, int osError, bool cutOff)
    : NetworkError(message)
    , lookupFailed(lookupFailed)
    , osError(osError)
    , cutOff(cutOff)
{}

bool SocketError::isLookupError() const
{
    // A lookup failure is recognised from the flag or osError 7, else from the message containing
    // "lookup" or "no address" in any case.
    if (lookupFailed || osError == 7)
        return true;
    const QString lower = text::toLower(message());
    return lower.contains(u"lookup") || lower.contains(u"no address");
}

ProtocolError::ProtocolError(const QString &message, Reason reason)
    : NetworkError(message)
    , reason(reason)
{}

RequestCancelled::RequestCancelled()
    : NetworkError(QStringLiteral("The request was cancelled."))
{}

HttpStatusError::HttpStatusError(int status)
    : NetworkError(QStringLiteral("The server answered with HTTP status %1.").arg(status))
    , status(status)
{}

BodyTooLargeError::BodyTooLargeError(qint64 limit)
    : NetworkError(QStringLiteral("The answer is larger than %1 bytes.").arg(limit))
    , limit(limit)
{}
