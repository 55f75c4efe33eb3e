#pragma once

#include "core/parsers/playlist_parse_result.h"

#include <QStringView>

// The reader of Enigma2 bouquet files (#NAME, #SERVICE and #DESCRIPTION lines).
namespace enigma2_parser {

// One item per service with an http stream address, grouped under the bouquet names. Services of
// the receiver's own tuners give nothing; a text of only those gives the warning
// enigma2WithoutHttp.
PlaylistParseResult parse(QStringView text);

} // namespace enigma2_parser
