// Format detection and the fallback between the readers.
#include "fuzz_check.h"

#include "core/parsers/playlist_bytes.h"
#include "core/parsers/playlist_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz_check::text(data, size);
    // Whatever the text, detection must settle on a concrete format, never auto_.
    fuzz_check::require(playlist_parser::detectFormat(text) != PlaylistFormat::auto_, "a format is detected");
    const PlaylistBytes bytes = PlaylistBytes::fromText(text);
    // Detecting from PlaylistBytes built from the same text must agree with detecting from the
    // text.
    fuzz_check::require(playlist_parser::detectFormat(bytes) == playlist_parser::detectFormat(text),
                        "the bytes are detected as the text");
    for (PlaylistFormat format : enumValues<PlaylistFormat>()) {
        const PlaylistParseResult r = playlist_parser::parse(text, format);
        fuzz_check::require(r.format != PlaylistFormat::auto_, "the result names its format");
        fuzz_check::checkResult(r);
        // Every reader gives from the bytes what it gives from the text.
        const PlaylistParseResult fromBytes = playlist_parser::parse(bytes, format);
        // The items, the warnings and the format are all compared, so a byte reader that differs
        // from the text reader in any of them aborts.
        fuzz_check::require(fromBytes.items == r.items && fromBytes.warnings == r.warnings &&
                                fromBytes.format == r.format,
                            "the bytes read as the text");
    }
    return 0;
}
