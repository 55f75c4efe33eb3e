#pragma once

#include "core/models/media_item.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppController;
class PlaybackService;
class PlayerLauncher;

// Where the screens go. An item picked in any grid or row: channels and radio stations play at
// once with the visible items of their kind as a queue, films and series ask the window for their
// title page; an item parental control hides opens nothing while its lock is closed. The
// playlist editor: every screen asks for it here, and the shell shows it.
class Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the services")

public:
    Navigator(AppController *controller, PlaybackService *playback, PlayerLauncher *player,
              QObject *parent = nullptr);

    // Opens the item; returns at once.
    void open(const MediaItem &item);
    // The same, completing when the player page it opened has closed, or once the title page
    // was asked for or a message shown.
    QCoro::Task<> openMediaItem(MediaItem item);

    // Opens the playlist editor over the window: for a new playlist with an empty id, else for
    // the stored playlist of that id.
    Q_INVOKABLE void openPlaylistEditor(const QString &playlistId = {});

    // A short message at the bottom of the window.
    void showMessage(const QString &text);

Q_SIGNALS:
    void message(const QString &text);
    // The window shows the title page of this film or series.
    void titlePageRequested(const MediaItem &item);
    // The shell shows the playlist editor (an empty id for a new playlist).
    void playlistEditorRequested(const QString &playlistId);

private:
    QCoro::Task<> playItem(MediaItem item);
    void openTitlePage(const MediaItem &item);

    QPointer<AppController> m_controller;
    QPointer<PlaybackService> m_playback;
    QPointer<PlayerLauncher> m_player;
};
