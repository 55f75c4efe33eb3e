#pragma once

#include "core/models/enums.h"
#include "core/models/media_category.h"
#include "core/models/media_item.h"
#include "core/models/playlist.h"
#include "core/models/playlist_content.h"
#include "core/parsers/parse_warning.h"
#include "core/parsers/playlist_bytes.h"
#include "core/xtream/xtream_client.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

// The outcome of loading a playlist.
struct LoadedCatalog
{
    PlaylistContent content;
    // Those of the parse; none for Xtream accounts.
    QList<ParseWarning> warnings;
    // The format the text was read as; auto for Xtream accounts.
    PlaylistFormat format = PlaylistFormat::auto_;
};

// Turns a configured playlist into its catalogue: an Xtream Codes account through its API, a list
// address by download, a stored file through `readLocalFile`. It keeps no state and writes nothing;
// storing the result is the caller's business.
//
// Failures: XtreamError badServerUrl (a server or list address that does not read), emptyResponse
// (a stored-file playlist without a file), the account check's errors, the requests' errors, and
// whatever `readLocalFile` throws (FileSystemError for the data folder's reader). A text that no
// reader understands is not a failure: the catalogue is empty and the warnings say why.
class CatalogLoader
{
public:
    // The whole text of a stored playlist file, by file name, as its bytes.
    using LocalFileReader = std::function<QCoro::Task<PlaylistBytes>(QString fileName)>;

    // A reader that yields the text itself (the tests' readers): handed on as UTF-8.
    using LocalTextReader = std::function<QCoro::Task<QString>(QString fileName)>;

    explicit CatalogLoader(LocalFileReader readLocalFile);
    explicit CatalogLoader(LocalTextReader readLocalText);

    const LocalFileReader &readLocalFile() const { return m_readLocalFile; }

    // A client for the playlist's account with the given password and user agent, on the shared
    // HTTP client. Throws XtreamError badServerUrl when the server address does not normalise.
    XtreamClient xtreamClient(const Playlist &playlist, const QString &password,
                              const QString &userAgent) const;

    // The password is that of the account, or of a list address stored with its password masked.
    QCoro::Task<LoadedCatalog> load(Playlist playlist, QString password, QString userAgent) const;

private:
    LocalFileReader m_readLocalFile;
};

namespace catalog_loader {

// Texts longer than this (in bytes) are read on a worker during a load.
inline constexpr qsizetype kInPlaceTextLimit = 262'144;

// The catalogue of a playlist text read in `format` (auto detects it). Pure; safe on a worker.
LoadedCatalog assembleFile(QStringView text, PlaylistFormat format);
LoadedCatalog assembleFile(const PlaylistBytes &text, PlaylistFormat format);
// The same for bytes read for this alone: their memory goes back as they are read.
LoadedCatalog assembleFile(PlaylistBytes &&text, PlaylistFormat format);

// The catalogue of an Xtream account's six lists: radio stations picked out of the live streams,
// live categories without channels dropped. Pure; safe on a worker.
PlaylistContent assembleXtream(const QList<MediaItem> &liveItems, const QList<MediaCategory> &liveCategories,
                               const QList<MediaCategory> &movieCategories,
                               const QList<MediaItem> &movieItems, const QList<MediaItem> &seriesItems,
                               const QList<MediaCategory> &seriesCategories);

// Every item address that holds the password gets it masked (address_credentials::maskKnown), so
// that completing it gives the address back. Pure; safe on a worker.
void maskPassword(PlaylistContent &content, const QString &password);

// True when the item's name and its category's name speak of radio: "radio" anywhere, or the
// words "fm" or "am", in any case.
bool looksLikeRadio(QStringView categoryName, QStringView itemName);

// The reader start-up hands to the loader: the file of that name in `folder`, read on a worker
// and checked to be strict UTF-8 (the readers decode it). Throws FileSystemError when the file is missing or unreadable,
// is not UTF-8, or the name is not a plain file name of the folder.
CatalogLoader::LocalFileReader dataFolderReader(QString folder);

} // namespace catalog_loader
