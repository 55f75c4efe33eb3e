#pragma once

#include "core/models/media_item.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppController;
class DetailModel;
class Notices;
class PlaybackService;
class PlayerLauncher;
class PlayerPageModel;
class QQuickItem;

// Where the screens go. An item picked in any grid or row: channels and radio stations play at
// once with the visible items of their kind as a queue, films and series open their title page;
// an item parental control hides opens nothing while its lock is closed. A channel whose playback
// is ready only once the page that asked for it is no longer shown opens nothing. The playlist
// editor: every screen asks for it here, and the shell shows it.
//
// Full pages reach the window one way: a factory makes the page's model (the title-page factory
// handed in here, the player launcher for the player), and the window pushes the page of the
// model the navigator hands it.
class Navigator : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/detail/detail_model.h")
    Q_MOC_INCLUDE("ui/player/player_page_model.h")
    QML_ELEMENT
    QML_UNCREATABLE("part of the services")

public:
    // Makes the model of the title page of a film or series; the model goes once its page has
    // closed.
    using TitlePageFactory = std::function<DetailModel *(const MediaItem &item)>;

    // `notices`: where failures to open are told (may be none).
    Navigator(AppController *controller, PlaybackService *playback, PlayerLauncher *player,
              TitlePageFactory titlePages, Notices *notices, QObject *parent = nullptr);

    // Whether the page that asked for an item is still shown.
    using StillShown = std::function<bool()>;
    // While the item is on screen: visible in a window. A page that went or was hidden (another
    // section, a full page over the shell) is no longer shown. None: shown for as long as asked.
    static StillShown whileShown(QQuickItem *page);

    // Opens the item; returns at once. `shown`: whether the page that asked is still shown (by
    // default it always is).
    void open(const MediaItem &item, StillShown shown = {});
    // The same, completing when the player page it opened has closed, or once the title page
    // was asked for or the failure told.
    QCoro::Task<> openMediaItem(MediaItem item, StillShown shown = {});

    // Opens the playlist editor over the window: for a new playlist with an empty id, else for
    // the stored playlist of that id.
    Q_INVOKABLE void openPlaylistEditor(const QString &playlistId = {});

Q_SIGNALS:
    // The window pushes the title page of this model.
    void titlePageRequested(DetailModel *page);
    // The window pushes the player page of this model (made by the player launcher).
    void playerPageRequested(PlayerPageModel *page);
    // The shell shows the playlist editor (an empty id for a new playlist).
    void playlistEditorRequested(const QString &playlistId);

private:
    QCoro::Task<> playItem(MediaItem item, StillShown shown);
    void openTitlePage(const MediaItem &item);
    void tell(const QString &text);

    QPointer<AppController> m_controller;
    QPointer<PlaybackService> m_playback;
    QPointer<PlayerLauncher> m_player;
    TitlePageFactory m_titlePages;
    QPointer<Notices> m_notices;
};
