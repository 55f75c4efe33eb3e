/*
 * Tests format detection and parsing of playlist texts in three formats: M3U, JSON and enigma2
 * bouquets. The cases cover how a stored format is checked against the text, which warnings
 * result, how warnings print and compare, and that fixture files are detected and read without
 * warnings. Each test is a table of cases run through playlist_parser::detectFormat or
 * playlist_parser::parse, with SCOPED_TRACE naming the failing case. The short texts in the
 * anonymous namespace each hold one entry, except the tuner bouquet.
 */
#include "core/parsers/playlist_parser.h"

#include "support/qt_printers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The smallest text of each format; the parse cases expect exactly one item from each of the first
// three.
const QString kM3u = u"#EXTM3U\n#EXTINF:-1,Uno\nhttp://h.example/1.ts\n"_qs;
const QString kJson = u"[{\"url\": \"http://h.example/1\", \"name\": \"Uno\"}]"_qs;
const QString kBouquet = u"#NAME Fav\n#SERVICE 1:0:1:0:0:0:0:0:0:0:http%3a//h.example/1:Uno\n"_qs;
// Its service line ends without an http address, so no reader finds an item in it; it shows when
// enigma2WithoutHttp is warned and when it is not.
const QString kTunerBouquet = u"#NAME Sat\n#SERVICE 1:0:19:7863:41A:1:C00000:0:0:0:\n"_qs;

} // namespace

TEST(PlaylistParserTest, DetectFormat)
{
    struct Case
    {
        QString text;
        PlaylistFormat format;
    };
    // Longer than the 4,096 code units detection reads, so a marker placed after it is not seen.
    const QString padding(5000, u'x');
    // The bouquet markers count only as "#NAME " or "#SERVICE " with their space, so "#NAMEFav"
    // and "#SERVICE\n" alone stay M3U. An M3U marker wins over a leading brace. In the last case
    // the marker starts at unit 4,090 and ends at 4,099, past the window, so the text falls back
    // to M3U.
    const std::vector<Case> cases{
        {u""_qs, PlaylistFormat::m3u},
        {u"\ufeff#EXTM3U\n"_qs, PlaylistFormat::m3u},
        {u"\ufeff \ufeff\n#EXTM3U"_qs, PlaylistFormat::m3u},
        {u"#EX\ufeffTM3U"_qs, PlaylistFormat::m3u}, // every mark is removed, not only leading ones
        {u"junk #EXTINF:-1,a"_qs, PlaylistFormat::m3u},
        {u"#extm3u"_qs, PlaylistFormat::m3u}, // case-sensitive: falls through to the default
        {u"#NAME Fav\n#SERVICE 1:0:1"_qs, PlaylistFormat::enigma2},
        {u"#NAMEFav\n#SERVICE 1:0:1"_qs, PlaylistFormat::enigma2},
        {u"#NAME Fav"_qs, PlaylistFormat::enigma2},
        {u"#NAMEFav"_qs, PlaylistFormat::m3u},
        {u"#SERVICE\n"_qs, PlaylistFormat::m3u},
        {u" \r\n\t[{\"url\": 1}]"_qs, PlaylistFormat::json},
        {u"{\"a\": 1}"_qs, PlaylistFormat::json},
        {u"{\"name\": \"#EXTINF\"}"_qs, PlaylistFormat::m3u},
        {u"plain text"_qs, PlaylistFormat::m3u},
        // Only the first 4,096 code units count.
        {padding + u"#EXTINF"_qs, PlaylistFormat::m3u},
        {u"{"_qs + padding + u"#EXTINF"_qs, PlaylistFormat::json},
        {u"["_qs + padding + u"#SERVICE "_qs, PlaylistFormat::json},
        {QString(4090, u' ') + u"#SERVICE "_qs, PlaylistFormat::m3u},
    };
    for (const Case &c : cases) {
        // Only the first 40 characters, since the padded cases are thousands long.
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_EQ(playlist_parser::detectFormat(c.text), c.format);
    }
}

TEST(PlaylistParserTest, ParseWithFallback)
{
    struct Case
    {
        const char *what;
        QString text;
        PlaylistFormat stored;
        PlaylistFormat format;
        qsizetype items;
        QList<ParseWarning> warnings;
    };
    // The warning expected when the text is not read as format from and is read as format to
    // instead.
    const auto mismatch = [](PlaylistFormat from, PlaylistFormat to) {
        return ParseWarning(ParseWarningCode::formatMismatch, from, to);
    };
    const QString padding(5000, u'x');
    // A stored or detected format that finds items is kept. One that finds none gives way to a
    // reader that does, with a mismatch from the first format to the one used. When no reader
    // finds items, the first format is kept with that reader's own warning, if it has one: the
    // stored M3U tuner bouquet gets none, the detected one gets enigma2WithoutHttp.
    const std::vector<Case> cases{
        {"empty text", u""_qs, PlaylistFormat::auto_, PlaylistFormat::m3u, 0, {}},
        {"detected M3U", kM3u, PlaylistFormat::auto_, PlaylistFormat::m3u, 1, {}},
        {"detected JSON", u"\n  "_qs + kJson, PlaylistFormat::auto_, PlaylistFormat::json, 1, {}},
        {"detected bouquet", kBouquet, PlaylistFormat::auto_, PlaylistFormat::enigma2, 1, {}},
        {"stored format read as it is", kM3u, PlaylistFormat::m3u, PlaylistFormat::m3u, 1, {}},
        {"stored JSON for an M3U text",
         kM3u,
         PlaylistFormat::json,
         PlaylistFormat::m3u,
         1,
         {mismatch(PlaylistFormat::json, PlaylistFormat::m3u)}},
        {"stored M3U for a JSON text",
         kJson,
         PlaylistFormat::m3u,
         PlaylistFormat::json,
         1,
         {mismatch(PlaylistFormat::m3u, PlaylistFormat::json)}},
        {"stored JSON for a bouquet",
         kBouquet,
         PlaylistFormat::json,
         PlaylistFormat::enigma2,
         1,
         {mismatch(PlaylistFormat::json, PlaylistFormat::enigma2)}},
        {"stored M3U for a tuner bouquet", kTunerBouquet, PlaylistFormat::m3u, PlaylistFormat::m3u, 0, {}},
        {"detected tuner bouquet",
         kTunerBouquet,
         PlaylistFormat::auto_,
         PlaylistFormat::enigma2,
         0,
         {ParseWarning(ParseWarningCode::enigma2WithoutHttp)}},
        {"JSON without streams",
         u"[{\"name\": \"x\"}]"_qs,
         PlaylistFormat::json,
         PlaylistFormat::json,
         0,
         {ParseWarning(ParseWarningCode::jsonWithoutStreams)}},
        {"marker past the detected piece",
         padding + u"\n"_qs + kM3u,
         PlaylistFormat::auto_,
         PlaylistFormat::m3u,
         1,
         {}},
        {"a brace first reads as JSON first",
         u"{\n"_qs + padding + u"\n"_qs + kM3u,
         PlaylistFormat::auto_,
         PlaylistFormat::m3u,
         1,
         {mismatch(PlaylistFormat::json, PlaylistFormat::m3u)}},
        {"nothing anywhere",
         u"{\"a\": "_qs,
         PlaylistFormat::auto_,
         PlaylistFormat::json,
         0,
         {ParseWarning(ParseWarningCode::invalidJson)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // auto_ asks for detection first; any other value is the format stored for the list.
        const PlaylistParseResult r = playlist_parser::parse(c.text, c.stored);
        EXPECT_EQ(r.format, c.format);
        EXPECT_EQ(r.items.size(), c.items);
        EXPECT_EQ(r.warnings, c.warnings);
    }
}

TEST(PlaylistParserTest, WarningTexts)
{
    struct Case
    {
        ParseWarning warning;
        QStringView text;
    };
    // Formats print qualified by their type, auto_ prints as auto, and an absent format prints as
    // null.
    const std::vector<Case> cases{
        {ParseWarning(ParseWarningCode::formatMismatch, PlaylistFormat::json, PlaylistFormat::m3u),
         u"ParseWarning(ParseWarningCode.formatMismatch, from: PlaylistFormat.json, to: PlaylistFormat.m3u)"},
        {ParseWarning(ParseWarningCode::invalidJson),
         u"ParseWarning(ParseWarningCode.invalidJson, from: null, to: null)"},
        {ParseWarning(ParseWarningCode::enigma2WithoutHttp, PlaylistFormat::auto_),
         u"ParseWarning(ParseWarningCode.enigma2WithoutHttp, from: PlaylistFormat.auto, to: null)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.warning.toString(), c.text.toString());
    // The code alone prints with its type prefix, as inside a warning's text.
    EXPECT_EQ(parseWarningCodeText(ParseWarningCode::jsonWithoutStreams),
              u"ParseWarningCode.jsonWithoutStreams"_qs);
}

TEST(PlaylistParserTest, WarningsCompareByValue)
{
    const ParseWarning a(ParseWarningCode::formatMismatch, PlaylistFormat::json, PlaylistFormat::m3u);
    // Each differs from a in exactly one of code, from or to, so equality must compare all three.
    const std::vector<ParseWarning> different{
        ParseWarning(ParseWarningCode::invalidJson, PlaylistFormat::json, PlaylistFormat::m3u),
        ParseWarning(ParseWarningCode::formatMismatch, std::nullopt, PlaylistFormat::m3u),
        ParseWarning(ParseWarningCode::formatMismatch, PlaylistFormat::json, PlaylistFormat::enigma2),
    };
    const ParseWarning same(ParseWarningCode::formatMismatch, PlaylistFormat::json, PlaylistFormat::m3u);
    EXPECT_EQ(a, same);
    // Equal warnings must hash equal, or Qt hash containers would keep both.
    EXPECT_EQ(qHash(a), qHash(same));
    for (const ParseWarning &d : different)
        EXPECT_NE(a, d) << d.toString().toStdString();
}

TEST(PlaylistParserTest, RealListsDetected)
{
    struct Case
    {
        QString file;
        PlaylistFormat format;
    };
    // Each fixture must be detected as its format and then read in that format, with at least one
    // item and no warnings.
    const std::vector<Case> cases{
        {u"m3u-free-tv/playlist.m3u8"_qs, PlaylistFormat::m3u},
        {u"m3u-iptv-org/index.fixture.m3u"_qs, PlaylistFormat::m3u},
        {u"m3u-iptv-org/streams.fixture.json"_qs, PlaylistFormat::json},
        {u"enigma2/userbouquet.iptv.excerpt.tv"_qs, PlaylistFormat::enigma2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString text = QString::fromUtf8(test_support::fixture(u"playlists/"_qs + c.file));
        EXPECT_EQ(playlist_parser::detectFormat(text), c.format);
        const PlaylistParseResult r = playlist_parser::parse(text, PlaylistFormat::auto_);
        EXPECT_EQ(r.format, c.format);
        EXPECT_FALSE(r.items.isEmpty());
        EXPECT_TRUE(r.warnings.isEmpty());
    }
}
