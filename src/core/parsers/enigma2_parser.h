#pragma once

#include "core/parsers/playlist_parse_result.h"

#include <QStringView>

class PlaylistBytes;

// The reader of Enigma2 bouquet files (#NAME, #SERVICE and #DESCRIPTION lines).
namespace enigma2_parser {

// One item per service with an http stream address, grouped under the bouquet names. Services of
// the receiver's own tuners give nothing; a text of only those gives the warning
// enigma2WithoutHttp.
PlaylistParseResult parse(QStringView text);
// The same from the bytes of the text, decoded a piece at a time.
PlaylistParseResult parse(const PlaylistBytes &bytes);

} // namespace enigma2_parser
