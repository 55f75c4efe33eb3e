// The size fields of pictures, read before any decoder sees them.
#include "fuzz_check.h"

#include "core/util/picture_extent.h"

// Fuzz entry: the bytes are handed to the size reader as they come, and every run returns 0
// whether or not they form a picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // An empty result means the bytes were not read as a picture, so there is nothing to check.
    const std::optional<picture_extent::Extent> e = picture_extent::read(bytes);
    if (!e)
        return 0;
    fuzz_check::require(e->size.width() >= 0 && e->size.height() >= 0 && e->largest.width() >= 0 &&
                            e->largest.height() >= 0,
                        "sizes are not negative");
    // The products are taken in qint64 because two int sides can overflow int: 70000 × 70000 is
    // 4.9 billion.
    fuzz_check::require(qint64(e->largest.width()) * e->largest.height() >=
                            qint64(e->size.width()) * e->size.height(),
                        "the largest part is at least the first picture");
    fuzz_check::require(e->wholeBytes >= 0, "held bytes are not negative");
    // Equality in both directions: PNG and JPEG must have readsScaled set, and every other format
    // must not.
    fuzz_check::require(e->readsScaled == (e->format == picture_extent::Format::png ||
                                           e->format == picture_extent::Format::jpeg),
                        "only PNG and JPEG are read down as they are decoded");
    fuzz_check::require(!picture_extent::formatName(e->format).isEmpty(), "the format has a name");
    return 0;
}
