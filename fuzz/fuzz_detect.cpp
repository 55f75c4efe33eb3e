// Format detection and the fallback between the readers.
#include "fuzz_check.h"

#include "core/parsers/playlist_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz_check::text(data, size);
    fuzz_check::require(playlist_parser::detectFormat(text) != PlaylistFormat::auto_, "a format is detected");
    for (PlaylistFormat format : enumValues<PlaylistFormat>()) {
        const PlaylistParseResult r = playlist_parser::parse(text, format);
        fuzz_check::require(r.format != PlaylistFormat::auto_, "the result names its format");
        fuzz_check::checkResult(r);
    }
    return 0;
}
