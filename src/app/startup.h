#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

struct DeploymentConfig;
class AppController;
class CastController;
class DownloadManager;
class EpgStore;
class ImageLoader;
class JsonFileStore;
class SingleInstance;
class SyncManager;
class UpdateChecker;
class UserData;

// The program's services wired to the data folder, in the order they depend on each other, and
// the one application controller of the run made from them.
namespace startup {

// The platform name the update service knows this program by.
inline constexpr auto kPlatform = "linux";

// Start-up cannot go on: the data folder or the user data store is not available. The message is
// in the user's words and in the interface language.
struct StartupError : std::runtime_error
{
    StartupError(const QString &message, const std::string &cause);
    QString message;
};

// Another copy of the program has the data folder. `told`: it was asked to come to the front, and
// this start only has to end; otherwise `message` says in the user's words that the program is
// open already.
struct AlreadyRunning : std::runtime_error
{
    AlreadyRunning(bool told, const QString &message);
    bool told;
    QString message;
};

// The process-wide services start-up wires, and where the data folder and the user data store
// come from. The defaults are the program's own; tests replace them.
struct Environment
{
    std::function<QCoro::Task<QString>()> dataFolder;
    std::function<QCoro::Task<std::unique_ptr<UserData>>(QString dataFolder)> openUserData;
    // The system locale's name ("es_MX", "en_US").
    QString systemLanguageCode;
    ImageLoader *images = nullptr;
    DownloadManager *downloads = nullptr;
    // Starts the download manager on the data folder's store; DownloadManager::start unless set.
    std::function<QCoro::Task<>(DownloadManager &, std::shared_ptr<JsonFileStore>)> startDownloads;
    CastController *cast = nullptr;
    UpdateChecker *updates = nullptr;
    SyncManager *sync = nullptr;
    EpgStore *guide = nullptr;
    // Keeps the data folder to one copy of the program; none: no check.
    SingleInstance *instance = nullptr;

    // The data folder, the desktop's secure store and the process's single instances.
    static Environment program();
};

// Wires every service to the data folder and returns the controller, not yet started. The sync
// manager is started but not waited for. Throws StartupError when the data folder cannot be made
// or the user data store cannot be opened, and AlreadyRunning when another copy of the program
// has the data folder (before anything in it is read or written); a download manager that fails
// to start is left as it is and start-up goes on.
QCoro::Task<std::unique_ptr<AppController>> wire(DeploymentConfig config, Environment environment);

} // namespace startup
