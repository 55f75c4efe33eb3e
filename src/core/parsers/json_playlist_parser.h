#pragma once

#include "core/parsers/playlist_parse_result.h"

#include <QStringView>

class PlaylistBytes;

// The reader of playlists published as JSON: arrays of channel objects, objects of named lists,
// nested sections or plain name-to-address maps.
namespace json_playlist_parser {

// One item per object that carries a stream address, its fields guessed from the usual key
// names; warns invalidJson for text that is no JSON object or array and jsonWithoutStreams when
// no entry was found.
PlaylistParseResult parse(QStringView text);
// The same from the bytes of the text.
PlaylistParseResult parse(const PlaylistBytes &bytes);

} // namespace json_playlist_parser
