#include <gtest/gtest.h>

#include "core/util/json.h"
#include "core/util/json_stream.h"

#include <boost/json/serialize.hpp>

#include <string>
#include <vector>

namespace {

struct Outcome
{
    json_stream::ArrayScan scan;
    std::vector<std::string> elements; // serialised
};

Outcome streamed(const QList<QByteArray> &pieces)
{
    Outcome o;
    o.scan = json_stream::forEachElement(
        pieces, [&](const json::Value &v) { o.elements.push_back(boost::json::serialize(v)); });
    return o;
}

// What reading the whole text at once gives: the elements of the array, or nothing.
std::optional<std::vector<std::string>> whole(const QByteArray &text)
{
    const auto value = json::parse(text);
    if (!value || !value->is_array())
        return std::nullopt;
    std::vector<std::string> out;
    for (const json::Value &e : value->get_array())
        out.push_back(boost::json::serialize(e));
    return out;
}

} // namespace

// Every way of cutting the text into two or three pieces reads like the whole text at once.
TEST(JsonStream, PiecesReadLikeTheWholeText)
{
    const QByteArray texts[] = {
        R"([{"a":1,"b":"x,y]}"},{"c":[1,2,{"d":null}]},"s\"q]",-1.5e3,true,null,[]])",
        "\xef\xbb\xbf \xc2\xa0[ {\"k\" : \"\\u00e9\\\\\"} ,\n 2 ]\r\n\xe2\x80\xa8",
        "[]",
        "  [ ]  ",
        "[\"caf\xe9\", {\"bad\":\"\xff\xfe\"}]", // malformed UTF-8 replaced, not refused
        "[\"\\\"\",\"\\\\\",\"\\/\"]",
        // Numbers with a fraction and over 16 digits come out as the whole text reads them, however
        // far the text goes on after them (counted after repair) and wherever a piece ends.
        R"([28888888888888.8880, 1, "and more text after it"])",
        "[{\"a\":-28888888888888.8880},\"\xff\xff\xff\xff\xff\"]",
        R"([28888888888888.8880,[2],{"c":"]"}])",
        "[28888888888888.8880] \r\n",
        R"([{"name":"\ud800"},{"name":"ok"}])", // a lone surrogate escape reads as U+FFFD
        // Not lists, or not JSON: nothing either way.
        R"({"a":[1,2]})",
        "  ",
        "",
        "[1,2",
        "[1,]",
        "[,1]",
        "[1 2]",
        "[1],",
        "[1]x",
        "[{\"a\":1}}",
        "[\"open]",
        "[tru]",
        "<html>[1]</html>",
        "[1]\xe2\x80",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto expected = whole(text);
        for (qsizetype i = 0; i <= text.size(); ++i) {
            for (qsizetype j = i; j <= text.size(); j += 3) {
                const QList<QByteArray> pieces{text.left(i), text.mid(i, j - i), QByteArray(), text.mid(j)};
                const Outcome o = streamed(pieces);
                if (expected) {
                    ASSERT_EQ(o.scan, json_stream::ArrayScan::array) << i << "/" << j;
                    ASSERT_EQ(o.elements, *expected) << i << "/" << j;
                } else {
                    ASSERT_NE(o.scan, json_stream::ArrayScan::array) << i << "/" << j;
                }
            }
        }
    }
}

TEST(JsonStream, TellsListsFromOtherTexts)
{
    EXPECT_EQ(streamed({R"({"user_info":{}})"}).scan, json_stream::ArrayScan::notArray);
    EXPECT_EQ(streamed({"<html>"}).scan, json_stream::ArrayScan::notArray);
    EXPECT_EQ(streamed({}).scan, json_stream::ArrayScan::notArray);
    EXPECT_EQ(streamed({"[1,", "2"}).scan, json_stream::ArrayScan::invalid);
    EXPECT_EQ(streamed({"[1,", "2]"}).elements, (std::vector<std::string>{"1", "2"}));
}

TEST(JsonStream, NestingLimitOfTheWholeText)
{
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    EXPECT_EQ(streamed({nested(json::kMaxDepth)}).scan, json_stream::ArrayScan::array);
    EXPECT_TRUE(whole(nested(json::kMaxDepth)).has_value());
    EXPECT_EQ(streamed({nested(json::kMaxDepth + 1)}).scan, json_stream::ArrayScan::invalid);
    EXPECT_FALSE(whole(nested(json::kMaxDepth + 1)).has_value());
}

TEST(JsonStream, PiecesArePulledAsTheReaderNeedsThem)
{
    // An element larger than the reader's own buffer, spread over many pieces.
    const QByteArray element = "{\"plot\":\"" + QByteArray(100000, 'x') + "\"}";
    const QByteArray big = "[" + element + "," + element + "]";
    QList<QByteArray> pieces;
    for (qsizetype i = 0; i < big.size(); i += 777)
        pieces.append(big.mid(i, 777));
    int pulled = 0;
    std::vector<int> pulledBefore;
    const json_stream::PieceSource next = [&]() -> std::optional<QByteArray> {
        if (pulled >= pieces.size())
            return std::nullopt;
        return pieces[pulled++];
    };
    const auto scan =
        json_stream::forEachElement(next, [&](const json::Value &) { pulledBefore.push_back(pulled); });
    EXPECT_EQ(scan, json_stream::ArrayScan::array);
    ASSERT_EQ(pulledBefore.size(), 2u);
    // The first element was handed over before the second one's pieces were asked for.
    EXPECT_LT(pulledBefore[0], pieces.size() / 2 + 2);
}

// The scan that finds where each element ends jumps through strings several bytes at a time: a
// quote or backslash at any place in a word, and strings ending at any place, end it where they do.
TEST(JsonStream, StringsEndWhereverTheirQuoteFalls)
{
    for (int at = 0; at < 20; ++at) {
        SCOPED_TRACE(at);
        const std::string pad(size_t(at), 'x');
        for (const std::string inner : {pad, pad + "\\\"" + pad, pad + "\\\\" + pad, pad + "]}\\\\\\\"" + pad}) {
            const QByteArray text =
                QByteArray::fromStdString(R"([{"a":")" + inner + R"("},")" + inner + R"(",{"b":"]"}])");
            const Outcome o = streamed({text});
            ASSERT_EQ(o.scan, json_stream::ArrayScan::array) << text.constData();
            EXPECT_EQ(o.elements, *whole(text));
            EXPECT_EQ(o.elements.size(), 3u);
        }
    }
}
