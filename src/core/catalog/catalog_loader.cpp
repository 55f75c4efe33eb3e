#include "core/catalog/catalog_loader.h"

#include "core/data/directory_json_files.h"
#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/net/network_error.h"
#include "core/net/playlist_download.h"
#include "core/parsers/playlist_parser.h"
#include "core/parsers/playlist_utils.h"
#include "core/util/address_credentials.h"
#include "core/util/big_block.h"
#include "core/util/clock.h"
#include "core/util/entry_limit.h"
#include "core/util/file_system_error.h"
#include "core/util/out_of_memory.h"
#include "core/util/text.h"
#include "core/xtream/xtream_error.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>

namespace {

// The task's result; when it fails, the first failure of the group is kept in `firstFailure`
// (in the order the failures happen, not the order the tasks are awaited) and an empty value
// stands in.
template <typename T>
QCoro::Task<T> keepingFirstFailure(QCoro::Task<T> task, std::shared_ptr<std::exception_ptr> firstFailure)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        if (!*firstFailure)
            *firstFailure = std::current_exception();
    }
    co_return T();
}

QCoro::Task<LoadedCatalog> loadXtream(XtreamClient client)
{
    // An expired or wrong account never reaches the list requests.
    co_await client.accountInfo();

    // All six start at once (tasks run up to their first wait when created), sharing one budget
    // of entries: together they make one catalogue.
    auto failure = std::make_shared<std::exception_ptr>();
    auto budget = std::make_shared<EntryBudget>();
    auto liveCategoriesTask = keepingFirstFailure(client.categories(MediaKind::live, budget), failure);
    auto liveTask = keepingFirstFailure(client.liveStreams(budget), failure);
    auto movieCategoriesTask = keepingFirstFailure(client.categories(MediaKind::movie, budget), failure);
    auto moviesTask = keepingFirstFailure(client.movies(budget), failure);
    auto seriesCategoriesTask = keepingFirstFailure(client.categories(MediaKind::series, budget), failure);
    auto seriesTask = keepingFirstFailure(client.series(budget), failure);
    const QList<MediaCategory> liveCategories = co_await std::move(liveCategoriesTask);
    const QList<MediaItem> live = co_await std::move(liveTask);
    const QList<MediaCategory> movieCategories = co_await std::move(movieCategoriesTask);
    const QList<MediaItem> movies = co_await std::move(moviesTask);
    const QList<MediaCategory> seriesCategories = co_await std::move(seriesCategoriesTask);
    const QList<MediaItem> series = co_await std::move(seriesTask);
    if (*failure)
        std::rethrow_exception(*failure);

    // Hundreds of thousands of items: the radio split and the counts run on a worker.
    auto future = QtConcurrent::run([=] {
        return catalog_loader::assembleXtream(live, liveCategories, movieCategories, movies, series,
                                              seriesCategories);
    });
    LoadedCatalog catalog;
    catalog.content = co_await future;
    catalog.format = PlaylistFormat::auto_;
    co_return catalog;
}

// The catalogue of a list text, with the list's password masked in its addresses.
LoadedCatalog assembleMasked(PlaylistBytes text, PlaylistFormat format, const QString &password)
{
    LoadedCatalog catalog = catalog_loader::assembleFile(std::move(text), format);
    catalog_loader::maskPassword(catalog.content, password);
    return catalog;
}

QCoro::Task<LoadedCatalog> assembleText(PlaylistBytes text, PlaylistFormat format, QString password = {})
{
    if (text.size() <= catalog_loader::kInPlaceTextLimit)
        co_return assembleMasked(std::move(text), format, password);
    // The text is read for this alone: its memory goes back as it is read.
    auto future = QtConcurrent::run([text = std::move(text), format, password = std::move(password)]() mutable {
        return assembleMasked(std::move(text), format, password);
    });
    co_return co_await future;
}

inline bool isAsciiWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// `word` (itself made of word characters) standing alone: ECMAScript's \bword\b.
bool containsWord(QStringView text, QStringView word)
{
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !isAsciiWordCharacter(text[at - 1])) &&
            (end == text.size() || !isAsciiWordCharacter(text[end])))
            return true;
    }
    return false;
}

struct FileOutcome
{
    std::optional<PlaylistBytes> text;
    std::optional<FileSystemError> error;
};

FileSystemError::Reason reasonOf(QFileDevice::FileError error)
{
    return error == QFileDevice::PermissionsError ? FileSystemError::Reason::accessDenied
                                                  : FileSystemError::Reason::other;
}

// Runs on a worker. Messages are short platform-style descriptions without the path: the caller
// shows them after its own words.
FileOutcome readTextFile(const QString &path)
{
    using Reason = FileSystemError::Reason;
    const QFileInfo info(path);
    if (!info.exists())
        return {std::nullopt, FileSystemError(Reason::notFound, QStringLiteral("No such file or directory"))};
    if (!info.isFile())
        return {std::nullopt, FileSystemError(Reason::other, QStringLiteral("Not a regular file"))};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, FileSystemError(reasonOf(file.error()), file.errorString())};
    file.close();
    // Into a block with huge pages: a list of tens of megabytes would touch thousands of pages.
    QString error;
    auto bytes = big_block::readFile(path, &error);
    if (!bytes)
        return {std::nullopt, FileSystemError(Reason::other, error)};
    auto text = PlaylistBytes::strictUtf8(bytes->bytes, bytes->owner);
    if (!text)
        return {std::nullopt, FileSystemError(Reason::other, QStringLiteral("Not UTF-8 text"))};
    return {std::move(text), std::nullopt};
}

QCoro::Task<PlaylistBytes> readTextOnWorker(QString path)
{
    // The future and whoever waits on it keep copies of its result for a while, so the outcome
    // comes in a holder of its own: the text must be held by the caller alone, so that its memory
    // can go back as it is read.
    auto future = QtConcurrent::run([path] { return std::make_shared<FileOutcome>(readTextFile(path)); });
    const std::shared_ptr<FileOutcome> outcome = co_await future;
    if (outcome->error)
        throw *outcome->error;
    co_return std::move(*outcome->text);
}

QCoro::Task<PlaylistBytes> readDataFolderFile(QString folder, QString name)
{
    // The name comes from the stored playlist: it may only ever reach a file of the folder.
    if (!DirectoryJsonFiles::isPlainName(name))
        throw FileSystemError(FileSystemError::Reason::accessDenied,
                              QStringLiteral("Not a file name of the data folder"));
    co_return co_await readTextOnWorker(QDir(folder).filePath(name));
}

} // namespace

CatalogLoader::CatalogLoader(LocalFileReader readLocalFile)
    : m_readLocalFile(std::move(readLocalFile))
{}

CatalogLoader::CatalogLoader(LocalTextReader readLocalText)
    : m_readLocalFile([read = std::move(readLocalText)](QString name) -> QCoro::Task<PlaylistBytes> {
        // Copied before the first wait, like the loader's own copy of the reader.
        const LocalTextReader reader = read;
        const QString text = co_await reader(std::move(name));
        co_return PlaylistBytes::fromText(text);
    })
{}

XtreamClient CatalogLoader::xtreamClient(const Playlist &playlist, const QString &password,
                                         const QString &userAgent) const
{
    auto server = XtreamClient::normalizedServerUrl(playlist.serverURL);
    if (!server)
        throw XtreamError(XtreamErrorKind::badServerUrl);
    return XtreamClient(
        XtreamCredentials{.server = std::move(*server), .username = playlist.username, .password = password},
        userAgent, http_client_factory::shared(), XtreamClient::kTimeout);
}

QCoro::Task<LoadedCatalog> CatalogLoader::load(Playlist playlist, QString password, QString userAgent) const
{
    auto loading = loadUnguarded(std::move(playlist), std::move(password), std::move(userAgent));
    try {
        co_return co_await std::move(loading);
    } catch (...) {
        // Workers hand their failures over wrapped; a list too large for this machine's memory is
        // told as such.
        std::rethrow_exception(out_of_memory::typed(std::current_exception()));
    }
}

QCoro::Task<LoadedCatalog> CatalogLoader::loadUnguarded(Playlist playlist, QString password,
                                                        QString userAgent) const
{
    switch (playlist.kind) {
    case PlaylistKind::xtream: {
        XtreamClient client = xtreamClient(playlist, password, userAgent);
        co_return co_await loadXtream(std::move(client));
    }
    case PlaylistKind::localFile: {
        if (!playlist.localFileName)
            throw XtreamError(XtreamErrorKind::emptyResponse);
        // Copied before the first wait: the loader is not needed once the read has started.
        const LocalFileReader reader = m_readLocalFile;
        auto read = reader(*playlist.localFileName);
        PlaylistBytes text = co_await std::move(read);
        co_return co_await assembleText(std::move(text), playlist.format);
    }
    case PlaylistKind::remoteUrl:
        break;
    }
    auto address = Uri::parse(text::trimmed(playlist.sourceURLString));
    if (!address || !address->hasScheme())
        throw XtreamError(XtreamErrorKind::badServerUrl);
    // List addresses are stored with their password masked; the download needs the real one.
    if (!password.isEmpty() && address_credentials::isMasked(*address))
        address = address_credentials::complete(*address, password);
    auto download = playlist_download::downloadPlaylistBytes(address->toString(), userAgent);
    PlaylistBytes text;
    try {
        text = co_await std::move(download);
    } catch (const HttpStatusError &e) {
        // A refused list address reads, for the user, like a refused panel request.
        throw XtreamError::http(e.status);
    }
    // Items of a list whose address carries the account's password carry it too: the catalogue
    // keeps it masked, and playing an item fills it in again.
    co_return co_await assembleText(std::move(text), playlist.format, std::move(password));
}

namespace catalog_loader {

namespace {

LoadedCatalog assembled(PlaylistParseResult result)
{
    LoadedCatalog catalog;
    for (const MediaKind kind : enumValues<MediaKind>()) {
        QList<MediaItem> items;
        for (const MediaItem &item : result.items) {
            if (item.kind() == kind)
                items.append(item);
        }
        catalog.content.setItems(kind, std::move(items));
        catalog.content.setCategories(kind, playlist_utils::categoriesFrom(result.items, kind));
    }
    catalog.content.rebuildCounts();
    catalog.content.setUpdatedAt(Clock::system().now());
    catalog.warnings = std::move(result.warnings);
    catalog.format = result.format;
    return catalog;
}

} // namespace

LoadedCatalog assembleFile(QStringView text, PlaylistFormat format)
{
    return assembled(playlist_parser::parse(text, format));
}

LoadedCatalog assembleFile(const PlaylistBytes &text, PlaylistFormat format)
{
    return assembled(playlist_parser::parse(text, format));
}

LoadedCatalog assembleFile(PlaylistBytes &&text, PlaylistFormat format)
{
    return assembled(playlist_parser::parse(std::move(text), format));
}

PlaylistContent assembleXtream(const QList<MediaItem> &liveItems, const QList<MediaCategory> &liveCategories,
                               const QList<MediaCategory> &movieCategories,
                               const QList<MediaItem> &movieItems, const QList<MediaItem> &seriesItems,
                               const QList<MediaCategory> &seriesCategories)
{
    QHash<QString, QString> liveNames;
    for (const MediaCategory &c : liveCategories) {
        if (!liveNames.contains(c.id))
            liveNames.insert(c.id, c.name);
    }

    QList<MediaItem> live, radio;
    QSet<QString> liveUsed, radioUsed;
    for (const MediaItem &item : liveItems) {
        const auto &category = item.categoryID();
        const auto name = category ? liveNames.constFind(*category) : liveNames.constEnd();
        const QStringView categoryName = name != liveNames.constEnd() ? QStringView(*name) : QStringView();
        if (looksLikeRadio(categoryName, item.name())) {
            radio.append(
                item.copyWith(QStringLiteral("radio-") + item.streamID(), std::nullopt, MediaKind::radio));
            if (category)
                radioUsed.insert(*category);
        } else {
            live.append(item);
            if (category)
                liveUsed.insert(*category);
        }
    }

    QList<MediaCategory> liveKept, radioCategories;
    for (const MediaCategory &c : liveCategories) {
        if (liveUsed.contains(c.id))
            liveKept.append(c);
    }
    for (const MediaCategory &c : liveCategories) {
        if (radioUsed.contains(c.id))
            radioCategories.append(MediaCategory{.id = c.id, .name = c.name, .kind = MediaKind::radio});
    }

    PlaylistContent content;
    content.setCategories(MediaKind::live, std::move(liveKept));
    content.setCategories(MediaKind::radio, std::move(radioCategories));
    content.setCategories(MediaKind::movie, movieCategories);
    content.setCategories(MediaKind::series, seriesCategories);
    content.setItems(MediaKind::live, std::move(live));
    content.setItems(MediaKind::radio, std::move(radio));
    content.setItems(MediaKind::movie, movieItems);
    content.setItems(MediaKind::series, seriesItems);
    content.rebuildCounts();
    content.setUpdatedAt(Clock::system().now());
    return content;
}

void maskPassword(PlaylistContent &content, const QString &password)
{
    if (password.isEmpty())
        return;
    for (const MediaKind kind : enumValues<MediaKind>()) {
        QList<MediaItem> items = content.items(kind);
        bool changed = false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Read without detaching: most lists carry no password in their items.
            const std::optional<Uri> &address = std::as_const(items)[i].directURL();
            if (!address || !address_credentials::mayHold(address->toString(), password))
                continue;
            const Uri masked = address_credentials::maskKnown(*address, password);
            if (masked == *address)
                continue;
            MediaItemFields fields = std::as_const(items)[i].fields();
            fields.directURL = masked;
            items[i] = MediaItem(std::move(fields));
            changed = true;
        }
        if (changed)
            content.setItems(kind, std::move(items));
    }
}

bool looksLikeRadio(QStringView categoryName, QStringView itemName)
{
    QString joined;
    joined.reserve(itemName.size() + 1 + categoryName.size());
    joined.append(itemName).append(u' ').append(categoryName);
    const QString text = text::toLower(joined);
    return text.contains(u"radio") || containsWord(text, u"fm") || containsWord(text, u"am");
}

CatalogLoader::LocalFileReader dataFolderReader(QString folder)
{
    return [folder = std::move(folder)](QString name) { return readDataFolderFile(folder, std::move(name)); };
}

QCoro::Task<PlaylistBytes> readPickedFile(QString path)
{
    co_return co_await readTextOnWorker(std::move(path));
}

} // namespace catalog_loader
