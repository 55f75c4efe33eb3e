#pragma once

#include "state/playback_job.h"
#include "ui/player/player_entry.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DetailModel;
class MediaItem;
class UiServices;

// Where an item picked in any grid or row goes: channels and radio stations play at once with
// the visible items of their kind as a queue, films and series open their title page; an item
// parental control hides opens nothing while its lock is closed. Every playback of the program
// goes through playJob().
class ItemOpener : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/detail/detail_model.h")
    QML_ELEMENT
    QML_UNCREATABLE("part of the services")

public:
    explicit ItemOpener(UiServices *services);

    // Opens the item; returns at once.
    void open(const MediaItem &item);
    // The same, completing when the page it opened has closed (at once when it showed a message).
    QCoro::Task<> openMediaItem(MediaItem item);
    // Plays a prepared job in the player page, completing when the page has closed. No job: the
    // user is told that playback could not be prepared, and nothing else happens.
    QCoro::Task<> playJob(std::optional<PlaybackJob> job, std::optional<PlayerQueue> queue = std::nullopt,
                          std::optional<QString> title = std::nullopt,
                          std::optional<QString> subtitle = std::nullopt);

    // A short message at the bottom of the window.
    void showMessage(const QString &text);

Q_SIGNALS:
    void message(const QString &text);
    // The window's root pushes the title page of this model; the model goes when the page closes.
    void titlePageRequested(DetailModel *page);

private:
    QCoro::Task<> playItem(MediaItem item);
    QCoro::Task<> openTitlePage(MediaItem item);

    QPointer<UiServices> m_services;
};
