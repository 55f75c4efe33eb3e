// The Enigma2 bouquet reader.
#include "fuzz_check.h"

#include "core/parsers/enigma2_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz_check::text(data, size);
    const PlaylistParseResult r = enigma2_parser::parse(text);
    fuzz_check::checkResult(r);
    // The position number starts at 1, so the first bouquet entry must have number 1.
    for (qsizetype k = 0; k < r.items.size(); ++k)
        fuzz_check::require(r.items[k].number() == k + 1, "number is the position");
    // Readable input gives no warning; anything else gives a single one.
    fuzz_check::require(r.warnings.size() <= 1, "one warning at most");
    return 0;
}
