#pragma once

#include "core/models/enums.h"
#include "core/models/media_item.h"
#include "core/parsers/parse_warning.h"

#include <QList>

// The outcome of one reading of a playlist text. Each reader fills a fresh one with `format`
// still auto; the format detection and fallback set it to the format that produced `items`.
struct PlaylistParseResult
{
    QList<MediaItem> items; // in the order of the text
    PlaylistFormat format = PlaylistFormat::auto_;
    QList<ParseWarning> warnings;
};
