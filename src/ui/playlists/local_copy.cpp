/*
 * Copies a picked file into the data folder in two stages. prepare() runs writeBeside() on a
 * QtConcurrent worker, which reads the source whole and writes it to a uniquely named file in the
 * target's folder. It then hands back a PendingCopy that owns that file. PendingCopy deletes the
 * file when it is destroyed or assigned over, unless commit() has renamed it onto the target.
 * Failures in either stage are thrown as FileSystemError.
 */
#include "ui/playlists/local_copy.h"

#include "core/util/file_system_error.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtConcurrent>

#include <cstdio>
#include <optional>
#include <unistd.h>
#include <utility>

namespace local_copy {

namespace {

FileSystemError errorOf(const QFileDevice &file)
{
    // Only permission failures get a reason of their own; every other device error maps to other
    // and keeps Qt's message.
    const auto reason = file.error() == QFileDevice::PermissionsError ? FileSystemError::Reason::accessDenied
                                                                      : FileSystemError::Reason::other;
    return FileSystemError(reason, file.errorString());
}

// This result is passed back from the worker: written is empty exactly when error is set.
struct Outcome
{
    QString written;
    std::optional<FileSystemError> error;
};

// On a worker: the whole source into a new file beside the target, on disk before it returns.
Outcome writeBeside(const QString &source, const QString &target)
{
    using Reason = FileSystemError::Reason;
    QFile in(source);
    if (!in.exists())
        return {{}, FileSystemError(Reason::notFound, QStringLiteral("No such file or directory"))};
    if (!in.open(QIODevice::ReadOnly))
        return {{}, errorOf(in)};
    const QByteArray bytes = in.readAll();
    // A read error after a successful open is checked separately, because readAll still returns
    // whatever it got.
    if (in.error() != QFileDevice::NoError)
        return {{}, errorOf(in)};

    // QTemporaryFile replaces XXXXXX with a unique part, which keeps the file in the target's
    // folder for the rename in commit().
    QTemporaryFile out(target + QStringLiteral(".XXXXXX.part"));
    // Auto-removal is off so the file outlives this function. From here on it is removed only by
    // the failure branch below or by PendingCopy.
    out.setAutoRemove(false);
    if (!out.open())
        return {{}, errorOf(out)};
    const QString written = out.fileName();
    // A short write, a failed flush or a failed fsync each count as failure; fsync puts the bytes
    // on disk before the rename can expose them.
    const bool ok = out.write(bytes) == bytes.size() && out.flush() && ::fsync(out.handle()) == 0;
    if (!ok) {
        const FileSystemError error =
            out.error() != QFileDevice::NoError
                ? errorOf(out)
                : FileSystemError(Reason::other, QStringLiteral("The copy could not be written"));
        out.close();
        QFile::remove(written);
        return {{}, error};
    }
    out.close();
    return {written, std::nullopt};
}

} // namespace

PendingCopy::PendingCopy(QString written, QString target)
    : m_written(std::move(written))
    , m_target(std::move(target))
{}

// The moved-from object is left with an empty path, so its destructor does not delete the file now
// owned here.
PendingCopy::PendingCopy(PendingCopy &&other) noexcept
    : m_written(std::exchange(other.m_written, QString()))
    , m_target(std::move(other.m_target))
{}

PendingCopy &PendingCopy::operator=(PendingCopy &&other) noexcept
{
    if (this != &other) {
        // The file held so far is deleted before the other object's file is taken over, as the
        // destructor would do.
        if (!m_written.isEmpty())
            QFile::remove(m_written);
        m_written = std::exchange(other.m_written, QString());
        m_target = std::move(other.m_target);
    }
    return *this;
}

PendingCopy::~PendingCopy()
{
    if (!m_written.isEmpty())
        QFile::remove(m_written);
}

void PendingCopy::commit()
{
    if (m_written.isEmpty())
        return;
    // rename() replaces the target in one step; QFile::rename would refuse an existing target.
    if (std::rename(QFile::encodeName(m_written).constData(), QFile::encodeName(m_target).constData()) != 0)
        throw FileSystemError(FileSystemError::Reason::other,
                              QStringLiteral("The copy could not be put in place"));
    // After a successful rename the destructor has nothing left to remove. After a failed rename
    // the path is kept, so the destructor deletes the copy.
    m_written.clear();
}

QString stemOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.first(dot) : fileName;
}

QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0 || dot == fileName.size() - 1)
        return QStringLiteral("txt");
    return fileName.sliced(dot + 1);
}

QCoro::Task<PendingCopy> prepare(QString source, QString folder, QString name)
{
    // The target path is built here and captured by value, together with the source, into the
    // worker's lambda.
    const QString target = QDir(folder).filePath(name);
    auto future = QtConcurrent::run([source, target] { return writeBeside(source, target); });
    Outcome outcome = co_await future;
    // A failure on the worker is rethrown here, so the caller sees it as an exception from the
    // task.
    if (outcome.error)
        throw *outcome.error;
    co_return PendingCopy(std::move(outcome.written), target);
}

} // namespace local_copy
