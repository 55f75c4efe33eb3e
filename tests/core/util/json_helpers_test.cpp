/*
 * Tests the loose readers in json_helpers. They take a pointer to a json::Value, which may be
 * null, and turn strings, numbers or booleans into the type asked for. They return an empty
 * optional when the value cannot be read that way. The file also covers jsonDecodeObject,
 * readObjects and enumFromWire. Table inputs are written as JSON text and parsed by v, so each row
 * shows the value's JSON form.
 */
#include "core/util/json_helpers.h"

#include "core/util/iso_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace json_helpers;

namespace {

// A JSON value written as JSON text, so the tables read like the data they stand for.
json::Value v(const char *jsonText)
{
    // Throws on bad JSON, so a mistyped table row fails the test loudly instead of quietly testing
    // some other value.
    auto parsed = json::parse(QByteArray(jsonText));
    if (!parsed)
        throw std::runtime_error(std::string("bad test JSON: ") + jsonText);
    return *parsed;
}

TEST(LooseReaders, String)
{
    // Numbers become their text: an integral double such as 7.0 is written as "7", and the largest
    // unsigned value is kept digit for digit. Null, objects and arrays give nothing, and padding
    // inside strings is kept.
    const struct
    {
        const char *input;
        std::optional<QString> expected;
    } cases[] = {
        {R"("Canal 1")", QStringLiteral("Canal 1")},
        {R"("  padded ")", QStringLiteral("  padded ")},
        {"12", QStringLiteral("12")},
        {"-3", QStringLiteral("-3")},
        {"1.5", QStringLiteral("1.5")},
        {"7.0", QStringLiteral("7")},
        {"18446744073709551615", QStringLiteral("18446744073709551615")},
        {"true", QStringLiteral("true")},
        {"false", QStringLiteral("false")},
        {"null", std::nullopt},
        {"{}", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const auto value = v(c.input);
        EXPECT_EQ(looseString(&value), c.expected);
    }
    // A null pointer, such as if_contains gives for a missing key, reads as nothing.
    EXPECT_EQ(looseString(nullptr), std::nullopt);
}

// Trims whitespace, including no-break spaces and byte order marks. A string that ends up empty
// gives nothing.
TEST(LooseReaders, NonEmpty)
{
    const struct
    {
        const char *input;
        std::optional<QString> expected;
    } cases[] = {
        {R"("  Deportes \u00a0")", QStringLiteral("Deportes")},
        {R"("   ")", std::nullopt},
        {R"("\ufeff\t")", std::nullopt},
        {R"("")", std::nullopt},
        {"0", QStringLiteral("0")},
        {"null", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const auto value = v(c.input);
        EXPECT_EQ(looseNonEmpty(&value), c.expected);
    }
}

// A comma works as a decimal separator, and fractions are cut toward zero: " 3,7 " gives 3 and
// "-2,5" gives -2. Text may be hexadecimal with 0x or use an exponent, as in "1e3" giving 1000.
// The qint64 range is enforced for text and for numbers alike, and infinities or NaN in any
// spelling give nothing.
TEST(LooseReaders, Int)
{
    const struct
    {
        const char *input;
        std::optional<qint64> expected;
    } cases[] = {
        {"12", 12},
        {R"("12")", 12},
        {R"(" 3,7 ")", 3},
        {"3.9", 3},
        {"-2.5", -2},
        {R"("-2,5")", -2},
        {R"("+41")", 41},
        {R"("0x1A")", 26},
        {R"("-0x10")", -16},
        {R"("0x")", std::nullopt},
        {R"("0xZZ")", std::nullopt},
        {R"("1e3")", 1000},
        {R"("007")", 7},
        {R"("9223372036854775807")", std::numeric_limits<qint64>::max()},
        {R"("-9223372036854775808")", std::numeric_limits<qint64>::min()},
        {R"("9223372036854775808")", std::nullopt}, // past the range, as text
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"18446744073709551615", std::nullopt}, // past the range, as a number
        {"1e300", std::nullopt},
        {"-1e19", std::nullopt},
        {"1e400", std::nullopt}, // infinite
        {R"("1e400")", std::nullopt},
        {R"("abc")", std::nullopt},
        {R"("12abc")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("inf")", std::nullopt},
        {R"("NaN")", std::nullopt},
        {R"("Infinity")", std::nullopt},
        {"true", std::nullopt},
        {"[1]", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const auto value = v(c.input);
        EXPECT_EQ(looseInt(&value), c.expected);
    }
}

// The comma becomes a point, so "1.234,5" turns into "1.234.5" and is rejected. Underflow such as
// "1e-400" reads as 0.0, while hexadecimal, nan and inf written as words give nothing.
TEST(LooseReaders, Double)
{
    const struct
    {
        const char *input;
        std::optional<double> expected;
    } cases[] = {
        {R"("1,5")", 1.5},
        {R"(" 7,25 ")", 7.25},
        {R"("1.234,5")", std::nullopt}, // two points once the comma is replaced
        {"7", 7.0},
        {"-0.5", -0.5},
        {R"("-1.5e2")", -150.0},
        {R"("+2E-1")", 0.2},
        {R"(".5")", 0.5},
        {R"("5.")", 5.0},
        {R"("1e")", std::nullopt},
        {R"(".")", std::nullopt},
        {R"("-")", std::nullopt},
        {R"("0x10")", std::nullopt},
        {R"("nan")", std::nullopt},
        {R"("inf")", std::nullopt},
        {R"("1e-400")", 0.0},
        {R"("")", std::nullopt},
        {"false", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const auto value = v(c.input);
        EXPECT_EQ(looseDouble(&value), c.expected);
    }
    // Overflow written as digits gives a signed infinity rather than nothing, unlike "inf" spelled
    // out. It is checked on its own with isinf and the sign.
    const auto huge = v(R"("-1e400")");
    ASSERT_TRUE(looseDouble(&huge).has_value());
    EXPECT_TRUE(std::isinf(*looseDouble(&huge)));
    EXPECT_LT(*looseDouble(&huge), 0);
}

TEST(LooseReaders, Bool)
{
    const struct
    {
        const char *input;
        std::optional<bool> expected;
    } cases[] = {
        {"true", true},
        {"false", false},
        {R"("S\u00ed")", true},
        {R"("S\u00cd")", true},
        {R"(" YES ")", true},
        {R"("si")", true},
        {R"("1")", true},
        {R"("True")", true},
        {R"("No")", false},
        {R"("0")", false},
        {R"("FALSE")", false},
        {R"("maybe")", std::nullopt},
        {R"("2")", std::nullopt},
        {R"("")", std::nullopt},
        {"2", true},
        {"-1", true},
        {"0.5", true},
        {"0", false},
        {"0.0", false},
        {"null", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const auto value = v(c.input);
        EXPECT_EQ(looseBool(&value), c.expected);
    }
}

// The text is trimmed before use. A port above the valid range is rejected, but a relative path is
// accepted.
TEST(LooseReaders, Uri)
{
    const auto logo = v(R"("  http://img.example.com/a.png ")");
    ASSERT_TRUE(looseUri(&logo).has_value());
    EXPECT_EQ(looseUri(&logo)->toString(), QStringLiteral("http://img.example.com/a.png"));
    const auto blank = v(R"("  ")");
    EXPECT_FALSE(looseUri(&blank).has_value());
    const auto badPort = v(R"("http://host:99999/x")");
    EXPECT_FALSE(looseUri(&badPort).has_value());
    const auto relative = v(R"("/poster.jpg")");
    EXPECT_TRUE(looseUri(&relative).has_value());
}

// Finds the first http or https URL in an array, passing over nulls, numbers, blanks, other
// schemes, invalid hosts and relative paths. A single string counts as a one-item list. The scheme
// comes back in lower case, so "HTTPS" becomes "https".
TEST(LooseReaders, FirstWebUri)
{
    const struct
    {
        const char *input;
        std::optional<QString> expected;
    } cases[] = {
        {R"(["", "ftp://files.example.com/a.jpg", "HTTPS://img.example.com/b.jpg"])",
         QStringLiteral("https://img.example.com/b.jpg")},
        {R"([null, 3, " http://a.example.com/1.jpg ", "http://b.example.com/2.jpg"])",
         QStringLiteral("http://a.example.com/1.jpg")},
        {R"(["http://bad host/x", "http://ok.example.com/y"])", QStringLiteral("http://ok.example.com/y")},
        {R"([])", std::nullopt},
        {R"(["/poster.jpg"])", std::nullopt},
        {R"("/poster.jpg")", std::nullopt},
        {R"("https://img.example.com/c.jpg")", QStringLiteral("https://img.example.com/c.jpg")},
        {R"("ftp://img.example.com/c.jpg")", std::nullopt},
        {"12", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const auto value = v(c.input);
        const auto uri = looseFirstWebUri(&value);
        // Compares as text because the result is a URL object.
        EXPECT_EQ(uri ? std::optional<QString>(uri->toString()) : std::nullopt, c.expected);
    }
}

TEST(LooseReaders, IsoDate)
{
    const auto written = v(R"("2024-05-01T20:15:00.000Z")");
    ASSERT_TRUE(looseIsoDate(&written).has_value());
    EXPECT_EQ(iso_date::format(*looseIsoDate(&written)), QStringLiteral("2024-05-01T20:15:00.000Z"));
    const auto offset = v(R"(" 2024-05-01 22:15:00+02:00 ")");
    // The surrounding spaces and the +02:00 offset reduce to the same UTC instant as 20:15Z.
    EXPECT_EQ(looseIsoDate(&offset), looseIsoDate(&written));
    // 20240501 is a JSON number, not a string, so it gives nothing just like the unreadable texts.
    for (const char *bad : {R"("")", R"("yesterday")", "20240501", "null", "{}"}) {
        SCOPED_TRACE(bad);
        const auto value = v(bad);
        EXPECT_FALSE(looseIsoDate(&value).has_value());
    }
}

TEST(LooseReaders, DecodeObject)
{
    // A UTF-8 byte order mark and leading or trailing whitespace are tolerated. Only a complete
    // object at the top level is accepted; an array holding an object, cut-off text, a string or
    // an empty input are refused.
    EXPECT_TRUE(jsonDecodeObject("\xEF\xBB\xBF  {\"a\":1}").has_value());
    EXPECT_TRUE(jsonDecodeObject(" \n{}\n").has_value());
    EXPECT_FALSE(jsonDecodeObject("[{\"a\":1}]").has_value());
    EXPECT_FALSE(jsonDecodeObject("{\"a\":").has_value());
    EXPECT_FALSE(jsonDecodeObject("\"text\"").has_value());
    EXPECT_FALSE(jsonDecodeObject("").has_value());
}

TEST(LooseReaders, ReadObjectsSkipsWhatIsNotAnObject)
{
    int calls = 0;
    const auto list = v(R"([{"n":1}, 5, null, {"n":2}, "x", [{"n":3}]])");
    // The callback runs only for items that are objects directly in the list. The object inside
    // the nested array is not visited, so calls ends at 2.
    const auto got = readObjects(&list, [&](const json::Object &o) {
        ++calls;
        return looseInt(o.if_contains("n")).value_or(-1);
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(got, (QList<qint64>{1, 2}));

    const auto notList = v(R"({"n":1})");
    // A value that is not an array, or a null pointer, gives an empty list without calling the
    // callback.
    EXPECT_TRUE(readObjects(&notList, [](const json::Object &) { return 0; }).isEmpty());
    EXPECT_TRUE(readObjects(nullptr, [](const json::Object &) { return 0; }).isEmpty());
}

TEST(LooseReaders, EnumFromWireIsExact)
{
    enum class Colour { red, green };
    const std::array values{Colour::red, Colour::green};
    const auto wire = [](Colour c) { return c == Colour::red ? "red" : "green"; };
    const struct
    {
        const char *input;
        Colour expected;
    } cases[] = {
        {R"("green")", Colour::green}, {R"("Green")", Colour::red},
        {R"(" green")", Colour::red},  {"1", Colour::red},
        {"null", Colour::red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        const auto value = v(c.input);
        // Only an exact match with a wire string picks a value. A different case, a leading space,
        // a number or null falls back to the default, which is red here.
        EXPECT_EQ(enumFromWire(values, wire, &value, Colour::red), c.expected);
    }
    // A null pointer gives the default passed in, which is green here, so the fallback is shown to
    // come from the argument.
    EXPECT_EQ(enumFromWire(values, wire, nullptr, Colour::green), Colour::green);
}

} // namespace
