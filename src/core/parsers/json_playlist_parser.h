#pragma once

#include "core/parsers/playlist_parse_result.h"
#include "core/util/entry_limit.h"

#include <QStringView>

#include <cstddef>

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

// How a large text is read, its document never built whole: the same entries come out whatever
// the sizes. The tests read small texts as large ones with small sizes.
struct Reading
{
    // Objects and lists from this many bytes on are read a member or an element at a time,
    // smaller ones as documents of their own.
    size_t wholeBelow = 64 * 1024;
    // The small values are read on several threads in pieces of about this many bytes.
    size_t pieceBytes = 256 * 1024;
    // A list of more entries fails with TooManyEntriesError; a text read in pieces fails once
    // they are counted, before any entry is made.
    qint64 maxEntries = entry_limit::kMaxEntries;
};
PlaylistParseResult parse(QStringView text, const Reading &reading);

} // namespace json_playlist_parser
