// The JSON list reader.
#include "fuzz_check.h"

#include "core/parsers/json_playlist_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz_check::text(data, size);
    const PlaylistParseResult r = json_playlist_parser::parse(text);
    fuzz_check::checkResult(r);
    fuzz_check::require(r.items.isEmpty() == (r.warnings.size() == 1),
                        "a warning exactly when nothing was read");
    return 0;
}
