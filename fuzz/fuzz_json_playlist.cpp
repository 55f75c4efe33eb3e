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
    const PlaylistParseResult pieces = json_playlist_parser::parse(text, {1 + size % 97, 1 + size % 31});
    fuzz_check::require(r.items == whole.items && r.warnings == whole.warnings,
                        "the same as the whole document");
    fuzz_check::require(pieces.items == whole.items && pieces.warnings == whole.warnings,
                        "the same in pieces as the whole document");
    return 0;
}
