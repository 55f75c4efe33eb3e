/*
 * Tests json_playlist_parser::parse. It walks a JSON object or array for entries with an absolute
 * http or https address and takes their name, group, kind and other fields from keys compared
 * lower-cased. Text that is not a JSON object or array gives invalidJson, and a document without
 * such an address gives jsonWithoutStreams. Reading sets how a text is split into pieces, and
 * every split must yield the same entries and warnings as a whole read. Nesting past 128 levels
 * yields no entries, and more entries than maxEntries throws TooManyEntriesError.
 */
#include "core/parsers/json_playlist_parser.h"

#include "core/parsers/playlist_utils.h"
#include "core/util/entry_limit.h"
#include "support/qt_printers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Defaults cover most cases (no group, live, the first test address), so a case often gives only a
// name.
struct Entry
{
    QStringView name;
    QStringView group = playlist_utils::kNoCategory;
    MediaKind kind = MediaKind::live;
    QStringView url = u"http://h.example/1";
};

} // namespace

TEST(JsonPlaylistParserTest, NotAJsonList)
{
    // A bare number, string or null is valid JSON but is still refused: only an object or an array
    // is taken as a list.
    for (QStringView text :
         {u"", u"42", u"\"http://h.example/1\"", u"null", u"not json", u"[1, 2", u"{\"a\": }"}) {
        SCOPED_TRACE(text.toString().toStdString());
        const PlaylistParseResult r = json_playlist_parser::parse(text);
        EXPECT_TRUE(r.items.isEmpty());
        EXPECT_EQ(r.warnings, QList{ParseWarning(ParseWarningCode::invalidJson)});
    }
}

TEST(JsonPlaylistParserTest, NoStreams)
{
    for (QStringView text :
         {u"[]", u"{}", u"[{\"name\": \"x\", \"url\": \"/relative\"}]", u"{\"a\": \"ftp://h/x\"}"}) {
        SCOPED_TRACE(text.toString().toStdString());
        const PlaylistParseResult r = json_playlist_parser::parse(text);
        EXPECT_TRUE(r.items.isEmpty());
        EXPECT_EQ(r.warnings, QList{ParseWarning(ParseWarningCode::jsonWithoutStreams)});
    }
}

TEST(JsonPlaylistParserTest, Shapes)
{
    struct Case
    {
        const char *what;
        QStringView text;
        std::vector<Entry> entries;
    };
    // Worked examples: in the first case 7 and null are skipped and the nameless stream becomes
    // "Elemento 3". Keys such as "channels" and "Items" hold entries without naming a group, while
    // other keys do. A "category" value, trimmed, beats the key's group. When an object's string
    // values are addresses, its keys name entries and its nested lists are not walked. Of keys
    // equal after lower-casing, the later wins. The name is the first name key holding non-blank
    // text or a number, so label 7.0 gives "7".
    const std::vector<Case> cases{
        {"array of channel objects",
         u" \n[{\"url\": \"http://h.example/1\", \"name\": \"Uno\"}, {\"title\": \"Dos\", \"link\": "
         u"\"http://h.example/2\"},"
         u" {\"stream\": \"http://h.example/3\"}, 7, null]",
         {{u"Uno"},
          {u"Dos", playlist_utils::kNoCategory, MediaKind::live, u"http://h.example/2"},
          {u"Elemento 3", playlist_utils::kNoCategory, MediaKind::live, u"http://h.example/3"}}},
        {"named lists start groups",
         u"{\"Deportes\": [{\"url\": \"http://h.example/1\", \"name\": \"Uno\"}]}",
         {{u"Uno", u"Deportes"}}},
        {"container keys keep the inherited group",
         u"{\"channels\": [{\"url\": \"http://h.example/1\", \"name\": \"Uno\"}],"
         u" \"Cine Cl\u00e1sico\": {\"Items\": [{\"url\": \"http://h.example/2\", \"name\": \"Dos\"}]}}",
         {{u"Uno"}, {u"Dos", u"Cine Cl\u00e1sico", MediaKind::movie, u"http://h.example/2"}}},
        {"a group key beats the inherited group",
         u"{\"Deportes\": [{\"url\": \"http://h.example/1\", \"name\": \"Uno\", \"category\": \" F\u00fatbol "
         u"\"}]}",
         {{u"Uno", u"F\u00fatbol"}}},
        {"name-to-address maps",
         u"{\"Uno\": \"http://h.example/1\", \"Dos\": \"HTTPS://h.example/2\", \"Tres\": "
         u"\"ftp://h.example/3\","
         u" \"n\": 5}",
         {{u"Uno"}, {u"Dos", playlist_utils::kNoCategory, MediaKind::live, u"https://h.example/2"}}},
        {"pairs win over nested lists",
         u"{\"Radio Uno\": \"http://h.example/1\", \"sub\": [{\"url\": \"http://h.example/2\"}]}",
         {{u"Radio Uno", playlist_utils::kNoCategory, MediaKind::radio}}},
        {"pairs in a named list take its group",
         u"{\"Noticias\": {\"Uno\": \"http://h.example/1\"}}",
         {{u"Uno", u"Noticias"}}},
        {"an address without a scheme makes no entry but its values are searched",
         u"{\"url\": \"/relative.ts\", \"name\": \"x\", \"Sub\": [{\"url\": \"http://h.example/1\", "
         u"\"name\": \"Uno\"}]}",
         {{u"Uno", u"Sub"}}},
        {"nested values of an entry are not walked",
         u"[{\"url\": \"http://h.example/1\", \"name\": \"Uno\", \"more\": [{\"url\": "
         u"\"http://h.example/2\"}]}]",
         {{u"Uno"}}},
        {"the key order of the document",
         u"{\"b\": [{\"url\": \"http://h.example/1\", \"name\": \"Uno\"}], \"a\": [{\"url\": "
         u"\"http://h.example/2\","
         u" \"name\": \"Dos\"}]}",
         {{u"Uno", u"b"}, {u"Dos", u"a", MediaKind::live, u"http://h.example/2"}}},
        {"keys compared lower-cased, the later of two winning",
         u"[{\"URL\": \"http://h.example/1\", \"Name\": \"first\", \"NAME\": \"second\"}]",
         {{u"second"}}},
        // The Kelvin sign lower-cases to "k".
        {"keys lower-cased with the full mapping",
         u"[{\"LIN\u212A\": \"http://h.example/1\", \"name\": \"Uno\"}]",
         {{u"Uno"}}},
        {"first text of the name keys",
         u"[{\"url\": \"http://h.example/1\", \"name\": \" \", \"title\": null, \"channel\": [1], \"label\": "
         u"7.0}]",
         {{u"7"}}},
        {"kind from the type keys",
         u"[{\"url\": \"http://h.example/1.mkv\", \"name\": \"Uno\", \"type\": \"Radio\"},"
         u" {\"url\": \"http://h.example/2\", \"name\": \"Dos\", \"kind\": \"VOD\"},"
         u" {\"url\": \"http://h.example/3\", \"name\": \"Tres\", \"stream_type\": \"tvshow\"},"
         u" {\"url\": \"http://h.example/movie/4\", \"name\": \"Cuatro\", \"media_type\": \"Canal\"},"
         u" {\"url\": \"http://h.example/5.mp3\", \"name\": \"Cinco\", \"type\": \"news\"}]",
         {{u"Uno", playlist_utils::kNoCategory, MediaKind::radio, u"http://h.example/1.mkv"},
          {u"Dos", playlist_utils::kNoCategory, MediaKind::movie, u"http://h.example/2"},
          {u"Tres", playlist_utils::kNoCategory, MediaKind::series, u"http://h.example/3"},
          {u"Cuatro", playlist_utils::kNoCategory, MediaKind::live, u"http://h.example/movie/4"},
          {u"Cinco", playlist_utils::kNoCategory, MediaKind::radio, u"http://h.example/5.mp3"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PlaylistParseResult r = json_playlist_parser::parse(c.text);
        EXPECT_EQ(r.format, PlaylistFormat::auto_);
        EXPECT_TRUE(r.warnings.isEmpty());
        ASSERT_EQ(r.items.size(), qsizetype(c.entries.size()));
        for (size_t k = 0; k < c.entries.size(); ++k) {
            SCOPED_TRACE(k);
            const MediaItem &item = r.items[qsizetype(k)];
            const Entry &e = c.entries[k];
            const QString n = QString::number(k + 1);
            EXPECT_EQ(item.name(), e.name.toString());
            // Type keys decide the kind before the address: in the last case "Radio" wins over a
            // .mkv address and "Canal" over a /movie/ path.
            EXPECT_EQ(item.kind(), e.kind);
            // As in the enigma2 parser, the id is the kind's wire string, a dash and the entry
            // number.
            EXPECT_EQ(item.id(), wireString(e.kind) + u'-' + n);
            EXPECT_EQ(item.streamID(), n);
            EXPECT_EQ(item.groupTitle(), e.group.toString());
            EXPECT_EQ(item.categoryID(), playlist_utils::categoryIdFor(e.group));
            EXPECT_EQ(item.directURL()->toString(), e.url.toString());
        }
    }
}

TEST(JsonPlaylistParserTest, EntryFields)
{
    // Each field is looked up over several keys, and a value of the wrong form passes to the next
    // key: "7,5" to score, "x" to chno, an empty plot to synopsis. The logo is the exception noted
    // below.
    const PlaylistParseResult r = json_playlist_parser::parse(
        uR"([{"url": "http://h.example/movie/1.MKV", "name": "Uno", "logo": "img.png", "icon": "http://img/2.png",
              "tvg-id": " uno.es ", "num": 7.0, "rating": "7,5", "score": 8, "description": "Trama",
              "releasedate": 2021, "genres": "Drama"},
             {"url": "http://h.example/2", "thumb": "http://img/2.png", "epg_id": 12, "num": "x", "chno": " 12 ",
              "rating": "7.5", "plot": "", "synopsis": "S", "year": true, "genre": "Acci\u00f3n"},
             {"url": "http://h.example/3", "num": -7.9, "score": "1e1"},
             {"url": "http://h.example/4", "num": "7.5", "position": 99999999999999999999, "rating": [1]}])");
    ASSERT_EQ(r.items.size(), 4);

    const MediaItem &a = r.items[0];
    EXPECT_EQ(a.logo(), std::nullopt); // the first logo key holds no address; later keys are not tried
    EXPECT_EQ(a.epgChannelID(), u"uno.es"_qs);
    // num 7.0 is a whole number and is taken as 7.
    EXPECT_EQ(a.number(), 7);
    EXPECT_EQ(a.rating(), 8.0); // "7,5" is no decimal number
    EXPECT_EQ(a.plot(), u"Trama"_qs);
    EXPECT_EQ(a.year(), u"2021"_qs);
    EXPECT_EQ(a.genre(), u"Drama"_qs);
    EXPECT_EQ(a.containerExtension(), u"MKV"_qs);
    EXPECT_EQ(a.kind(), MediaKind::movie);

    const MediaItem &b = r.items[1];
    EXPECT_EQ(b.logo()->toString(), u"http://img/2.png"_qs);
    EXPECT_EQ(b.epgChannelID(), u"12"_qs);
    // num "x" is no number, so the next key, chno, gives 12 after trimming.
    EXPECT_EQ(b.number(), 12);
    EXPECT_EQ(b.rating(), 7.5);
    EXPECT_EQ(b.plot(), u"S"_qs);
    // A JSON true is read as the year "1".
    EXPECT_EQ(b.year(), u"1"_qs);
    EXPECT_EQ(b.genre(), u"Acci\u00f3n"_qs);
    EXPECT_EQ(b.groupTitle(), u"Acci\u00f3n"_qs); // "genre" is a group key too
    // The address path /2 has no extension.
    EXPECT_EQ(b.containerExtension(), std::nullopt);

    // -7.9 is cut toward zero to -7, and the text "1e1" is read as 10.
    EXPECT_EQ(r.items[2].number(), -7);
    EXPECT_EQ(r.items[2].rating(), 10.0);
    // "7.5" is not whole and 99999999999999999999 exceeds qint64, so there is no number; an array
    // gives no rating.
    EXPECT_EQ(r.items[3].number(), std::nullopt);
    EXPECT_EQ(r.items[3].rating(), std::nullopt);
}

TEST(JsonPlaylistParserTest, RealStreamList)
{
    const PlaylistParseResult r = json_playlist_parser::parse(QString::fromUtf8(
        test_support::fixture(QStringLiteral("playlists/m3u-iptv-org/streams.fixture.json"))));
    EXPECT_TRUE(r.warnings.isEmpty());
    ASSERT_EQ(r.items.size(), 6);
    EXPECT_EQ(r.items[0].name(), u"AndorraTV.ad"_qs);
    EXPECT_EQ(r.items[0].directURL()->toString(), u"https://iptv-all.lanesh4d0w.repl.co/andorra/atv"_qs);
    EXPECT_EQ(r.items[4].name(), u"LDPRTV.ru"_qs);
    for (const MediaItem &item : r.items) {
        EXPECT_EQ(item.kind(), MediaKind::live);
        EXPECT_EQ(item.groupTitle(), playlist_utils::kNoCategory.toString());
    }
}

TEST(JsonPlaylistParserTest, DeepNestingIsRefused)
{
    QString deep;
    // Each pass opens an object and an array, 200000 levels in all, never closed; the result is
    // invalidJson with no entries.
    for (int k = 0; k < 100'000; ++k)
        deep += u"{\"a\":["_qs;
    const PlaylistParseResult r = json_playlist_parser::parse(deep);
    EXPECT_TRUE(r.items.isEmpty());
    EXPECT_EQ(r.warnings, QList{ParseWarning(ParseWarningCode::invalidJson)});
}

// Large texts are read a member or an element at a time, the small values among them on several
// threads: whatever the sizes, the entries are those of the whole document, numbered alike.
TEST(JsonPlaylistParserTest, ReadingInPiecesGivesTheSameEntries)
{
    // 300 entries, in Deportes and then from k == 150 in Noticias, with a stray 7 and null around
    // the switch. Ratings are k % 10 + 0.5, and a last entry has no name.
    QString big = u"{\"Deportes\": ["_qs;
    for (int k = 0; k < 300; ++k) {
        if (k == 150)
            big += u"7], \"Noticias\": [7, null, "_qs;
        big += u"{\"name\": \"Canal %1\", \"url\": \"http://h.example/%1.ts\", \"rating\": %2.5}, "_qs.arg(k)
                   .arg(k % 10);
    }
    big += u"{\"url\": \"http://h.example/sin-nombre\"}]}"_qs;

    // Texts meant to strain a split reading: a duplicate key, nested groups and containers, an
    // entry whose other values hold lists, pairs beside a list, escaped and empty keys, numbers
    // with more digits than a double keeps, a byte order mark and non-ASCII spaces around the
    // document, a lone surrogate escape, a broken member, text after the document, and non-entry
    // values in a list.
    const std::vector<QString> texts{
        big,
        u"{\"A\": [{\"url\": \"http://h.example/1\"}], \"B\": [{\"url\": \"http://h.example/2\"}], "
        u"\"A\": [{\"url\": \"http://h.example/3\"}, {\"url\": \"http://h.example/4\"}]}"_qs,
        u"{\"live\": {\"Deportes\": [{\"url\": \"http://h.example/1\", \"group\": \"Propio\"}], \"Cine\": "
        u"[[{\"link\": \"http://h.example/2.mkv\"}], {\"sub\": [{\"src\": \"http://h.example/3\"}]}]}, "
        u"\"movies\": [{\"title\": \"Una\", \"file\": \"http://h.example/4.mp4\", \"type\": \"movie\"}]}"_qs,
        u"{\"url\": \"http://h.example/top\", \"name\": \"Arriba\", \"items\": [{\"url\": \"http://h.example/1\"}]}"_qs,
        u"{\"URL\": \"http://h.example/a\", \"url\": [{\"url\": \"http://h.example/1\"}]}"_qs,
        u"{\"Uno\": \"http://h.example/1\", \"Dos\": \"https://h.example/2\", \"list\": [{\"url\": "
        u"\"http://h.example/3\"}]}"_qs,
        u"{\"Dep\\u00f3rtes \\\"en vivo\\\" \\\\ 24h\": [{\"url\": \"http://h.example/1\"}], \"\": "
        u"[{\"url\": "
        u"\"http://h.example/2\"}, {\"x\": \"http://h.example/3\"}]}"_qs,
        u"{\"G\": [{\"url\": \"http://h.example/1\", \"rating\": 28888888888888.8880}], \"r\": "
        u"28888888888888.8880, \"more\": \"text after it\"}"_qs,
        u"{\"G\": [{\"url\": \"http://h.example/1\", \"rating\": 28888888888888.8880}]}"_qs,
        u"\ufeff \u00a0{\"G\": [{\"url\": \"http://h.example/1\", \"name\": \"a\\ud800b\"}]}\u2003"_qs,
        u"\u2003{\"G\": [{\"url\": \"http://h.example/1\"}]} \n"_qs,
        u"{\"G\": [{\"url\": \"http://h.example/1\"}], \"H\": [}"_qs,
        u"{\"G\": [{\"url\": \"http://h.example/1\"}]} {}"_qs,
        u"{\"G\": [1, \"x\", null, true, {\"url\": \"http://h.example/1\"}, []], \"n\": -0.0e+3}"_qs,
    };
    // With both members at the largest size_t, this is the whole reading that the others must
    // match.
    const json_playlist_parser::Reading whole{size_t(-1), size_t(-1)};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(120).toStdString());
        const PlaylistParseResult expected = json_playlist_parser::parse(text, whole);
        for (const json_playlist_parser::Reading reading :
             {json_playlist_parser::Reading{}, json_playlist_parser::Reading{1, 1},
              json_playlist_parser::Reading{40, 1}, json_playlist_parser::Reading{120, 300}}) {
            SCOPED_TRACE(std::to_string(reading.wholeBelow) + " / " + std::to_string(reading.pieceBytes));
            const PlaylistParseResult r = json_playlist_parser::parse(text, reading);
            EXPECT_EQ(r.items, expected.items);
            EXPECT_EQ(r.warnings, expected.warnings);
        }
    }

    // What the whole document holds, as a check of the reference itself.
    const PlaylistParseResult r = json_playlist_parser::parse(big, json_playlist_parser::Reading{1, 1});
    // 301 entries: the 300 named ones plus the nameless last one; the stray 7 and null give none.
    ASSERT_EQ(r.items.size(), 301);
    EXPECT_EQ(r.items[0].id(), u"live-1"_qs);
    // Index 150 is k == 150, the first entry after the switch to Noticias.
    EXPECT_EQ(r.items[150].groupTitle(), u"Noticias"_qs);
    // The nameless entry is named after its entry number, 301.
    EXPECT_EQ(r.items[300].name(), u"Elemento 301"_qs);
    // Index 299 is k == 299, so its rating is 299 % 10 + 0.5 = 9.5.
    EXPECT_EQ(r.items[299].rating(), 9.5);
    const PlaylistParseResult duplicated =
        json_playlist_parser::parse(texts[1], json_playlist_parser::Reading{1, 1});
    ASSERT_EQ(duplicated.items.size(), 3);
    EXPECT_EQ(duplicated.items[0].directURL()->toString(), u"http://h.example/3"_qs);
    EXPECT_EQ(duplicated.items[2].groupTitle(), u"B"_qs);
}

TEST(JsonPlaylistParserTest, NestingAtTheLimitIsReadInPieces)
{
    // For each depth, depth − 1 wrappers around the entry object make depth levels in all. 128
    // levels still yield the entry and 129 yield none, in pieces as in a whole read.
    for (int depth : {127, 128, 129}) {
        SCOPED_TRACE(depth);
        QString text;
        for (int k = 1; k < depth; ++k)
            text += u"{\"a\":"_qs;
        text += u"{\"url\": \"http://h.example/1\"}"_qs;
        for (int k = 1; k < depth; ++k)
            text += u'}';
        const PlaylistParseResult whole = json_playlist_parser::parse(text, {size_t(-1), size_t(-1)});
        EXPECT_EQ(whole.items.size(), depth <= 128 ? 1 : 0);
        const PlaylistParseResult pieces = json_playlist_parser::parse(text, {1, 1});
        EXPECT_EQ(pieces.items, whole.items);
        EXPECT_EQ(pieces.warnings, whole.warnings);
    }
}

// A list of more entries than allowed fails, however it is read: a list one element at a time, an
// object whole, or an object in pieces (counted before any entry is made); one entry fewer reads.
TEST(JsonPlaylistParserTest, EntriesBeyondTheLimitFailTheList)
{
    QString list = u"["_qs, object = u"{\"A\": ["_qs;
    // Seven entries in both texts. In the object the first four sit under A and the last three
    // under B, so the count must carry across keys.
    for (int i = 0; i < 7; ++i) {
        const QString entry = u"{\"url\": \"http://h.example/%1\"}"_qs.arg(i);
        list += (i ? u","_qs : QString()) + entry;
        object += (i == 4 ? u"], \"B\": ["_qs : i ? u","_qs : QString()) + entry;
    }
    list += u"]"_qs;
    object += u"]}"_qs;
    const struct
    {
        const char *name;
        QString text;
        json_playlist_parser::Reading reading;
    } cases[] = {
        {"list", list, {}},
        {"object whole", object, {size_t(-1), size_t(-1)}},
        {"object in pieces", object, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        json_playlist_parser::Reading reading = c.reading;
        // At a limit of seven all entries are read; at six the parse throws instead of returning
        // six entries.
        reading.maxEntries = 7;
        EXPECT_EQ(json_playlist_parser::parse(c.text, reading).items.size(), 7);
        reading.maxEntries = 6;
        try {
            json_playlist_parser::parse(c.text, reading);
            ADD_FAILURE() << "no error";
        } catch (const TooManyEntriesError &e) {
            EXPECT_EQ(e.limit, 6);
        }
    }
}
