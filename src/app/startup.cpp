#include "app/startup.h"

#include "core/catalog/catalog_loader.h"
#include "core/data/directory_json_files.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/tmdb/file_tmdb_cache_store.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/address_credentials.h"
#include "core/util/clock.h"
#include "core/util/private_files.h"
#include "data/app_data_directory.h"
#include "data/cache_prefs.h"
#include "data/deployment_config.h"
#include "data/dns_fallback.h"
#include "data/download_manager.h"
#include "data/image_loader.h"
#include "data/open_user_data.h"
#include "data/single_instance.h"
#include "player/cast_controller.h"
#include "player/stream_rescue.h"
#include "state/app_controller.h"
#include "state/epg_store.h"
#include "state/sync_manager.h"
#include "state/update_checker.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QtConcurrentRun>
#include <QtDebug>

namespace startup {

namespace {

using RescuedAddress = DownloadManager::RescuedAddress;

// A failed download gets a second chance at the address the stream rescue finds for it.
QCoro::Task<std::optional<RescuedAddress>> rescueDownload(QString url, QString userAgent)
{
    const std::optional<Uri> address = Uri::parse(url);
    if (!address)
        co_return std::nullopt;
    PlaybackSource source;
    source.url = *address;
    source.userAgent = userAgent;
    auto rescuing = stream_rescue::rescueSource(std::move(source), DnsFallback::shared());
    const std::optional<PlaybackSource> rescued = co_await rescuing;
    if (!rescued)
        co_return std::nullopt;
    RescuedAddress result{rescued->url.toString(), {}};
    for (const auto &[name, value] : rescued->headers)
        result.headers.append({name.toUtf8(), value.toUtf8()});
    co_return result;
}

// The masked address of a download made in an earlier run, with the playlist's password again,
// or the list's own address of the item.
QCoro::Task<Uri> completeDownloadAddress(QPointer<UserData> store, QString playlistId, QString itemId,
                                         Uri masked)
{
    if (!store)
        throw std::runtime_error("the application is closing");
    auto completing = store->completeAddress(std::move(playlistId), std::move(masked), std::move(itemId));
    co_return co_await completing;
}

// Runs on its own timers from here on; its failures stay inside it.
QCoro::Task<> startSync(SyncManager &sync, QPointer<AppController> controller,
                        std::shared_ptr<JsonFileStore> files)
{
    try {
        auto starting = sync.start(*controller, std::move(files));
        co_await starting;
    } catch (const std::exception &e) {
        qWarning("Synchronisation did not start: %s", e.what());
    }
}

// clang-format off
QString dataFolderMessage()
{
    return localized::tr(u"No se pudo crear la carpeta de datos del programa. Comprueba que tu carpeta personal tenga espacio libre y permita escribir.");
}

QString alreadyRunningMessage()
{
    return localized::tr(u"Palimor DURU Player ya está abierto. Si no ves su ventana, ciérralo e inténtalo de nuevo.");
}

QString userDataMessage()
{
    return localized::tr(u"No se pudieron abrir los datos guardados del programa.");
}
// clang-format on

std::shared_ptr<JsonFileStore> folderFiles(const QString &folder)
{
    return std::make_shared<DirectoryJsonFiles>(folder);
}

// What earlier versions left readable by every user of the machine (the data folder with its
// history and caches, the downloaded videos and the list of downloads) is closed once. The
// artwork cache may hold thousands of files, so the walk runs on a worker and nobody waits.
// The facility keeps its task list beside the downloads folder.
QString taskListFolder(const DownloadManager &downloads)
{
    return QFileInfo(downloads.folder()).path();
}

void tightenInBackground(const QString &dataFolder, const DownloadManager &downloads)
{
    const QString downloadsFolder = downloads.folder();
    const QString taskList =
        QDir(taskListFolder(downloads)).filePath(QString::fromLatin1(DownloadFacility::kTaskListFile));
    const QStringList paths{dataFolder, downloadsFolder, taskList};
    (void)QtConcurrent::run([paths] { private_files::tighten(paths); });
}

} // namespace

StartupError::StartupError(const QString &text, const std::string &cause)
    : std::runtime_error(cause)
    , message(text)
{}

AlreadyRunning::AlreadyRunning(bool toldIt, const QString &text)
    : std::runtime_error("another copy of the program has the data folder")
    , told(toldIt)
    , message(text)
{}

Environment Environment::program()
{
    Environment environment;
    environment.dataFolder = [] { return app_data_directory::appDataDirectory(); };
    // The store resolves the same folder itself.
    environment.openUserData = [](QString) { return ::openUserData(); };
    environment.systemLanguageCode = QLocale::system().name();
    environment.images = &ImageLoader::shared();
    environment.downloads = &DownloadManager::shared();
    environment.cast = &CastController::shared();
    environment.updates = &UpdateChecker::shared();
    environment.sync = &SyncManager::shared();
    environment.guide = &EpgStore::shared();
    environment.instance = &SingleInstance::shared();
    return environment;
}

QCoro::Task<std::unique_ptr<AppController>> wire(DeploymentConfig config, Environment environment)
{
    // The data folder; nothing can be kept without it.
    QString folder;
    try {
        auto resolving = environment.dataFolder();
        folder = co_await resolving;
    } catch (const std::exception &e) {
        throw StartupError(dataFolderMessage(), e.what());
    }

    // One copy of the program per data folder: two would write over each other's changes.
    if (environment.instance) {
        auto claiming = environment.instance->claim(folder);
        const SingleInstance::Claim claim = co_await claiming;
        if (claim != SingleInstance::Claim::first)
            throw AlreadyRunning(claim == SingleInstance::Claim::raisedOther, alreadyRunningMessage());
        // No write can be under way now: what writes cut short by a crash left goes.
        if (environment.instance->holdsLock()) {
            DirectoryJsonFiles::removeLeftoverTemporaries(folder);
            DirectoryJsonFiles::removeLeftoverTemporaries(taskListFolder(*environment.downloads));
        }
    }
    tightenInBackground(folder, *environment.downloads);

    // The user data store. A secure store that cannot be reached reads as empty and does not stop
    // it; storing a secret later tells the user.
    std::unique_ptr<UserData> data;
    try {
        auto opening = environment.openUserData(folder);
        data = co_await opening;
    } catch (const std::exception &e) {
        throw StartupError(userDataMessage(), e.what());
    }

    // Languages.
    Localized::setSystemLanguageCode(environment.systemLanguageCode);
    Localized::setCurrent(data->settings().language);

    // Artwork.
    ImageLoader &images = *environment.images;
    try {
        images.attach(folder);
    } catch (const std::exception &e) {
        // Its cache folder lives inside the data folder, so the user's remedy is the same.
        throw StartupError(dataFolderMessage(), e.what());
    }
    images.setUserAgent(data->settings().userAgent);

    // Downloads: a manager that cannot start leaves the rest of the program running.
    DownloadManager &downloads = *environment.downloads;
    try {
        downloads.setUserAgent(data->settings().userAgent);
        downloads.setStreamRescue(&rescueDownload);
        // Needed from the start on: downloads left from the last run resume with their full address.
        const QPointer<UserData> store(data.get());
        downloads.setAddressCompleter([store](QString playlistId, QString itemId, Uri masked) {
            return completeDownloadAddress(store, std::move(playlistId), std::move(itemId),
                                           std::move(masked));
        });
        downloads.setAddressMasker([store](const QString &playlistId, const Uri &address) {
            return store ? store->maskedAddress(playlistId, address) : address_credentials::mask(address);
        });
        auto starting = environment.startDownloads
                            ? environment.startDownloads(downloads, folderFiles(folder))
                            : downloads.start(folderFiles(folder));
        co_await starting;
    } catch (const std::exception &e) {
        qWarning("The downloads did not start: %s", e.what());
    }

    auto casting = environment.cast->initialize();
    co_await casting;

    UpdateChecker &updates = *environment.updates;
    updates.setWebServiceBase(config.webServiceBase);
    updates.setDownloadSite(config.downloadSite);
    updates.setFiles(folderFiles(folder));
    updates.setPlatform(QString::fromLatin1(kPlatform));

    auto prefs = std::make_unique<CachePrefs>(folderFiles(folder), Clock::system(), images);
    auto loadingPrefs = prefs->load();
    co_await loadingPrefs;

    // The callback is asked at every request, so a change of language needs no restart.
    auto tmdb = std::make_unique<TmdbService>(
        TmdbSettings{config.tmdbApiKey, config.tmdbApiBase, config.tmdbImageBase},
        std::make_shared<FileTmdbCacheStore>(folder), [] { return Localized::usesEnglish(); });
    auto loadingTmdb = tmdb->load();
    co_await loadingTmdb;

    CatalogLoader loader(catalog_loader::dataFolderReader(folder));

    AppControllerServices services;
    services.images = &images;
    services.guide = environment.guide;
    services.downloads = &downloads;
    auto controller = std::make_unique<AppController>(std::move(prefs), std::move(data), std::move(loader),
                                                      std::move(tmdb), services);

    // The catalogues are read while the window is made; the shell's start finishes with them.
    controller->readStoredCatalogsAhead();
    const QPointer<AppController> guarded(controller.get());

    SyncManager &sync = *environment.sync;
    sync.setAccountCode(config.syncAccountCode);
    (void)startSync(sync, guarded, folderFiles(folder));

    co_return controller;
}

} // namespace startup
