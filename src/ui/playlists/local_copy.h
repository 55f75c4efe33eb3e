#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

// The copy of a picked playlist file in the data folder. It is written beside its final name
// first and only put in place by commit(), so a copy that fails or is abandoned leaves a stored
// file of the same name untouched.
namespace local_copy {

// A written copy that is not yet in place. Dropping it without commit() deletes it.
class PendingCopy
{
public:
    PendingCopy(QString written, QString target);
    PendingCopy(PendingCopy &&other) noexcept;
    PendingCopy &operator=(PendingCopy &&other) noexcept;
    PendingCopy(const PendingCopy &) = delete;
    PendingCopy &operator=(const PendingCopy &) = delete;
    ~PendingCopy();

    const QString &target() const { return m_target; }
    // Replaces the target with the copy in one rename. Throws FileSystemError.
    void commit();

private:
    QString m_written;
    QString m_target;
};

// The name without its extension: the part before the last "." unless that "." is the first
// character ("Canales.M3U" gives "Canales", ".m3u" stays as it is).
QString stemOf(const QString &fileName);
// The extension of the copy: the text after the last ".", when that "." is neither the first
// nor the last character; otherwise "txt".
QString extensionOf(const QString &fileName);

// Reads `source` whole and writes it, flushed to disk, beside `folder`/`name`. Runs on a worker.
// Throws FileSystemError when the source cannot be read or the copy cannot be written.
QCoro::Task<PendingCopy> prepare(QString source, QString folder, QString name);

} // namespace local_copy
