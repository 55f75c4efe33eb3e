/*
 * Tests for the M3U reader. The table-driven cases pass playlist text to m3u_parser::parse and
 * compare every accepted entry, in order, with the fields a user sees. The smaller helpers
 * displayTitle and parseAttributes are checked on single #EXTINF lines. Real fixture lists, edited
 * variants and damaged or huge input check that entries are kept and isolated. The last two tests
 * check that splitting the text at pieceStarts and reading the pieces on pool threads gives
 * exactly the single-pass result, even when every pool thread is busy.
 */
#include "core/parsers/m3u_parser.h"

#include "core/parsers/playlist_utils.h"
#include "core/util/text.h"
#include "support/qt_printers.h"
#include "support/temp_dir.h"

#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

// The fields the M3U reader fills, as a user sees them.
struct Entry
{
    QStringView id;
    QStringView name;
    MediaKind kind = MediaKind::live;
    // Defaults to the no-category group, so a case for an entry with no group-title lists only its
    // id and name.
    QStringView group = playlist_utils::kNoCategory;
    // An empty optional means the item must have no guide id at all, not an empty one.
    std::optional<QStringView> epg = {};
    std::optional<qint64> number = {};
    std::optional<QStringView> logo = {};
};

// Checks a whole parse result against the expected entries in order. Beyond the listed fields,
// each item must have a stream id equal to its 1-based position, a category id derived from its
// group by categoryIdFor, a direct address, a container extension consistent with that address,
// and none of the descriptive fields an M3U line cannot carry.
void expectEntries(const PlaylistParseResult &result, const std::vector<Entry> &expected)
{
    // Every case here is well formed enough that the reader must not report anything.
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(result.format, PlaylistFormat::auto_);
    // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
    ASSERT_EQ(result.items.size(), qsizetype(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
        // Labels any failure with the entry's index.
        SCOPED_TRACE(k);
        const MediaItem &item = result.items[qsizetype(k)];
        const Entry &e = expected[k];
        EXPECT_EQ(item.id(), e.id.toString());
        // Positions count accepted entries only, so the third kept entry has stream id "3" even if
        // earlier #EXTINF lines were dropped.
        EXPECT_EQ(item.streamID(), QString::number(k + 1));
        EXPECT_EQ(item.name(), e.name.toString());
        EXPECT_EQ(item.kind(), e.kind);
        EXPECT_EQ(item.groupTitle(), e.group.toString());
        EXPECT_EQ(item.categoryID(), playlist_utils::categoryIdFor(e.group));
        EXPECT_EQ(item.epgChannelID(), e.epg ? std::optional(e.epg->toString()) : std::nullopt);
        EXPECT_EQ(item.number(), e.number);
        // The logo is compared through its string form, so expected logos are written as plain
        // text.
        EXPECT_EQ(item.logo() ? std::optional(item.logo()->toString()) : std::nullopt,
                  e.logo ? std::optional(e.logo->toString()) : std::nullopt);
        ASSERT_TRUE(item.directURL().has_value());
        // The extension is recomputed from the stored address with the same helper. An empty
        // result must leave the item's extension unset rather than empty.
        const QString ext = playlist_utils::pathExtensionOf(*item.directURL());
        EXPECT_EQ(item.containerExtension(), ext.isEmpty() ? std::nullopt : std::optional(ext));
        EXPECT_FALSE(item.plot() || item.year() || item.genre() || item.rating() || item.backdrop());
    }
}

// Reads a fixture under playlists/ and decodes its bytes as UTF-8.
QString fixtureText(const QString &path)
{
    return QString::fromUtf8(test_support::fixture(QStringLiteral("playlists/") + path));
}

qsizetype countLinesStartingWith(const QString &text, QStringView prefix)
{
    qsizetype n = 0;
    // Splits on LF only; a CRLF line still starts with the prefix because its CR sits at the end.
    for (QStringView line : QStringView(text).split(u'\n'))
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

TEST(M3uParserTest, Entries)
{
    struct Case
    {
        const char *what;
        QStringView text;
        std::vector<Entry> entries;
    };
    // Ids are the kind followed by the 1-based position, for example "movie-1". An entry with
    // neither a title nor a tvg-name is named "Canal" plus its position. Kinds come from the
    // group, the title or the address, as the cases show: "Cine" gives movie, "Radio Mix" and
    // ".mp3" give radio, "S01E02" and "Series" give series, and "/vod/" gives movie. Addresses
    // without a scheme and plain text lines are not accepted.
    const std::vector<Case> cases{
        {"guide id and title",
         u"#EXTM3U\n#EXTINF:-1 tvg-id=\"noticias24\",Noticias 24h\nhttp://h.example/live/1.ts\n",
         {{u"live-1", u"Noticias 24h", MediaKind::live, playlist_utils::kNoCategory, u"noticias24"}}},
        {"comma inside a quoted group",
         u"#EXTINF:-1 group-title=\"Cine, Drama\" tvg-logo=\" http://img.example/1.png \",Pel\u00edcula Uno\n"
         u"http://h.example/1.mp4",
         {{u"movie-1",
           u"Pel\u00edcula Uno",
           MediaKind::movie,
           u"Cine, Drama",
           {},
           {},
           u"http://img.example/1.png"}}},
        {"no title and no tvg-name",
         u"#EXTINF:-1\nhttp://h.example/a\n#EXTINF:-1 tvg-name=\"X\"\nhttp://h.example/b",
         {{u"live-1", u"Canal 1"}, {u"live-2", u"X"}}},
        {"an empty tvg-name is still a name",
         u"#EXTINF:-1 tvg-name=\"\"\nhttp://h.example/a",
         {{u"live-1", u""}}},
        {"numbering counts accepted entries only",
         u"#EXTINF:-1,Uno\nexample.com/no-scheme.ts\n#EXTINF:-1\nhttp://h.example/b",
         {{u"live-1", u"Canal 1"}}},
        {"a text line drops the pending entry",
         u"#EXTINF:-1 tvg-id=\"a\" group-title=\"G\",Uno\nnot an address\nhttp://h.example/a",
         {{u"live-1", u"Canal 1"}}},
        {"two addresses after one #EXTINF",
         u"#EXTINF:-1,Uno\nhttp://h.example/a\nhttp://h.example/b",
         {{u"live-1", u"Uno"}, {u"live-2", u"Canal 2"}}},
        {"directives keep the pending entry",
         u"#EXTINF:-1 group-title=\"Deportes\",Uno\n#EXTVLCOPT:http-user-agent=VLC\n#KODIPROP:a=b\n# "
         u"comment\n"
         u"http://h.example/a",
         {{u"live-1", u"Uno", MediaKind::live, u"Deportes"}}},
        {"#EXTGRP after #EXTINF overrides the group",
         u"#EXTINF:-1 group-title=\"A\",Uno\n#EXTGRP: B \nhttp://h.example/a",
         {{u"live-1", u"Uno", MediaKind::live, u"B"}}},
        {"#EXTGRP before #EXTINF is overwritten",
         u"#EXTGRP:B\n#EXTINF:-1 group-title=\"A\",Uno\nhttp://h.example/a",
         {{u"live-1", u"Uno", MediaKind::live, u"A"}}},
        {"#EXTGRP without a colon",
         u"#EXTINF:-1 group-title=\"A\",Uno\n#EXTGRP B\nhttp://h.example/a",
         {{u"live-1", u"Uno", MediaKind::live, u"A"}}},
        {"#EXTGRP alone",
         u"#EXTGRP:Radio Mix\nhttp://h.example/a",
         {{u"radio-1", u"Canal 1", MediaKind::radio, u"Radio Mix"}}},
        {"blank group", u"#EXTINF:-1 group-title=\"  \",Uno\nhttp://h.example/a", {{u"live-1", u"Uno"}}},
        {"group is trimmed",
         u"#EXTINF:-1 group-title=\" Cine / Acci\u00f3n \",Uno\nhttp://h.example/a",
         {{u"movie-1", u"Uno", MediaKind::movie, u"Cine / Acci\u00f3n"}}},
        {"channel numbers",
         u"#EXTINF:-1 tvg-chno=\"007\",A\nhttp://h.example/a\n#EXTINF:-1 "
         u"tvg-chno=\"7a\",B\nhttp://h.example/b\n"
         u"#EXTINF:-1 tvg-chno=\" -3 \",C\nhttp://h.example/c\n#EXTINF:-1 "
         u"tvg-chno=\"0x10\",D\nhttp://h.example/d\n"
         u"#EXTINF:-1 tvg-chno=\"99999999999999999999\",E\nhttp://h.example/e",
         {{u"live-1", u"A", MediaKind::live, playlist_utils::kNoCategory, {}, 7},
          {u"live-2", u"B"},
          {u"live-3", u"C", MediaKind::live, playlist_utils::kNoCategory, {}, -3},
          {u"live-4", u"D"},
          {u"live-5", u"E"}}},
        {"logos and guide ids that are empty or no address",
         u"#EXTINF:-1 tvg-logo=\"\" tvg-id=\" \",A\nhttp://h.example/a\n#EXTINF:-1 tvg-logo=\"logo.png\",B\n"
         u"http://h.example/b",
         {{u"live-1", u"A"}, {u"live-2", u"B"}}},
        {"attribute names ignore case and a later duplicate wins",
         u"#EXTINF:-1 TVG-ID=\"first\" tvg-Id=\"second\",A\nhttp://h.example/a",
         {{u"live-1", u"A", MediaKind::live, playlist_utils::kNoCategory, u"second"}}},
        {"lower-case directives",
         u"#extm3u\n#extinf:-1 group-title=\"G\",uno\n#extgrp:H\nhttp://h.example/a",
         {{u"live-1", u"uno", MediaKind::live, u"H"}}},
        // The upper-cased form of U+0131 (dotless i) is "I".
        {"directive matched on its upper-cased form",
         u"#EXT\u0131NF:-1,Uno\nhttp://h.example/a",
         {{u"live-1", u"Uno"}}},
        {"byte-order mark, CR and CRLF line ends and blank lines",
         u"\ufeff#EXTM3U\r#EXTINF:-1,Uno\r\n\r\n  http://h.example/a  "
         u"\r\n\t\n#EXTINF:-1,Dos\rhttp://h.example/b",
         {{u"live-1", u"Uno"}, {u"live-2", u"Dos"}}},
        {"kinds from the address and the words",
         u"#EXTINF:-1,Uno\nhttp://h.example/s.mp3\n#EXTINF:-1,Show S01E02\nhttp://h.example/s.mkv\n"
         u"#EXTINF:-1,Peli\nhttp://h.example/vod/1\n#EXTINF:-1 "
         u"group-title=\"Series\",Show\nhttp://h.example/s/1.ts",
         {{u"radio-1", u"Uno", MediaKind::radio},
          {u"series-2", u"Show S01E02", MediaKind::series},
          {u"movie-3", u"Peli", MediaKind::movie},
          {u"series-4", u"Show", MediaKind::series, u"Series"}}},
        {"no entries", u"#EXTM3U\n#EXTINF:-1,Uno\n", {}},
        {"empty text", u"", {}},
    };
    // Each case goes through parse with its default piece count; the trace names the failing case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectEntries(m3u_parser::parse(c.text), c.entries);
    }
}

// The expected titles follow two rules. When the line has a quote, the title is the text after the
// first comma that follows the last quote. When it has none, the title is the text after the last
// comma. The result is trimmed, and it is empty when no such comma exists.
TEST(M3uParserTest, DisplayTitle)
{
    struct Case
    {
        QStringView line;
        QStringView title;
    };
    const std::vector<Case> cases{
        {u"#EXTINF:-1 tvg-id=\"a\",Noticias 24h", u"Noticias 24h"},
        {u"#EXTINF:-1 group-title=\"Cine, Drama\",Pel\u00edcula", u"Pel\u00edcula"},
        {u"#EXTINF:-1 group-title=\"G\",T\u00edtulo, con coma", u"T\u00edtulo, con coma"},
        {u"#EXTINF:-1 group-title=\"G\" , Uno ", u"Uno"},
        {u"#EXTINF:-1,A, B", u"B"}, // no quote: after the last comma
        {u"#EXTINF:-1", u""},
        {u"#EXTINF:-1,", u""},
        // A quote and no comma after the last one: no title, so tvg-name names the entry. Taking
        // the text after the last comma would give the end of the quoted value, "B\"".
        {u"#EXTINF:-1 tvg-name=\"A, B\"", u""},
        {u"#EXTINF:-1 tvg-name=\"A, B\" group-title=\"C, D\"", u""},
    };
    for (const Case &c : cases) {
        // Traces the input line, so a failure shows which one broke.
        SCOPED_TRACE(c.line.toString().toStdString());
        EXPECT_EQ(m3u_parser::displayTitle(c.line), c.title.toString());
    }
}

// Because displayTitle gives nothing here, the entry's name falls back to tvg-name, and the comma
// inside the quotes stays part of the name.
TEST(M3uParserTest, QuotedNameWithCommaNamesTheEntry)
{
    const PlaylistParseResult r = m3u_parser::parse(u"#EXTINF:-1 tvg-name=\"A, B\"\nhttp://h.example/a");
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].name(), u"A, B"_qs);
}

// Attribute names are lower-cased, and a later duplicate replaces an earlier one. A name without a
// quoted value or an empty name is skipped. An unterminated value runs to the end of the line, and
// blanks and a trailing backslash inside a value are kept as written. Attributes are found even
// after the title comma or with no duration before them.
TEST(M3uParserTest, Attributes)
{
    struct Case
    {
        QStringView line;
        std::map<QString, QString> attributes;
    };
    const std::vector<Case> cases{
        {u"#EXTINF:-1 tvg-id=\"a\" Group-Title=\"B, c\",T",
         {{u"tvg-id"_qs, u"a"_qs}, {u"group-title"_qs, u"B, c"_qs}}},
        {u"#EXTINF:-1 tvg-id=\"a\" tvg-id=\"b\"", {{u"tvg-id"_qs, u"b"_qs}}},
        {u"#EXTINF:-1 x=y tvg-id=\"a\"", {{u"tvg-id"_qs, u"a"_qs}}}, // "=" without a quote is ignored
        {u"#EXTINF:-1 tvg-logo=\"unterminated", {{u"tvg-logo"_qs, u"unterminated"_qs}}},
        {u"#EXTINF:-1 =\"nameless\" a=\"\"", {{u"a"_qs, u""_qs}}},
        {u"#EXTINF:-1,tvg-id=\"after comma\"", {{u"tvg-id"_qs, u"after comma"_qs}}},
        {u"#EXTINF:tvg-id=\"x\"", {{u"tvg-id"_qs, u"x"_qs}}},
        // The name runs back to the nearest blank, ":" or ",", across a value written right before.
        {u"#EXTINF:-1 a=\"1\"b=\"2\"", {{u"a"_qs, u"1"_qs}, {u"a=\"1\"b"_qs, u"2"_qs}}},
        {u"#EXTINF:-1 a=\"x y\"b=\"2\"", {{u"a"_qs, u"x y"_qs}, {u"y\"b"_qs, u"2"_qs}}},
        {u"#EXTINF:-1 A=\"  keep blanks \\\"", {{u"a"_qs, u"  keep blanks \\"_qs}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toString().toStdString());
        const QHash<QString, QString> got = m3u_parser::parseAttributes(c.line);
        // QHash iteration order is unspecified, so the pairs are copied into a std::map to compare
        // them regardless of order.
        const std::map<QString, QString> attributes(got.keyValueBegin(), got.keyValueEnd());
        EXPECT_EQ(attributes, c.attributes);
    }
}

// Real lists must keep every entry except those whose address line is not an address, and must
// classify them into the expected number of each kind.
TEST(M3uParserTest, RealListsKeepEveryEntry)
{
    struct Case
    {
        QString file;
        qsizetype live, radio, movie, series;
    };
    // Kinds counted by hand over the lists' groups, titles and addresses.
    const std::vector<Case> cases{
        {u"m3u-free-tv/playlist.m3u8"_qs, 1797, 57, 190, 6},
        {u"m3u-free-tv/playlist_spain.m3u8"_qs, 49, 0, 1, 1},
        {u"m3u-free-tv/playlist_zz_vod_it.m3u8"_qs, 0, 1, 150, 4},
        {u"m3u-iptv-org/index.fixture.m3u"_qs, 6, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Each fixture is read once and its raw lines are counted, so the expected total does not
        // need to be written by hand.
        const QString text = fixtureText(c.file);
        const PlaylistParseResult r = m3u_parser::parse(text);
        // Every #EXTINF but those whose address line is the list's "[NO PUBLIC STREAM]" placeholder.
        EXPECT_EQ(r.items.size(),
                  countLinesStartingWith(text, u"#EXTINF") - countLinesStartingWith(text, u"[NO PUBLIC"));
        // operator[] starts a missing kind at zero, so kinds a list never produces compare equal
        // to a count of 0.
        std::map<MediaKind, qsizetype> kinds;
        for (const MediaItem &item : r.items)
            ++kinds[item.kind()];
        EXPECT_EQ(kinds[MediaKind::live], c.live);
        EXPECT_EQ(kinds[MediaKind::radio], c.radio);
        EXPECT_EQ(kinds[MediaKind::movie], c.movie);
        EXPECT_EQ(kinds[MediaKind::series], c.series);
    }
}

// Spot-checks the first entry of a real list field by field, then checks category ids and names
// built from its groups.
TEST(M3uParserTest, RealListAsTheUserSeesIt)
{
    const PlaylistParseResult r = m3u_parser::parse(fixtureText(u"m3u-free-tv/playlist.m3u8"_qs));
    ASSERT_FALSE(r.items.isEmpty());
    const MediaItem &first = r.items.front();
    EXPECT_EQ(first.id(), u"live-1"_qs);
    EXPECT_EQ(first.name(), u"Kanali 7 \u24c8"_qs);
    EXPECT_EQ(first.groupTitle(), u"Albania"_qs);
    EXPECT_EQ(first.categoryID(), u"grp-albania"_qs);
    EXPECT_EQ(first.epgChannelID(), u"Kanali7.al"_qs);
    EXPECT_EQ(first.logo()->toString(), u"https://i.imgur.com/rL2v9pM.png"_qs);
    EXPECT_EQ(first.directURL()->toString(), u"https://fe.tring.al/delta/105/out/u/1200_1.m3u8"_qs);
    // The extension is taken from the path, giving "m3u8" for this address.
    EXPECT_EQ(first.containerExtension(), u"m3u8"_qs);

    QMap<QString, QString> categories;
    // Categories of all kinds are merged into one map keyed by id.
    for (MediaKind kind : enumValues<MediaKind>()) {
        for (const MediaCategory &c : playlist_utils::categoriesFrom(r.items, kind))
            categories.insert(c.id, c.name);
    }
    // The id is "grp-" followed by the lower-cased group with each blank and "/" turned into "-".
    // So "日本 / Japan" becomes "grp-日本---japan" and "VOD Movies (EN)" becomes
    // "grp-vod-movies-(en)", with the parentheses kept.
    EXPECT_EQ(categories.value(u"grp-\u65e5\u672c---japan"_qs), u"\u65e5\u672c / Japan"_qs);
    EXPECT_EQ(categories.value(u"grp-vod-movies-(en)"_qs), u"VOD Movies (EN)"_qs);
    EXPECT_EQ(categories.value(u"grp-italy"_qs), u"Italy"_qs);

    const PlaylistParseResult spain = m3u_parser::parse(fixtureText(u"m3u-free-tv/playlist_spain.m3u8"_qs));
    ASSERT_GE(spain.items.size(), 3);
    EXPECT_EQ(spain.items[0].name(), u"La 1"_qs);
    // tvg-chno is read as the channel number.
    EXPECT_EQ(spain.items[0].number(), 1);
    EXPECT_EQ(spain.items[2].name(), u"24h"_qs);
    EXPECT_EQ(spain.items[2].number(), 7);

    const PlaylistParseResult org = m3u_parser::parse(fixtureText(u"m3u-iptv-org/index.fixture.m3u"_qs));
    ASSERT_EQ(org.items.size(), 6);
    EXPECT_EQ(org.items[0].name(), u"ATV (720p) [Offline]"_qs);
    // An empty tvg-logo leaves the item with no logo.
    EXPECT_FALSE(org.items[0].logo().has_value()); // tvg-logo=""
    EXPECT_EQ(org.items[1].groupTitle(), u"General;News"_qs);
    // An empty tvg-id likewise gives no guide id.
    EXPECT_EQ(org.items[2].epgChannelID(), std::nullopt); // tvg-id=""
    EXPECT_EQ(org.items[5].name(), u"\u041b\u0414\u041f\u0420 \u0422\u0412 (1080p)"_qs);
}

// Commas inside quoted values, a byte-order mark and very long addresses change nothing a user sees.
TEST(M3uParserTest, RealListVariantsReadTheSame)
{
    const QString text = fixtureText(u"m3u-free-tv/playlist.m3u8"_qs);
    const PlaylistParseResult plain = m3u_parser::parse(text);

    QString withCommas = text;
    withCommas.replace(u"group-title=\"Italy\""_qs, u"group-title=\"Italy, Rai, Mediaset\""_qs);
    // Every tvg-name gains a comma and a prefix. Names still have to match, so in this list each
    // entry's name must come from its title after the quotes, not from tvg-name.
    withCommas.replace(u"tvg-name=\""_qs, u"tvg-name=\"Nombre, "_qs);
    const QString withBom = QChar(0xFEFF) + text;
    QString crlf = text;
    // Turns every LF into CRLF.
    crlf.replace(u'\n', u"\r\n"_qs);

    // Only names and addresses are compared, entry by entry, against the unedited parse.
    for (const QString *variant : std::vector<const QString *>{&withCommas, &withBom, &crlf}) {
        const PlaylistParseResult r = m3u_parser::parse(*variant);
        ASSERT_EQ(r.items.size(), plain.items.size());
        for (qsizetype k = 0; k < r.items.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(r.items[k].name(), plain.items[k].name());
            ASSERT_EQ(r.items[k].directURL(), plain.items[k].directURL());
        }
    }

    // An address of more than 2600 characters with a query string. It must come back intact, and
    // its extension must still be taken from the path.
    QString longAddress =
        u"https://cdn.example/live/"_qs + QString(2000, u'a') + u"/index.m3u8?token="_qs + QString(600, u'7');
    const PlaylistParseResult r = m3u_parser::parse(u"#EXTM3U\n#EXTINF:-1 tvg-name=\"Uno\",Uno\n"_qs +
                                                    longAddress + u"\n#EXTINF:-1,Dos\nhttp://h/2"_qs);
    ASSERT_EQ(r.items.size(), 2);
    EXPECT_EQ(r.items[0].directURL()->toString(), longAddress);
    EXPECT_EQ(r.items[0].containerExtension(), u"m3u8"_qs);
    EXPECT_EQ(r.items[1].name(), u"Dos"_qs);
}

// Damaged input never costs more than the damaged entries.
TEST(M3uParserTest, DamagedText)
{
    // A 1 MB #EXTINF line full of "=\"" pairs and commas.
    QString hugeLine = u"#EXTINF:-1 "_qs;
    // About a million characters of unbalanced quotes and commas on one #EXTINF line.
    while (hugeLine.size() < 1'000'000)
        hugeLine += u"a=\"b,c\"d=\""_qs;
    hugeLine += u",Title"_qs;
    const PlaylistParseResult huge =
        m3u_parser::parse(hugeLine + u"\nhttp://h.example/a\n#EXTINF:-1,Dos\nhttp://h.example/b"_qs);
    // The huge line still yields its own entry, and the entry after it is read normally.
    ASSERT_EQ(huge.items.size(), 2);
    EXPECT_EQ(huge.items[1].name(), u"Dos"_qs);

    // 100k entries and no line break after the last address.
    QString many;
    // The final chop removes the last LF, so the last address ends at the very end of the text.
    for (int k = 0; k < 100'000; ++k)
        many += u"#EXTINF:-1,C\nhttp://h.example/"_qs + QString::number(k) + u'\n';
    many.chop(1);
    const PlaylistParseResult lots = m3u_parser::parse(many);
    ASSERT_EQ(lots.items.size(), 100'000);
    EXPECT_EQ(lots.items.back().directURL()->toString(), u"http://h.example/99999"_qs);

    // NUL bytes and replacement characters from invalid UTF-8. A line of a NUL alone is text, not an
    // address, so it drops the pending entry; the NUL inside an address is escaped.
    static constexpr char raw[] =
        "#EXTINF:-1 tvg-name=\"\xff\xfe\",\0Uno\xc3\n\0\nhttp://h.example/\xe2\x82/a\0b\n"
        "http://h.example/c";
    // Passing sizeof raw - 1 as the length keeps the embedded NULs and drops only the literal's
    // terminator. Because the NUL line discards the #EXTINF, both accepted entries are bare
    // addresses, and the first gets the positional name.
    const PlaylistParseResult damaged = m3u_parser::parse(QString::fromUtf8(raw, sizeof raw - 1));
    ASSERT_EQ(damaged.items.size(), 2);
    EXPECT_EQ(damaged.items[0].name(), u"Canal 1"_qs);
    // The incomplete UTF-8 sequence decodes to a replacement character, which appears
    // percent-encoded in the stored address.
    EXPECT_TRUE(damaged.items[0].directURL()->toString().startsWith(u"http://h.example/%EF%BF%BD"));
    EXPECT_TRUE(damaged.items[0].directURL()->toString().endsWith(u"/a%00b"));
    EXPECT_EQ(damaged.items[1].directURL()->toString(), u"http://h.example/c"_qs);
}

namespace {

// A list that mixes every kind of line the reader tells apart, with mixed line ends, so that pieces
// begin and end next to each of them.
QString mixedList(int lines)
{
    // One template for each kind of line the reader distinguishes. The list includes lower-case
    // and dotless-i directives, a directive preceded by blanks, addresses with upper-case letters
    // or a space, plain text, a scheme-less address and an empty line.
    const std::vector<QString> kinds{
        u"#EXTINF:-1 tvg-id=\"id%1\" tvg-chno=\"%1\" group-title=\"Grupo %2\",T\u00edtulo %1"_qs,
        u"#extinf:-1 tvg-name=\"Nombre, %1\" tvg-logo=\"http://img.example/%1.png\""_qs,
        u"#EXT\u0131NF:-1,Sin punto %1"_qs,
        u"  #EXTINF:-1 group-title=\"Radio %2\",Con blancos"_qs,
        u"#EXTGRP:Cine %2"_qs,
        u"#EXTVLCOPT:http-user-agent=VLC"_qs,
        u"#EXTM3U"_qs,
        u"http://h.example/live/%1.ts"_qs,
        u"http://h.example/live/%1.ts"_qs,
        u"HTTP://H.EXAMPLE/VOD/%1.MKV"_qs,
        u"http://h.example/pel\u00edcula %1.mp4"_qs,
        u"no es una direcci\u00f3n %1"_qs,
        u"h.example/sin-esquema/%1"_qs,
        u""_qs,
    };
    // The doubled LF inserts blank lines, and CR alone tests old-style line ends.
    const std::vector<QString> breaks{u"\n"_qs, u"\r\n"_qs, u"\r"_qs, u"\n\n"_qs};
    // A fixed-seed linear congruential generator, so the same length always gives the same list.
    // The low 8 bits are dropped because the low bits of such a generator repeat with short
    // periods.
    quint32 state = 7;
    const auto next = [&state](quint32 below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    QString text;
    for (int k = 0; k < lines; ++k) {
        // arg fills the lowest-numbered marker first, first with k and then with k % 5, so a
        // template that has only %2 receives k.
        text += kinds[next(quint32(kinds.size()))].arg(k).arg(k % 5);
        text += breaks[next(quint32(breaks.size()))];
    }
    return text;
}

} // namespace

// A large list is read in pieces on several threads: the entries, their numbers and their groups are
// those of one pass.
TEST(M3uParserTest, PiecesReadAsOnePass)
{
    // The synthetic list plus three real fixtures, each paired with a label for the trace.
    std::vector<std::pair<QString, QString>> lists{{u"mixed"_qs, mixedList(20'000)}};
    for (const char *file : {"m3u-free-tv/playlist.m3u8", "m3u-free-tv/playlist_zz_vod_it.m3u8",
                             "m3u-iptv-org/index.fixture.m3u"})
        lists.emplace_back(QString::fromUtf8(file), fixtureText(QString::fromUtf8(file)));

    for (const auto &[what, text] : lists) {
        SCOPED_TRACE(what.toStdString());
        // Reading in a single piece gives the reference result.
        const PlaylistParseResult whole = m3u_parser::parse(text, 1);
        ASSERT_FALSE(whole.items.isEmpty());
        for (int pieces : {2, 3, 8, 61, 500}) {
            SCOPED_TRACE(pieces);
            // pieceStarts returns offsets where pieces begin. The checks below require more than
            // one piece and no more than requested, with offsets strictly increasing. Each later
            // start must follow a line break and begin a #EXTINF line in any letter case, so no
            // entry is split between pieces.
            const std::vector<qsizetype> starts = m3u_parser::pieceStarts(text, pieces);
            EXPECT_GT(starts.size(), size_t(1));
            EXPECT_LE(starts.size(), size_t(pieces));
            for (size_t k = 1; k < starts.size(); ++k) {
                EXPECT_GT(starts[k], starts[k - 1]);
                const QChar before = text.at(starts[k] - 1);
                EXPECT_TRUE(before == u'\n' || before == u'\r');
                // Compares the upper-cased form, so "#extinf" and the dotless-i spelling also
                // count as piece boundaries.
                EXPECT_TRUE(text::toUpper(QStringView(text).sliced(starts[k], 7)) == u"#EXTINF"_qs);
            }

            // Whole items are compared, including ids, numbers and groups. A later piece must
            // therefore continue the numbering and the #EXTGRP group carried over from the pieces
            // before it.
            const PlaylistParseResult r = m3u_parser::parse(text, pieces);
            EXPECT_EQ(r.warnings, whole.warnings);
            ASSERT_EQ(r.items.size(), whole.items.size());
            for (qsizetype k = 0; k < r.items.size(); ++k)
                ASSERT_EQ(r.items[k], whole.items[k]) << "entry " << k;
        }
    }
}

// The reader is called from pool threads itself; with every thread of the pool taken it reads the
// pieces on the calling thread instead of waiting for one.
TEST(M3uParserTest, PiecesWhileThePoolIsBusy)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore release;
    QAtomicInt gaveUp = 0;
    const int threads = pool->maxThreadCount();
    // Fills every pool thread with a task that blocks on the semaphore for up to 60 seconds.
    for (int k = 0; k < threads; ++k) {
        pool->start([&] {
            // Bounded, so that a reader that waits for the pool fails the test instead of hanging it.
            if (!release.tryAcquire(1, 60'000))
                gaveUp.ref();
        });
    }
    const QString text = mixedList(2'000);
    // Runs while no pool thread is free, so the pieces have to be read without help from the pool.
    const PlaylistParseResult r = m3u_parser::parse(text, 8);
    // Frees the blocked tasks only after parse has returned.
    release.release(threads);
    pool->waitForDone();
    // No task timed out, so parse returned within the bound instead of waiting for a pool thread.
    EXPECT_EQ(gaveUp.loadRelaxed(), 0);
    // The result must still equal a single-piece read.
    EXPECT_EQ(r.items, m3u_parser::parse(text, 1).items);
}
