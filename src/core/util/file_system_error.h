#pragma once

#include <QString>

#include <stdexcept>

// A file could not be read or written. `message` is the platform's description, without the
// file's path when the path could carry a secret.
struct FileSystemError : std::runtime_error
{
    enum class Reason { other, accessDenied, alreadyExists, notFound };

    FileSystemError(Reason reason, const QString &message)
        : std::runtime_error(message.toStdString()), reason(reason)
    {}

    Reason reason;
    QString message() const { return QString::fromUtf8(what()); }
};
