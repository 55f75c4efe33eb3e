// The element-by-element list reader against the whole-text parser: the same elements, or nothing,
// however the text is cut into pieces.
#include "fuzz_check.h"

#include "core/util/json.h"
#include "core/util/json_stream.h"

#include <boost/json/serialize.hpp>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first two bytes say where the text is cut.
    if (size < 2)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
    const qsizetype first = text.isEmpty() ? 0 : data[0] % (text.size() + 1);
    const qsizetype second = first + (text.size() - first + 1 > 0 ? data[1] % (text.size() - first + 1) : 0);
    const QList<QByteArray> pieces{text.left(first), text.mid(first, second - first), text.mid(second)};

    std::vector<std::string> streamed;
    const auto scan = json_stream::forEachElement(
        pieces, [&](const json::Value &v) { streamed.push_back(boost::json::serialize(v)); });

    const auto whole = json::parse(text);
    const bool isList = whole && whole->is_array();
    fuzz_check::require((scan == json_stream::ArrayScan::array) == isList,
                        "a list exactly when the text is one");
    if (isList) {
        std::vector<std::string> expected;
        for (const json::Value &e : whole->get_array())
            expected.push_back(boost::json::serialize(e));
        fuzz_check::require(streamed == expected, "the same elements as the whole text");
    }
    return 0;
}
