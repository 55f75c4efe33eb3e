/*
 * Exercises the json parser, encoder and streaming writer. Parsing trims blanks and a byte-order
 * mark, replaces bad UTF-8 and lone surrogate escapes instead of refusing the text, refuses
 * malformed or too deeply nested input, and keeps integers, reals and member order apart. Encoded
 * output is checked byte for byte and then parsed back, so the encoding tests also exercise the
 * parser. The Writer tests drive the streaming writer call by call and check the separators it
 * places on its own.
 */
#include "core/util/json.h"
#include "core/util/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Parses the bytes and records a non-fatal failure that shows the input text. On failure it
// returns a default Value, so the caller's later checks fail on their own instead of dereferencing
// an empty optional.
json::Value parseOrFail(const QByteArray &bytes)
{
    auto v = json::parse(bytes);
    EXPECT_TRUE(v.has_value()) << bytes.constData();
    return v ? *v : json::Value();
}

TEST(Json, ParseAcceptsTrimmableEdges)
{
    // Each case wraps the same object {"a":1} in different leading and trailing material, and
    // every one must parse to a == 1.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"byte-order mark", QByteArray("\xEF\xBB\xBF{\"a\":1}")},
        {"ASCII blanks", QByteArray(" \r\n\t{\"a\":1}\n ")},
        {"no-break space and ideographic space", QByteArray("\xC2\xA0{\"a\":1}\xE3\x80\x80")},
        {"mark after blanks", QByteArray("  \xEF\xBB\xBF {\"a\":1}")},
    };
    for (const auto &c : cases) {
        // The trace names the case in any failure, since the loop body is shared.
        SCOPED_TRACE(c.name);
        const auto v = json::parse(c.bytes);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->at("a").as_int64(), 1);
    }
}

TEST(Json, MalformedUtf8IsReplacedNotRefused)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        // A null expected string marks a case whose exact output is not pinned down; see the check
        // below.
        QString expected;
    } cases[] = {
        {"lone continuation byte", QByteArray("{\"n\":\"a\x80z\"}"), QStringLiteral("a\uFFFDz")},
        {"truncated sequence", QByteArray("{\"n\":\"a\xC3\"}"), QStringLiteral("a\uFFFD")},
        {"Latin-1 text",
         QByteArray("{\"n\":\"Espa\xF1"
                    "a\"}"),
         QStringLiteral("Espa\uFFFDa")},
        {"encoded surrogate", QByteArray("{\"n\":\"\xED\xA0\x80\"}"), QString()},
        // Valid JSON that Boost.JSON refuses: one such name must not cost the whole text.
        {"lone high surrogate escape", QByteArray(R"({"n":"a\ud800z"})"), QStringLiteral("a\uFFFDz")},
        {"lone low surrogate escape", QByteArray(R"({"n":"\uDC00"})"), QStringLiteral("\uFFFD")},
        {"high surrogate escape before a plain one", QByteArray(R"({"n":"\ud800\u0041"})"),
         QStringLiteral("\uFFFDA")},
        {"lone escape beside a whole pair", QByteArray(R"({"n":"\udbff\ud83d\udcfa"})"),
         QStringLiteral("\uFFFD\U0001F4FA")},
        {"escaped backslash is no escape", QByteArray(R"({"n":"\\ud800","\ud800":1})"),
         QStringLiteral("\\ud800")},
        {"valid text stays",
         QByteArray("{\"n\":\"Espa\xC3\xB1"
                    "a \xF0\x9F\x93\xBA\"}"),
         QStringLiteral("Espa\u00F1a \U0001F4FA")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = json::parse(c.bytes);
        ASSERT_TRUE(v.has_value());
        // The value holds UTF-8 bytes, and the checks run on the QString from toQString, so they
        // cover parse and the conversion together.
        const auto &s = v->at("n").as_string();
        const QString text = json::toQString(std::string_view(s.data(), s.size()));
        // For the encoded-surrogate case, the test does not fix how many replacement characters
        // appear, only that at least one does.
        if (c.expected.isNull()) {
            EXPECT_TRUE(text.contains(QChar(0xFFFD)));
        } else {
            EXPECT_EQ(text, c.expected);
        }
    }
}

TEST(Json, RefusesInvalidTextAndDeepNesting)
{
    // Truncated input, empty input, trailing text and a trailing comma are each refused outright.
    // The trimming accepted above covers only blanks and the mark.
    EXPECT_FALSE(json::parse("{\"a\":").has_value());
    EXPECT_FALSE(json::parse("").has_value());
    EXPECT_FALSE(json::parse("{\"a\":1} trailing").has_value());
    EXPECT_FALSE(json::parse("[1,]").has_value());

    // The limit is probed on both sides. Here kMaxDepth + 1 opening brackets with as many closing
    // ones make well-formed text that is still refused, while exactly kMaxDepth must parse.
    const QByteArray deep = QByteArray(json::kMaxDepth + 1, '[') + QByteArray(json::kMaxDepth + 1, ']');
    EXPECT_FALSE(json::parse(deep).has_value());
    const QByteArray allowed = QByteArray(json::kMaxDepth, '[') + QByteArray(json::kMaxDepth, ']');
    EXPECT_TRUE(json::parse(allowed).has_value());
    // Far past the limit: must fail cleanly, not overflow the stack.
    const QByteArray bomb = QByteArray(1000000, '[');
    EXPECT_FALSE(json::parse(bomb).has_value());
}

// Whole numbers without a point parse as int64. A literal with a point is a double even when whole
// (1.0). 18446744073709551615 is past int64 and lands in uint64. Only the position of "huge" is
// checked, not its kind.
TEST(Json, KeepsIntegersApartFromRealsAndMemberOrder)
{
    const auto v = parseOrFail("{\"z\":1,\"a\":1.0,\"m\":-7,\"big\":18446744073709551615,\"huge\":1e400}");
    const auto &o = v.as_object();
    // The keys are joined with commas, so iteration order compares as one string and must match
    // the source order, not sorted order.
    std::string keys;
    for (const auto &m : o)
        keys += std::string(m.key()) + ",";
    EXPECT_EQ(keys, "z,a,m,big,huge,");
    EXPECT_TRUE(o.at("z").is_int64());
    EXPECT_TRUE(o.at("a").is_double());
    EXPECT_TRUE(o.at("m").is_int64());
    EXPECT_TRUE(o.at("big").is_uint64());
}

TEST(Json, EncodesCompactlyAndReadsBack)
{
    json::Object o;
    o.emplace("name", json::fromQString(QStringLiteral("Canal \"Uno\"\n\u00F1\\")));
    o.emplace("int", 12);
    o.emplace("real", 7.0);
    o.emplace("frac", 0.1);
    o.emplace("neg", -2.5e-8);
    o.emplace("nan", std::numeric_limits<double>::quiet_NaN());
    o.emplace("inf", std::numeric_limits<double>::infinity());
    o.emplace("list", json::Array{true, nullptr, "x"});
    o.emplace("ctl", json::fromQString(QString(QChar(0x01))));
    const QByteArray text = json::encode(o);
    EXPECT_EQ(text, QByteArray("{\"name\":\"Canal \\\"Uno\\\"\\n\xC3\xB1\\\\\",\"int\":12,\"real\":7.0,"
                               "\"frac\":0.1,\"neg\":-2.5e-08,\"nan\":null,\"inf\":null,"
                               "\"list\":[true,null,\"x\"],\"ctl\":\"\\u0001\"}"));

    // Reading back shows why the point on 7.0 matters: it makes "real" return as a double while 12
    // stays an int64.
    const auto back = parseOrFail(text);
    EXPECT_TRUE(back.at("real").is_double());
    EXPECT_EQ(back.at("real").as_double(), 7.0);
    EXPECT_EQ(back.at("frac").as_double(), 0.1);
    EXPECT_EQ(back.at("neg").as_double(), -2.5e-8);
    EXPECT_TRUE(back.at("int").is_int64());
    const auto &name = back.at("name").as_string();
    EXPECT_EQ(json::toQString(std::string_view(name.data(), name.size())),
              QStringLiteral("Canal \"Uno\"\n\u00F1\\"));
}

TEST(Json, RealsRoundTripExactly)
{
    // Values include a repeating fraction, the extremes 1e300 and 5e-324, and -0.0. Each must
    // survive encode then parse unchanged.
    for (double d : {0.1, 1.0 / 3.0, 1e300, -1e-300, 5e-324, 123456789.125, 2.0, -0.0}) {
        SCOPED_TRACE(d);
        json::Array a{d};
        const auto back = parseOrFail(json::encode(a));
        ASSERT_TRUE(back.as_array()[0].is_double());
        const double r = back.as_array()[0].as_double();
        EXPECT_EQ(r, d);
        // Sign is compared on its own because -0.0 == 0.0 is true, so the EXPECT_EQ above cannot
        // tell the zeros apart.
        EXPECT_EQ(std::signbit(r), std::signbit(d));
    }
}

} // namespace

namespace {

// Writer::value converts UTF-16 to UTF-8 as it writes. A surrogate pair becomes one four-byte
// sequence, and an unpaired surrogate, leading or trailing, becomes one fixed three-byte sequence.
// Escapes must still land right after multi-byte text.
TEST(JsonWriter, WritesTextFromUtf16)
{
    const struct
    {
        const char *name;
        QString input;
        QByteArray expected;
    } cases[] = {
        {"plain", QStringLiteral("Canal 1"), QByteArray("\"Canal 1\"")},
        {"escapes", QStringLiteral("a\"b\\c\nd\te\u0001"), QByteArray("\"a\\\"b\\\\c\\nd\\te\\u0001\"")},
        {"two and three bytes", QStringLiteral("\u00F1\u20AC"), QByteArray("\"\xC3\xB1\xE2\x82\xAC\"")},
        {"surrogate pair", QStringLiteral("\U0001F4FA"), QByteArray("\"\xF0\x9F\x93\xBA\"")},
        {"lone high surrogate", QString(QChar(0xD83D)) + u'x', QByteArray("\"\xEF\xBF\xBDx\"")},
        {"lone low surrogate at the end", QString(QChar(0xDCFA)), QByteArray("\"\xEF\xBF\xBD\"")},
        {"escape after wide text", QStringLiteral("\u20AC\u20AC\"\u20AC"),
         QByteArray("\"\xE2\x82\xAC\xE2\x82\xAC\\\"\xE2\x82\xAC\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The Writer appends into the string it is given. Each output is also fed to parse to show
        // it is valid JSON.
        std::string out;
        json::Writer(out).value(c.input);
        EXPECT_EQ(QByteArray::fromStdString(out), c.expected);
        EXPECT_TRUE(json::parse(QByteArray::fromStdString(out)).has_value());
    }
}

// The caller only opens and closes containers and emits keys and values; the writer inserts every
// comma and colon. Empty nested containers and a null must not gain stray separators.
TEST(JsonWriter, SeparatesMembersAndElements)
{
    std::string out;
    json::Writer w(out);
    w.beginObject();
    w.key("a");
    w.beginArray();
    w.value(1);
    w.beginObject();
    w.endObject();
    w.beginArray();
    w.endArray();
    w.null();
    w.endArray();
    w.key("b");
    w.value(2.5);
    w.key("c");
    w.value(false);
    w.endObject();
    EXPECT_EQ(out, R"({"a":[1,{},[],null],"b":2.5,"c":false})");
}

} // namespace
