#pragma once

#include "core/parsers/playlist_parse_result.h"

#include <QHash>
#include <QString>
#include <QStringView>

// The reader of extended M3U and M3U8 text.
namespace m3u_parser {

// One item per stream address, named and grouped by the #EXTINF and #EXTGRP lines before it.
// Adds no warnings.
PlaylistParseResult parse(QStringView text);

// The name="value" attributes of a line, names lower-cased; a later duplicate wins.
QHash<QString, QString> parseAttributes(QStringView line);

// The title of an #EXTINF line: the text after the comma that follows the quoted attributes;
// empty when there is none.
QString displayTitle(QStringView line);

} // namespace m3u_parser
