#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class MediaItem;

// Where an item picked in any grid or row goes: channels and radio stations play, films and
// series open their title page. Until those pages exist the user is told so.
class ItemOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the services")

public:
    explicit ItemOpener(QObject *parent = nullptr);

    void open(const MediaItem &item);

Q_SIGNALS:
    // The page the item would open is not part of the program yet.
    void unavailable(const QString &message);
};
