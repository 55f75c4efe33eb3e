#include "ui/base/file_picker.h"

#include <QCoroSignal>

QCoro::Task<std::optional<QString>> FilePicker::pickFile()
{
    // A second pick ends the first one as cancelled.
    Q_EMIT answered(QString());
    // Asked for on the next turn of the loop, so that an answer given at once is not missed: the
    // wait below is listening by then.
    QMetaObject::invokeMethod(this, &FilePicker::openRequested, Qt::QueuedConnection);
    const QString path = co_await qCoro(this, &FilePicker::answered);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void FilePicker::deliver(const QUrl &file)
{
    Q_EMIT answered(file.isLocalFile() ? file.toLocalFile() : QString());
}

void FilePicker::cancel()
{
    Q_EMIT answered(QString());
}
