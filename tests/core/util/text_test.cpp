#include "core/util/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Utf8Validation)
{
    const struct
    {
        const char *bytes;
        bool valid;
    } cases[] = {
        {"plain ascii that is longer than eight bytes", true},
        {"\xC3\xB1", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x93\xBA", true},
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xBF\xBF", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"abcdefgh\xFF", false},
        {"\xE2\x82", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(text::isValidUtf8(c.bytes), c.valid);
    }
}

} // namespace
