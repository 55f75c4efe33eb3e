// The M3U reader and the entry operations it shares with the other readers.
#include "fuzz_check.h"

#include "core/parsers/m3u_parser.h"
#include "core/parsers/playlist_bytes.h"
#include "core/util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz_check::text(data, size);
    const PlaylistParseResult r = m3u_parser::parse(text);
    fuzz_check::require(r.warnings.isEmpty(), "M3U adds no warnings");
    fuzz_check::checkResult(r);
    // Large lists are read in pieces; small ones only when asked to.
    fuzz_check::require(m3u_parser::parse(text, 3).items == r.items, "pieces read as one pass");
    // From the bytes, each piece decoded where it is read.
    const PlaylistBytes bytes = PlaylistBytes::fromText(text);
    fuzz_check::require(m3u_parser::parse(bytes, 3).items == r.items, "pieces of bytes read as the text");

    const QStringView firstLine = QStringView(text).first(std::min<qsizetype>(text.size(), 4096));
    m3u_parser::parseAttributes(firstLine);
    m3u_parser::displayTitle(firstLine);
    if (const auto uri = playlist_utils::makeUrl(firstLine))
        fuzz_check::require(uri->hasScheme(), "makeUrl gives a scheme");
    const QString decoded = playlist_utils::safePercentDecode(firstLine);
    fuzz_check::require(decoded.size() <= firstLine.size(), "decoding never grows the text");
    playlist_utils::xtreamCredentialsIn(firstLine);
    playlist_utils::categoryIdFor(firstLine);
    playlist_utils::looksLikeEpisode(firstLine);
    return 0;
}
