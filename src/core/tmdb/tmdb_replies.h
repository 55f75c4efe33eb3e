#pragma once

// How the film database's answers become records: the first result of a search, a title's details
// with its credits and videos, the episodes of a season. Pure: the client fetches, these read.

#include "core/tmdb/tmdb_episode.h"
#include "core/tmdb/tmdb_title.h"
#include "core/util/json_fwd.h"
#include "core/util/uri.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

struct TmdbQuery;

namespace tmdb_replies {

// The address of an image from its path and size word; none for a missing or empty path.
using ImageAddress = std::function<std::optional<Uri>(const std::optional<QString> &path, QStringView size)>;

// The basic record of the first result that is an object; none without one.
std::optional<TmdbTitle> searchResult(const json::Object &reply, const TmdbQuery &query, const ImageAddress &image);
// The complete record of title `id` (the reply's own id wins when it has one).
TmdbTitle details(const json::Object &reply, qint64 id, bool isSeries, bool preferEnglish,
                  const ImageAddress &image);
// The episodes of a season in reply order.
QList<TmdbEpisode> season(const json::Object &reply, const ImageAddress &image);
// Trailer keys of the video site, best first, at most six: trailers before teasers, official
// ones and those in the preferred languages first. Elements that are not objects are skipped.
QList<QString> rankTrailers(const json::Array &videos, bool preferEnglish);

} // namespace tmdb_replies
