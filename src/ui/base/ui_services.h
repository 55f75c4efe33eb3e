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
class PlaybackService;
class PlayerLauncher;
class UpdateChecker;

// What the screens' view models reach: the application controller and the process-wide services,
// and what it makes of them: the playback service, the player launcher over it and the navigator
// over both. QML only hands it on from the root to the view models; it shows nothing itself.
class UiServices : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/navigation/navigator.h")
    Q_MOC_INCLUDE("ui/base/file_picker.h")
    Q_MOC_INCLUDE("ui/player/player_launcher.h")
    QML_ELEMENT
    QML_UNCREATABLE("made by start-up")

    Q_PROPERTY(Navigator *navigator READ navigatorObject CONSTANT)
    Q_PROPERTY(FilePicker *filePicker READ filePicker CONSTANT)
    Q_PROPERTY(PlayerLauncher *player READ playerObject CONSTANT)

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

    explicit UiServices(Inputs inputs, QObject *parent = nullptr);

    AppController *controller() const { return m_inputs.controller; }
    EpgStore *guide() const { return m_inputs.guide; }
    ImageLoader *images() const { return m_inputs.images; }
    DownloadManager *downloads() const { return m_inputs.downloads; }
    UpdateChecker *updates() const { return m_inputs.updates; }
    const QString &buildNumber() const { return m_inputs.buildNumber; }
    const QString &version() const { return m_inputs.version; }
    const QString &dataFolder() const { return m_inputs.dataFolder; }
    FilePicker *filePicker() const { return m_inputs.picker; }
    const QString &trailerSite() const { return m_inputs.trailerSite; }
    PlaybackService &playback() const { return *m_playback; }
    PlaybackService *playbackObject() const { return m_playback; }
    PlayerLauncher &player() const { return *m_player; }
    PlayerLauncher *playerObject() const { return m_player; }
    Navigator &navigator() const { return *m_navigator; }
    Navigator *navigatorObject() const { return m_navigator; }

private:
    Inputs m_inputs;
    PlaybackService *m_playback = nullptr;
    PlayerLauncher *m_player = nullptr;
    Navigator *m_navigator = nullptr;
};
