#pragma once

#include "core/models/enums.h"
#include "core/parsers/playlist_parse_result.h"

#include <QStringView>

class PlaylistBytes;

// The one entry point from a playlist's text to catalogue items: picks the reader, and when it
// finds nothing tries the others, noting the mismatch. Pure; large texts can be read on a worker.
namespace playlist_parser {

// Reads with the stored format (auto detects it); falls back to the other readers, in the order
// m3u, json, enigma2, when the first one finds no item.
PlaylistParseResult parse(QStringView text, PlaylistFormat format);
// The same from the bytes of the text (no UTF-16 copy of the whole text is made).
PlaylistParseResult parse(const PlaylistBytes &bytes, PlaylistFormat format);
// The same for bytes read for this alone: the memory of what has been read goes back to the
// system as reading goes on.
PlaylistParseResult parse(PlaylistBytes &&bytes, PlaylistFormat format);

// m3u, json or enigma2 from the first 4,096 code units; never auto.
PlaylistFormat detectFormat(QStringView text);
PlaylistFormat detectFormat(const PlaylistBytes &bytes);

// How much of the text detection looks at, in UTF-16 code units.
inline constexpr qsizetype kDetectionUnits = 4096;

} // namespace playlist_parser
