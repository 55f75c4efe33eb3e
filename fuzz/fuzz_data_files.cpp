// The program's own data files, read as the program reads them from its data folder (a damaged
// or foreign file must cost what it holds, never the program), and the sync service's answer
// merged into the user data. What is read and then written again must read back the same.
#include "fuzz_check.h"

#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/user_data.h"
#include "core/models/download_preferences.h"
#include "core/models/download_record.h"
#include "core/tmdb/file_tmdb_cache_store.h"
#include "core/util/json.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>

namespace {

using fuzz_check::require;

struct FixedClock final : Clock
{
    Instant now() const override { return Instant::fromMillis(1'700'000'000'000); }
};

template <typename T>
QCoro::Task<> driveTo(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done,
                      QEventLoop *loop)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

// The task run to its end on an event loop of its own (the file store hands large files to workers).
template <typename T>
T finish(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto driver = driveTo(std::move(task), &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void finish(QCoro::Task<> task)
{
    finish([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

struct Folder
{
    QTemporaryDir dir;
    // Empty again for every input.
    QString fresh()
    {
        QDir d(dir.path());
        for (const QString &name : d.entryList(QDir::Files | QDir::Hidden))
            d.remove(name);
        return dir.path();
    }
    void put(const QString &name, const QByteArray &bytes)
    {
        QFile f(QDir(dir.path()).filePath(name));
        require(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), "fixture written");
    }
};

Folder &folder()
{
    static Folder *f = [] {
        static int argc = 1;
        static char name[] = "fuzz_data_files";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        return new Folder;
    }();
    return *f;
}

template <typename Record>
std::string encoded(const Record &r)
{
    std::string out;
    json::Writer w(out);
    r.toJson(w);
    return out;
}

std::optional<json::Value> parsed(const std::string &text)
{
    return json::parse(QByteArrayView(text.data(), qsizetype(text.size())));
}

const FixedClock kClock;
const QString kPlaylist = QStringLiteral("p1");

std::unique_ptr<UserData> openStore(const QString &path)
{
    auto store = std::make_unique<UserData>(std::make_shared<DirectoryJsonFiles>(path),
                                            std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>()),
                                            kClock);
    finish(store->load());
    return store;
}

// The user data files: what the store read, each record written and read back, is the same.
void userDataFile(const QString &name, const QByteArray &bytes)
{
    Folder &f = folder();
    const QString path = f.fresh();
    f.put(name, bytes);
    const auto store = openStore(path);
    for (const Playlist &p : store->playlists())
        fuzz_check::requireRoundTrip(
            p, [](const json::Object &o) { return Playlist::fromJson(o, kClock); }, "playlist");
    fuzz_check::requireRoundTrip(store->settings(), &AppSettings::fromJson, "settings");
    for (const RecentEntry &r : store->recents())
        fuzz_check::requireRoundTrip(r, &RecentEntry::fromJson, "history line");
}

// The service's merged state, applied to the user data: what the merge stored reads back the same.
void syncAnswer(const QByteArray &bytes)
{
    const std::optional<json::Value> answer = json::parse(bytes);
    if (!answer || !answer->is_object())
        return;
    const QString path = folder().fresh();
    const auto store = openStore(path);
    store->toggleFavorite(kPlaylist, QStringLiteral("live-1"));
    store->toggleWatchLater(kPlaylist, QStringLiteral("movie-2"));
    store->setWatched(true, kPlaylist, QStringLiteral("episode-3"));
    const UserData::UrlFor urlFor = [](const QString &itemId, const std::optional<QString> &ext) {
        return Uri::parse(QStringLiteral("http://panel.example/") + itemId + u'.' + ext.value_or(QStringLiteral("mp4")));
    };
    store->applySync(kPlaylist, answer->get_object(), urlFor);
    finish(store->flush());

    const auto reread = openStore(path);
    // Favourites and seen marks are sets, kept sorted in their files: a restart reads them back in
    // that order, whatever order the merge gave them.
    const auto sorted = [](QList<QString> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    require(sorted(reread->favoriteIds(kPlaylist)) == sorted(store->favoriteIds(kPlaylist)), "favourites read back");
    require(reread->watchLaterIds(kPlaylist) == store->watchLaterIds(kPlaylist), "watch later read back");
    require(sorted(reread->watchedIds(kPlaylist)) == sorted(store->watchedIds(kPlaylist)), "watched marks read back");
    require(fuzz_check::alike(reread->recents(), store->recents()), "history read back");
}

// A playlist's catalogue cache: read, written again and read back, the same file.
void catalogueCache(const QByteArray &bytes)
{
    Folder &f = folder();
    const QString path = f.fresh();
    f.put(DataFiles::catalog(kPlaylist), bytes);
    const auto store = openStore(path);
    const std::optional<PlaylistContent> content = finish(store->loadCatalog(kPlaylist));
    // The file is read a part at a time, never as one document, and reads as its document does.
    const std::optional<json::Value> document = json::parseDocument(bytes);
    require(content.has_value() == (document && document->is_object()),
            "a catalogue exactly when the file holds an object");
    if (!content)
        return;
    require(encoded(*content) == encoded(PlaylistContent::fromJson(document->get_object())),
            "the catalogue its document holds");
    finish(store->saveCatalog(kPlaylist, *content));
    const std::optional<PlaylistContent> again = finish(store->loadCatalog(kPlaylist));
    require(again && encoded(*again) == encoded(*content), "the catalogue reads back as it was saved");
}

// The film database's cache file, the same way.
void titleCache(const QByteArray &bytes)
{
    Folder &f = folder();
    const QString path = f.fresh();
    f.put(QString::fromLatin1(FileTmdbCacheStore::kFileName), bytes);
    FileTmdbCacheStore store(path);
    const std::optional<TmdbCacheContents> contents = finish(store.read());
    if (!contents)
        return;
    finish(store.write(*contents));
    const std::optional<TmdbCacheContents> again = finish(store.read());
    require(again && encoded(*again) == encoded(*contents), "the title cache reads back as it was saved");
}

// The download list and the download preferences, read as the download manager reads them.
void downloadFiles(const QByteArray &bytes)
{
    const std::optional<json::Value> document = json::parse(bytes);
    if (!document)
        return;
    const Instant now = kClock.now();
    if (document->is_array()) {
        for (const json::Value &element : document->get_array()) {
            const auto record = DownloadRecord::fromJson(element, now);
            if (!record)
                continue;
            const auto form = parsed(encoded(*record));
            const auto again = form ? DownloadRecord::fromJson(*form, now) : std::nullopt;
            if (!fuzz_check::alike(again, record))
                std::fprintf(stderr, "written:   %s\nread back: %s\n", encoded(*record).c_str(),
                             again ? encoded(*again).c_str() : "nothing");
            require(fuzz_check::alike(again, record), "a download reads back as it was saved");
        }
    }
    DownloadPreferences preferences;
    preferences.read(*document);
    const auto form = parsed(encoded(preferences));
    DownloadPreferences again;
    require(form.has_value(), "preferences written");
    again.read(*form);
    require(fuzz_check::alike(again, preferences), "the preferences read back as they were saved");
}

const char *const kUserDataFiles[] = {"playlists.json", "settings.json", "favorites.json",
                                      "watch-later.json", "watched.json",  "recents.json"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = fuzz_check::bytes(data + 1, size - 1);
    const int which = data[0] % 10;
    if (which < 6)
        userDataFile(QString::fromLatin1(kUserDataFiles[which]), bytes);
    else if (which == 6)
        syncAnswer(bytes);
    else if (which == 7)
        catalogueCache(bytes);
    else if (which == 8)
        titleCache(bytes);
    else
        downloadFiles(bytes);
    return 0;
}
