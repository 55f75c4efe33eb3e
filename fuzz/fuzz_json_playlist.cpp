// The JSON list reader: whatever sizes a large text is read in pieces with, the entries are those
// of the whole document.
#include "fuzz_check.h"

#include "core/parsers/json_playlist_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz_check::text(data, size);
    const PlaylistParseResult r = json_playlist_parser::parse(text);
    fuzz_check::checkResult(r);
    fuzz_check::require(r.items.isEmpty() == (r.warnings.size() == 1),
                        "a warning exactly when nothing was read");

    const PlaylistParseResult whole = json_playlist_parser::parse(text, {size_t(-1), size_t(-1)});
    fuzz_check::require(r.items == whole.items && r.warnings == whole.warnings,
                        "the same as the whole document");
    for (const json_playlist_parser::Reading reading :
         {json_playlist_parser::Reading{1, 1}, json_playlist_parser::Reading{1 + size % 13, 1 + size % 7}}) {
        const PlaylistParseResult pieces = json_playlist_parser::parse(text, reading);
        fuzz_check::require(pieces.items == whole.items && pieces.warnings == whole.warnings,
                            "the same in pieces as the whole document");
    }
    return 0;
}
