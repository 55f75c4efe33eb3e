#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppController;
class FilePicker;
class HostFallback;
class PlayerLauncher;
class ItemOpener;
class DownloadManager;
class EpgStore;
class ImageLoader;
class UpdateChecker;

// What the screens' view models reach: the application controller and the process-wide services.
// QML only hands it on from the root to the view models; it shows nothing itself.
class UiServices : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/widgets/item_opener.h")
    Q_MOC_INCLUDE("ui/widgets/file_picker.h")
    Q_MOC_INCLUDE("ui/player/player_launcher.h")
    QML_ELEMENT
    QML_UNCREATABLE("made by start-up")

    Q_PROPERTY(ItemOpener *opener READ openerObject CONSTANT)
    Q_PROPERTY(FilePicker *filePicker READ filePicker CONSTANT)
    Q_PROPERTY(PlayerLauncher *player READ playerObject CONSTANT)

public:
    struct Parts
    {
        AppController *controller = nullptr;
        EpgStore *guide = nullptr;
        ImageLoader *images = nullptr;
        DownloadManager *downloads = nullptr;
        UpdateChecker *updates = nullptr;
        // The process's DNS fallback, which the player's stream rescue asks; may be none.
        std::shared_ptr<HostFallback> hostFallback;
        // The program's build number as the platform reports it; not always a number.
        QString buildNumber;
        // The program's version as the platform reports it ("1.4.0").
        QString version;
        // The data folder: copies of picked playlist files go there, and its files are measured.
        QString dataFolder;
        // Asks the user for a file; without one the window's file dialog is used.
        FilePicker *picker = nullptr;
        // The video site whose watch pages open trailers (a deployment value); empty for none.
        QString trailerSite;
    };

    explicit UiServices(Parts parts, QObject *parent = nullptr);

    AppController *controller() const { return m_parts.controller; }
    EpgStore *guide() const { return m_parts.guide; }
    ImageLoader *images() const { return m_parts.images; }
    DownloadManager *downloads() const { return m_parts.downloads; }
    UpdateChecker *updates() const { return m_parts.updates; }
    const QString &buildNumber() const { return m_parts.buildNumber; }
    const QString &version() const { return m_parts.version; }
    const QString &dataFolder() const { return m_parts.dataFolder; }
    FilePicker *filePicker() const { return m_parts.picker; }
    const QString &trailerSite() const { return m_parts.trailerSite; }
    ItemOpener &opener() const { return *m_opener; }
    ItemOpener *openerObject() const { return m_opener; }
    PlayerLauncher &player() const { return *m_player; }
    PlayerLauncher *playerObject() const { return m_player; }

    // Opens the playlist editor over the window: for a new playlist with an empty id, else for
    // the stored playlist of that id. Any screen may ask (the home page's "add a playlist"); the
    // shell shows the editor.
    Q_INVOKABLE void openPlaylistEditor(const QString &playlistId = {});

Q_SIGNALS:
    void playlistEditorRequested(const QString &playlistId);

private:
    Parts m_parts;
    ItemOpener *m_opener = nullptr;
    PlayerLauncher *m_player = nullptr;
};
