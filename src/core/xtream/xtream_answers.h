#pragma once

// How XtreamClient reads a panel's answers, one function per answer: the same code the client
// runs on what it fetched, for callers that hold an answer already (and the fuzz targets).

#include "core/models/enums.h"
#include "core/models/epg_entry.h"
#include "core/models/media_category.h"
#include "core/models/media_item.h"
#include "core/util/json_fwd.h"
#include "core/xtream/xtream_account_info.h"
#include "core/xtream/xtream_series_info.h"

#include <QList>
#include <QString>

#include <optional>

namespace xtream_answers {

// One element of a list answer; none when it has no id.
std::optional<MediaCategory> category(const json::Object &element, MediaKind kind);
std::optional<MediaItem> liveStream(const json::Object &element);
std::optional<MediaItem> movie(const json::Object &element);
std::optional<MediaItem> series(const json::Object &element);

// The whole answer (none: it was not JSON). Failures as the client's operations give them.
XtreamAccountInfo accountInfo(const json::Value *answer);
XtreamSeriesInfo seriesInfo(const json::Value *answer);
std::optional<MediaItem> movieDetails(const json::Value *answer, const QString &movieId);
QList<EpgEntry> shortEpg(const json::Value *answer);

} // namespace xtream_answers
