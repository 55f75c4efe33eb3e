#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Asks the user for one file of any type. The program's picker has the window show the toolkit's
// file dialog (the window answers through deliver() and cancel()); tests put their own in its
// place by overriding pickFile().
class FilePicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the services")

public:
    using QObject::QObject;

    // The full path of the picked file, or none when the user cancelled. A pick asked for while
    // another is open cancels the older one.
    virtual QCoro::Task<std::optional<QString>> pickFile();

    // The window's dialog: a file was chosen, or the dialog was closed without one.
    Q_INVOKABLE void deliver(const QUrl &file);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    // The window shows its file dialog.
    void openRequested();
    // The answer to the open pick: a path, or the empty text when cancelled.
    void answered(const QString &path);
};
