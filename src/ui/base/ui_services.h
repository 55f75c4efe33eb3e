#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppController;
class DownloadManager;
class EpgStore;
class FilePicker;
class HostFallback;
class ImageLoader;
class Navigator;
class Notices;
class PlaybackService;
class PlayerLauncher;
class UpdateChecker;

// What the screens' view models reach: the application controller and the process-wide services,
// and what the screens make of them: the playback service, the window's notices, the player
// launcher over the playback service and the navigator over both. QML hands it to the view models
// only; it shows nothing itself.
//
// The launcher and the navigator belong to the screens' areas, above this room: the window's
// services (AppServices) make them and hand them in.
class UiServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by start-up")

public:
    // What the services are made from: the program's shared objects and the facts of its build.
    struct Inputs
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

    AppController *controller() const { return m_inputs.controller; }
    EpgStore *guide() const { return m_inputs.guide; }
    ImageLoader *images() const { return m_inputs.images; }
    DownloadManager *downloads() const { return m_inputs.downloads; }
    UpdateChecker *updates() const { return m_inputs.updates; }
    const std::shared_ptr<HostFallback> &hostFallback() const { return m_inputs.hostFallback; }
    const QString &buildNumber() const { return m_inputs.buildNumber; }
    const QString &version() const { return m_inputs.version; }
    const QString &dataFolder() const { return m_inputs.dataFolder; }
    FilePicker *filePicker() const { return m_inputs.picker; }
    const QString &trailerSite() const { return m_inputs.trailerSite; }
    PlaybackService &playback() const { return *m_playback; }
    PlaybackService *playbackObject() const { return m_playback; }
    Notices &notices() const { return *m_notices; }
    PlayerLauncher &player() const { return *m_player; }
    Navigator &navigator() const { return *m_navigator; }

protected:
    explicit UiServices(Inputs inputs, QObject *parent = nullptr);
    // Called once by the constructor of the window's services, with objects they own.
    void setOpeners(PlayerLauncher *player, Navigator *navigator);

private:
    Inputs m_inputs;
    PlaybackService *m_playback = nullptr;
    Notices *m_notices = nullptr;
    PlayerLauncher *m_player = nullptr;
    Navigator *m_navigator = nullptr;
};
