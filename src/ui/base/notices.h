#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The short message at the bottom of the window. Whatever tells the user something in passing (a
// channel that did not open, a playback that could not be prepared, a title page's or a download's
// failed action) shows it here, and the window draws it.
class Notices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the services")

public:
    using QObject::QObject;

    Q_INVOKABLE void show(const QString &text);

Q_SIGNALS:
    // The window shows this text.
    void showRequested(const QString &text);
};
