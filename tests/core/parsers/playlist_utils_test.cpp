/*
 * Tests the playlist helpers: media-kind classification from group, title and address,
 * episode-title detection, URL building and percent-decoding, path extensions, category ids and
 * lists, and Xtream credentials in list addresses. The hand-written word and episode scanners are
 * checked against ECMAScript patterns compiled through ecma_regex on the lower-cased text, so the
 * patterns, not only the case lists, fix what they mean. Small helpers build Uri and MediaItem
 * values for the tables. makeUrl and safePercentDecode are each called with a QStringView and a
 * QString, and both overloads must agree.
 */
#include "core/parsers/playlist_utils.h"

#include "core/util/ecma_regex.h"
#include "core/util/text.h"
#include "support/qt_printers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace playlist_utils;

namespace {

// A failed parse is recorded as a test failure naming the text, and a default Uri comes back so
// the remaining cases still run.
Uri uri(QStringView text)
{
    auto u = Uri::parse(text);
    EXPECT_TRUE(u.has_value()) << text.toString().toStdString();
    return u.value_or(Uri());
}

// Sets only the fields categoriesFrom reads here; all other fields keep their defaults.
MediaItem item(QString id, MediaKind kind, std::optional<QString> categoryId, std::optional<QString> group)
{
    MediaItemFields f;
    f.id = std::move(id);
    f.kind = kind;
    f.categoryID = std::move(categoryId);
    f.groupTitle = std::move(group);
    return MediaItem(std::move(f));
}

} // namespace

TEST(PlaylistUtilsTest, ClassifyFollowsTheRuleOrder)
{
    struct Case
    {
        QStringView group;
        QStringView title;
        QStringView url;
        MediaKind expected;
    };
    // The cases fix part of the rule order. Audio extensions, /radio/ and radio words win over
    // /series/ in the path, and an episode-like title wins over a video extension. Group and title
    // words decide next, and an address with no hint at all is live. Paths, extensions and words
    // match in any case. "fm" and "am" count only as whole words, while "radio" counts anywhere.
    const std::vector<Case> cases{
        {u"", u"Canal", u"http://h/stream.mp3", MediaKind::radio},
        {u"", u"Canal", u"http://h/stream.MP3", MediaKind::radio},
        {u"", u"Canal", u"http://h/series/stream.aacp", MediaKind::radio}, // audio before /series/
        {u"", u"Canal", u"http://h/radio/1.ts", MediaKind::radio},
        {u"", u"Canal", u"http://h/RADIO/1.ts", MediaKind::radio},
        {u"", u"Radio Uno", u"http://h/series/1.mkv", MediaKind::radio},
        {u"Emisoras RADIO", u"Uno", u"http://h/1", MediaKind::radio},
        {u"M\u00fasica|FM|", u"Uno", u"http://h/1", MediaKind::radio},
        {u"", u"Kiss FM", u"http://h/1", MediaKind::radio},
        {u"", u"Kiss FM2", u"http://h/1", MediaKind::live},
        {u"", u"FM_Uno", u"http://h/1", MediaKind::live}, // "_" is a word character
        {u"Deportes AM", u"Uno", u"http://h/1", MediaKind::radio},
        {u"Amazonas", u"Uno", u"http://h/1", MediaKind::live},
        // ECMAScript's \b is ASCII: "é" is no word character, so "am" in "América" is a word.
        {u"", u"Am\u00e9rica", u"http://h/1", MediaKind::radio},
        {u"", u"Canal", u"http://h/series/1.ts", MediaKind::series},
        {u"", u"Canal", u"http://h/Series/1", MediaKind::series},
        {u"", u"Canal", u"http://h/movie/1.ts", MediaKind::movie},
        {u"", u"Canal", u"http://h/vod/1.ts", MediaKind::movie},
        {u"", u"Serie S01E02", u"http://h/1.mkv", MediaKind::series},
        {u"", u"Pel\u00edcula", u"http://h/1.mkv", MediaKind::movie},
        {u"", u"Pel\u00edcula 2x05", u"http://h/1.MKV", MediaKind::series},
        // The Kelvin sign lower-cases to "k".
        {u"", u"Pel\u00edcula", u"http://h/1.m\u212Av", MediaKind::movie},
        {u"Novelas", u"Uno", u"http://h/1", MediaKind::series},
        {u"", u"ANIME 24", u"http://h/1", MediaKind::series},
        {u"Series", u"Uno", u"http://h/1", MediaKind::series},
        {u"PEL\u00cdCULAS", u"Uno", u"http://h/1", MediaKind::movie},
        {u"", u"Estrenos 2024", u"http://h/1", MediaKind::movie},
        {u"VOD", u"Uno", u"http://h/1", MediaKind::movie},
        {u"Cine cl\u00e1sico", u"Uno", u"http://h/1", MediaKind::movie},
        {u"Noticias", u"Uno", u"http://h/live/1.ts", MediaKind::live},
        // The query is not part of the path.
        {u"", u"Uno", u"http://h/live/1.ts?f=/movie/x.mp3", MediaKind::live},
    };
    for (const Case &c : cases) {
        // Names all three inputs, since any one of them can decide the kind.
        SCOPED_TRACE(QStringList({c.group.toString(), c.title.toString(), c.url.toString()})
                         .join(u" / ")
                         .toStdString());
        EXPECT_EQ(classify(c.group, c.title, uri(c.url)), c.expected);
    }
}

TEST(PlaylistUtilsTest, EpisodeTitles)
{
    struct Case
    {
        QStringView title;
        bool episode;
    };
    // A season and episode take one or two season digits, at most one space, then one to three
    // episode digits. The NxM form is searched, not anchored, so 123x4567 matches through its
    // 23x456 part. "1080p x264" fails because no digit touches the x. "Temporada" followed by a
    // number and "Cap" counts, in any case and also as "capítulo", but neither word alone does.
    const std::vector<Case> cases{
        {u"Serie S01E02", true},  {u"serie s1 e3", true},       {u"Show s12e123", true},
        {u"Show s123e1", false},  {u"Show S1  E2", false},      {u"Show se1", false},
        {u"Show S01", false},     {u"Show 2x05", true},         {u"Show 12x1", true},
        {u"Show 123x4567", true}, {u"Show x5", false},          {u"Show 5x", false},
        {u"1080p x264", false},   {u"Temporada 2 Cap 4", true}, {u"TEMPORADA 2 CAP\u00cdTULO 4", true},
        {u"Temporada 2", false},  {u"Cap\u00edtulo 4", false},  {u"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toString().toStdString());
        EXPECT_EQ(looksLikeEpisode(c.title), c.episode);
    }
}

// The hand-written scanners must mean what the patterns mean in ECMAScript on the lower-cased text.
TEST(PlaylistUtilsTest, ScannersAgreeWithThePatterns)
{
    // These are the rules the scanners replace: fm and am as whole words, "radio" and "|fm|"
    // anywhere, and the two episode forms.
    const QRegularExpression fmWord = ecma_regex::compile(QStringLiteral("\\bfm\\b"));
    const QRegularExpression amWord = ecma_regex::compile(QStringLiteral("\\bam\\b"));
    const QRegularExpression seasonEpisode = ecma_regex::compile(QStringLiteral("s[0-9]{1,2} ?e[0-9]{1,3}"));
    const QRegularExpression nxn = ecma_regex::compile(QStringLiteral("[0-9]{1,2}x[0-9]{1,3}"));
    // The texts sit at the pattern edges: "_" and digits beside fm, non-ASCII letters beside it,
    // and the Kelvin sign and dotted capital I, whose lower-case forms hold ASCII letters. The
    // scanners must see the same lower-cased text the patterns do. The Arabic-Indic digit is
    // outside [0-9].
    const std::vector<QStringView> texts{
        u"fm",       u"FM",       u"kiss fm",  u"fmx",        u"xfm",      u"_fm",
        u"fm_",      u"fm9",      u"9fm",      u"\u00e9fm",   u"fm\u00e9", u"\u212Afm",
        u"fm\u212A", u"\u0130fm", u"fm\u0130", u"f m",        u"fm-fm",    u"s01e02",
        u"S1 E2",    u"s1e",      u"s123e4",   u"ss1e1",      u"S01 e001", u"s1\u00a0e2",
        u"\u0130am", u"am\u0130", u"RADIO",    u"rad\u0130o", u"|FM|",     u"\u212Aam",
        u"3x4",      u"x4",       u"33x",      u"333x4444",   u"\u0661x2", u"",
    };
    for (QStringView t : texts) {
        SCOPED_TRACE(t.toString().toStdString());
        // Lower-cased once for all four patterns, matching how the scanners are meant to read
        // their input.
        const QString lower = text::toLower(t);
        // Words alone decide between radio and live for an address without hints.
        const bool radioWords = fmWord.match(lower).hasMatch() || amWord.match(lower).hasMatch() ||
                                lower.contains(u"radio") || lower.contains(u"|fm|");
        // The address carries no extension or path hint, so the text alone must make the item
        // radio, whether it is the group or the title, exactly when a radio word matches.
        EXPECT_EQ(classify(t, u"", uri(u"http://h.example/1")) == MediaKind::radio, radioWords);
        EXPECT_EQ(classify(u"", t, uri(u"http://h.example/1")) == MediaKind::radio, radioWords);
        const bool episodePattern = seasonEpisode.match(lower).hasMatch() || nxn.match(lower).hasMatch();
        EXPECT_EQ(looksLikeEpisode(t), episodePattern);
    }
}

TEST(PlaylistUtilsTest, MakeUrl)
{
    struct Case
    {
        QStringView text;
        std::optional<QStringView> expected;
    };
    // Surrounding whitespace, including a no-break space, is trimmed, and the scheme and host are
    // lower-cased while the path keeps its case. Text without a scheme gives nothing, whether a
    // bare host or a file path. A space or non-ASCII letter in the path is kept as written. Text
    // that fails to parse is encoded as UTF-8 and parsed again, which still fails for a port past
    // 65535 or a lone surrogate.
    const std::vector<Case> cases{
        {u"", std::nullopt},
        {u" \t ", std::nullopt},
        {u" http://a.example/c.ts\u00a0", u"http://a.example/c.ts"},
        {u"HTTP://Example.COM/Live.ts", u"http://example.com/Live.ts"},
        {u"rtmp://h/app/stream", u"rtmp://h/app/stream"},
        {u"example.com/live.ts", std::nullopt},
        {u"/var/media/live.ts", std::nullopt},
        {u"Canal sin direcci\u00f3n", std::nullopt},
        {u"http://h/canal uno.ts", u"http://h/canal uno.ts"},
        {u"http://h/\u00f1.ts", u"http://h/\u00f1.ts"},
        // Not an address as written: percent-encoded as a whole, then read again.
        {u"http://my host/x", u"http://my%20host/x"},
        {u"http://h\u00e9ll\u00f6 w/x", u"http://h%C3%A9ll%C3%B6%20w/x"},
        {u"http://h/a\tb", u"http://h/a%09b"},
        {u"http://h:99999/x", std::nullopt},
        {QStringView(u"http://a b/\xD800"), std::nullopt}, // a lone surrogate has no UTF-8 form
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString());
        const auto got = makeUrl(c.text);
        const auto gotFromString = makeUrl(c.text.toString());
        // An ASSERT here ends the test before got or the expected value is dereferenced when only
        // one of them holds a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        ASSERT_EQ(gotFromString.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->toString(), c.expected->toString());
            EXPECT_EQ(gotFromString->toString(), c.expected->toString());
            // The retry must not produce a relative address.
            EXPECT_TRUE(got->hasScheme());
        }
    }
}

TEST(PlaylistUtilsTest, PathExtension)
{
    struct Case
    {
        QStringView url;
        QStringView ext;
    };
    // The extension is the text after the last dot of the path's last segment, with its case kept;
    // the query and fragment are ignored. A leading or trailing dot, a dot only in a directory, or
    // an empty path gives an empty string.
    const std::vector<Case> cases{
        {u"http://h/a/b.ts", u"ts"},
        {u"http://h/a/b.TS?x=1.mp3", u"TS"},
        {u"http://h/a.b.mkv", u"mkv"},
        {u"http://h/.hidden", u""},
        {u"http://h/file.", u""},
        {u"http://h/dir.d/file", u""},
        {u"http://h", u""},
        {u"http://h/", u""},
        {u"http://h/x.m3u8#f.ts", u"m3u8"},
        {u"http://h:8080/live/u/p/1.ts", u"ts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        EXPECT_EQ(pathExtensionOf(uri(c.url)), c.ext.toString());
    }
}

TEST(PlaylistUtilsTest, SafePercentDecode)
{
    struct Case
    {
        QStringView text;
        QStringView expected;
    };
    // Decoding is all or nothing. If any escape is malformed or cut short, or the decoded bytes
    // are not UTF-8, the whole text comes back unchanged. "%C3%B1%FF" shows this, with its valid
    // first character left encoded. Lower-case hex digits decode, and characters already non-ASCII
    // pass through.
    const std::vector<Case> cases{
        {u"a%20b", u"a b"},
        {u"%C3%B1and%C3%BA", u"\u00f1and\u00fa"},
        {u"%E2%82%AC and %41", u"\u20ac and A"},
        {u"http%3a//h%3a80/x", u"http://h:80/x"},
        {u"\u00f1%20", u"\u00f1 "},
        {u"plain", u"plain"},
        {u"%zz%20", u"%zz%20"},       // malformed escape: unchanged
        {u"100%", u"100%"},           // escape cut short
        {u"a%2", u"a%2"},             // escape cut short
        {u"%C3 x", u"%C3 x"},         // not UTF-8
        {u"%ED%A0%80", u"%ED%A0%80"}, // an encoded surrogate is not UTF-8
        {u"%C3%B1%FF", u"%C3%B1%FF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString());
        EXPECT_EQ(safePercentDecode(c.text), c.expected.toString());
        EXPECT_EQ(safePercentDecode(c.text.toString()), c.expected.toString());
    }
}

TEST(PlaylistUtilsTest, CategoryIds)
{
    struct Case
    {
        QStringView group;
        QStringView id;
    };
    // An id is "grp-" and the lower-cased group, with each space, slash and pipe in these cases
    // turned into a hyphen, so " / " gives three hyphens; non-ASCII letters stay. An empty group
    // gives an unaccented id, unlike the accented id an item without a category gets below.
    const std::vector<Case> cases{
        {u"Sin categor\u00eda", u"grp-sin-categor\u00eda"},
        {u"", u"grp-sin-categoria"},
        {u"Cine / Acci\u00f3n", u"grp-cine---acci\u00f3n"},
        {u"A|B", u"grp-a-b"},
        {u"NOTICIAS", u"grp-noticias"},
        {u"\u65e5\u672c / Japan", u"grp-\u65e5\u672c---japan"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group.toString().toStdString());
        EXPECT_EQ(categoryIdFor(c.group), c.id.toString());
    }
}

TEST(PlaylistUtilsTest, CategoriesOfOneKindInNaturalOrder)
{
    // The items mix three kinds, a repeated id under another name, one item with neither id nor
    // group, and two names that differ only in case.
    const QList<MediaItem> items{
        item(u"live-1"_qs, MediaKind::live, u"grp-canal-10"_qs, u"Canal 10"_qs),
        item(u"live-2"_qs, MediaKind::live, u"grp-canal-2"_qs, u"Canal 2"_qs),
        item(u"movie-3"_qs, MediaKind::movie, u"grp-cine"_qs, u"Cine"_qs),
        item(u"live-4"_qs, MediaKind::live, u"grp-canal-10"_qs, u"Other name"_qs), // first item names it
        item(u"live-5"_qs, MediaKind::live, std::nullopt, std::nullopt),
        item(u"live-6"_qs, MediaKind::live, u"grp-b"_qs, u"Igual"_qs),
        item(u"live-7"_qs, MediaKind::live, u"grp-a"_qs, u"igual"_qs),
        item(u"live-8"_qs, MediaKind::live, u"grp-canal-2"_qs, u"Canal 2"_qs),
    };
    // Only live items count, and each id appears once, named by its first item.
    const QList<MediaCategory> live = categoriesFrom(items, MediaKind::live);
    // Natural order compares digits as numbers, so Canal 2 precedes Canal 10. It ignores case, so
    // the two spellings of Igual tie and their ids settle it. The item with neither id nor group
    // falls under Sin categoría, which sorts last here.
    const std::vector<std::pair<QStringView, QStringView>> expected{
        {u"grp-canal-2", u"Canal 2"}, {u"grp-canal-10", u"Canal 10"},
        {u"grp-a", u"igual"}, // equal names: by id
        {u"grp-b", u"Igual"},         {u"grp-sin-categor\u00eda", u"Sin categor\u00eda"},
    };
    ASSERT_EQ(live.size(), qsizetype(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(live[qsizetype(k)].id, expected[k].first.toString());
        EXPECT_EQ(live[qsizetype(k)].name, expected[k].second.toString());
        EXPECT_EQ(live[qsizetype(k)].kind, MediaKind::live);
    }
    const QList<MediaCategory> movies = categoriesFrom(items, MediaKind::movie);
    ASSERT_EQ(movies.size(), 1);
    EXPECT_EQ(movies[0].id, u"grp-cine"_qs);
    // No radio items means no radio categories, not even Sin categoría.
    EXPECT_TRUE(categoriesFrom(items, MediaKind::radio).isEmpty());
}

TEST(PlaylistUtilsTest, XtreamCredentialsInListAddresses)
{
    struct Case
    {
        QStringView text;
        std::optional<QStringView> server;
        QStringView user = {};
        QStringView password = {};
    };
    // An address counts when its file is get.php, playlist.php or player_api.php, in any case, and
    // it has a username and a non-empty password. Parameter names match in any case, the first of
    // a repeated one wins, and values are decoded with + as a space. The server keeps the scheme,
    // user info, lower-cased host and any port except the scheme's default, and drops the path,
    // query and fragment.
    const std::vector<Case> cases{
        {u"http://Host.Example:80/get.php?USERNAME=ana&Password=secret&type=m3u_plus", u"http://host.example",
         u"ana", u"secret"},
        {u"  https://h.example:443/playlist.php?username=a&password=b  ", u"https://h.example", u"a", u"b"},
        {u"http://h.example:8080/player_api.php?username=a&password=b", u"http://h.example:8080", u"a", u"b"},
        {u"http://h.example/GET.PHP?username=a&password=b", u"http://h.example", u"a", u"b"},
        {u"http://x:y@h.example/get.php?username=a&password=b#f", u"http://x:y@h.example", u"a", u"b"},
        {u"http://[::1]:81/get.php?username=a&password=b", u"http://[::1]:81", u"a", u"b"},
        {u"http://h.example/get.php?username=first&username=second&password=p%40ss+1", u"http://h.example",
         u"first", u"p@ss 1"},
        {u"http://h.example/get.php?username=ana&password=", std::nullopt},
        {u"http://h.example/get.php?username=ana", std::nullopt},
        {u"http://h.example/list.m3u?username=a&password=b", std::nullopt},
        {u"not an address", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString());
        const auto found = xtreamCredentialsIn(c.text);
        ASSERT_EQ(found.has_value(), c.server.has_value());
        // Cases without credentials have nothing more to compare.
        if (!found)
            continue;
        EXPECT_EQ(found->server.toString(), c.server->toString());
        EXPECT_EQ(found->userName, c.user.toString());
        EXPECT_EQ(found->password, c.password.toString());
    }
}
