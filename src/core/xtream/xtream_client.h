#pragma once

#include "core/models/enums.h"
#include "core/models/epg_entry.h"
#include "core/models/media_category.h"
#include "core/models/media_item.h"
#include "core/models/xtream_credentials.h"
#include "core/util/instant.h"
#include "core/util/uri.h"
#include "core/xtream/xtream_account_info.h"
#include "core/xtream/xtream_limits.h"
#include "core/xtream/xtream_series_info.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringView>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class EntryBudget;
class HttpClient;
namespace xtream_request {
struct Context;
}

// One account of an Xtream Codes panel: the "player_api.php" requests of its catalogue, title
// details and short guide, and the addresses of its streams. Immutable and cheap to copy; an
// operation keeps what it needs, so the client may be dropped while a request runs.
//
// Request failures: the engine's time-out and connection errors pass as they are, and so do its
// errors for a body beyond the limits (too large, too slow); a status outside 200..299 is
// XtreamError http, an empty 2xx body XtreamError emptyResponse. An answer that is not JSON is no
// value: the lists read it as empty. Answers above kInPlaceLimit bytes are decoded and mapped on
// a worker; a large list is read element by element on a worker while it still arrives, and once
// the reader needs no more (the answer is not a list after all) the transfer stops.
class XtreamClient
{
public:
    static constexpr std::chrono::milliseconds kTimeout{45'000};
    static constexpr qsizetype kInPlaceLimit = XtreamLimits::kInPlaceLimit;

    // `client` null: the process's shared client.
    XtreamClient(XtreamCredentials credentials, QString userAgent, std::shared_ptr<HttpClient> client = {},
                 std::chrono::milliseconds timeout = kTimeout, XtreamLimits limits = {});

    const XtreamCredentials &credentials() const;
    const QString &userAgent() const;
    std::chrono::milliseconds timeout() const;
    const std::shared_ptr<HttpClient> &client() const;

    // The panel address as the user typed it, reduced to scheme, user information, host, port
    // and path (a trailing "/player_api.php", "/get.php" or "/" removed); none when it has no host.
    static std::optional<Uri> normalizedServerUrl(QStringView text);

    // The API address of an action (none: the account check) with extra parameters, which are
    // sent sorted by name after username, password and action.
    QString apiUrl(const std::optional<QString> &action,
                   QList<std::pair<QString, QString>> parameters = {}) const;

    // Catalogue lists in panel order. `live` and `radio` ask for the same list. Each element read
    // takes one entry of `budget` (none: a budget of the entry limit for this list alone), and a
    // list beyond it fails with TooManyEntriesError, its transfer stopped.
    QCoro::Task<QList<MediaCategory>> categories(MediaKind kind, std::shared_ptr<EntryBudget> budget = {}) const;
    QCoro::Task<QList<MediaItem>> liveStreams(std::shared_ptr<EntryBudget> budget = {}) const;
    QCoro::Task<QList<MediaItem>> movies(std::shared_ptr<EntryBudget> budget = {}) const;
    QCoro::Task<QList<MediaItem>> series(std::shared_ptr<EntryBudget> budget = {}) const;

    // The account check: fails with XtreamError decoding (not an object), authFailed or
    // accountDisabled.
    QCoro::Task<XtreamAccountInfo> accountInfo() const;
    // Seasons and details of a series (its item's streamID); fails with decoding when the answer
    // is not an object.
    QCoro::Task<XtreamSeriesInfo> seriesInfo(QString seriesId) const;
    // The film's own page of information (its item's streamID); none when the panel has none.
    QCoro::Task<std::optional<MediaItem>> movieDetails(QString movieId) const;
    // The next programmes of a live channel, sorted by start; entries without a valid time span
    // are dropped.
    QCoro::Task<QList<EpgEntry>> shortEpg(QString streamId, int limit) const;

    // Stream addresses; no request is made. The user name and password travel in the path.
    Uri liveUrl(QStringView streamId, LiveFormat format) const;
    Uri movieUrl(QStringView streamId, const std::optional<QString> &extension) const;
    Uri episodeUrl(QStringView episodeId, const std::optional<QString> &extension) const;

private:
    std::shared_ptr<const xtream_request::Context> d;
};

namespace xtream_client {

// Panels send some guide texts as base64 of UTF-8. The decoded text, or none when the text is not
// such base64 (the caller then keeps it as it came). Characters outside the base64 alphabet are
// dropped first and missing padding is added; a text with nothing left is not base64.
std::optional<QString> decodeBase64Text(QStringView text);

// "2024-05-01 20:00:00" read as UTC; none for any other form or an impossible date or time.
std::optional<Instant> parseUtcDateTime(QStringView text);

} // namespace xtream_client
