#pragma once

#include "core/parsers/playlist_parse_result.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

class PlaylistBytes;

// The reader of extended M3U and M3U8 text.
namespace m3u_parser {

// One item per stream address, named and grouped by the #EXTINF and #EXTGRP lines before it.
// Adds no warnings. A large text is read in pieces by the calling thread and the threads of the
// global pool that are free; the result is the same as from one pass.
PlaylistParseResult parse(QStringView text);
// The same in at most `pieces` pieces (1 or less: on the calling thread alone).
PlaylistParseResult parse(QStringView text, int pieces);

// Where parse(text, pieces) begins its pieces: 0, then the first #EXTINF line that begins after
// each further share of the text, if any. Such a line sets every pending field anew, so a
// piece reads on its own as it would in one pass; only the running number carries over.
std::vector<qsizetype> pieceStarts(QStringView text, int pieces);

// The same from the bytes of the text, each piece decoded by the thread that reads it; the
// result is that of parse(bytes.toString()).
PlaylistParseResult parse(const PlaylistBytes &bytes);
PlaylistParseResult parse(const PlaylistBytes &bytes, int pieces);
// The same as parse(bytes), giving the memory of the pieces back as they are taken for reading
// when the text holds entries (see PlaylistBytes::release), a huge page at a time; a text without
// any is left whole, for the other readers.
PlaylistParseResult consume(PlaylistBytes &bytes);
// Where parse(bytes, pieces) begins its pieces, in bytes.
std::vector<qsizetype> pieceStarts(const PlaylistBytes &bytes, int pieces);

// The name="value" attributes of a line, names lower-cased; a later duplicate wins.
QHash<QString, QString> parseAttributes(QStringView line);

// The title of an #EXTINF line: the text after the comma that follows the quoted attributes;
// empty when there is none.
QString displayTitle(QStringView line);

} // namespace m3u_parser
