#include "core/models/json_write.h"
#include "core/models/playlist.h"
#include "core/models/playlist_content.h"
#include "core/models/recent_entry.h"
#include "core/models/xtream_credentials.h"
#include "core/util/iso_date.h"
#include "core/util/json.h"

#include "support/manual_clock.h"

#include <gtest/gtest.h>

namespace {

json::Object obj(const char *jsonText)
{
    return json::parse(QByteArray(jsonText))->as_object();
}

template <typename Record>
std::string text(const Record &r)
{
    return json_write::encode(r).toStdString();
}

TEST(Playlist, ReadsOlderKeysAndWritesCurrentOnes)
{
    const auto p = Playlist::fromJson(obj(R"({"id":"p1","name":"Mi lista","kind":"m3uURL",)"
                                          R"("m3uURLString":"http://example.com/list.m3u",)"
                                          R"("createdAt":"2024-05-01T20:15:00.000Z"})"));
    EXPECT_EQ(p.kind, PlaylistKind::remoteUrl);
    EXPECT_EQ(p.sourceURLString, QStringLiteral("http://example.com/list.m3u"));
    EXPECT_EQ(text(p), R"({"id":"p1","name":"Mi lista","kind":"remoteURL","format":"auto","serverURL":"",)"
                       R"("username":"","sourceURLString":"http://example.com/list.m3u",)"
                       R"("createdAt":"2024-05-01T20:15:00.000Z"})");

    const auto file =
        Playlist::fromJson(obj(R"({"id":"p2","kind":"m3uFile","localFileName":"a.m3u",)"
                               R"("sourceURLString":"new","m3uURLString":"old","format":"json"})"));
    EXPECT_EQ(file.kind, PlaylistKind::localFile);
    EXPECT_EQ(file.sourceURLString, QStringLiteral("new"));
    EXPECT_EQ(file.format, PlaylistFormat::json);
    EXPECT_EQ(file.localFileName, QStringLiteral("a.m3u"));
    EXPECT_EQ(Playlist::fromJson(json_write::toValue(file).as_object()), file);
}

TEST(Playlist, MissingFieldsGetDefaults)
{
    const test_support::ManualClock clock(Instant::fromSeconds(1700000000));
    const auto a = Playlist::fromJson(obj(R"({"name":"  "})"), clock);
    const auto b = Playlist::fromJson(obj(R"({})"), clock);
    EXPECT_EQ(a.name, QStringLiteral("Lista"));
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_NE(a.id, b.id) << "every read of an id-less playlist draws a fresh id";
    EXPECT_EQ(a.createdAt, clock.now());
    EXPECT_EQ(a.kind, PlaylistKind::remoteUrl);
    EXPECT_FALSE(a.localFileName.has_value());
    EXPECT_EQ(text(a).find("localFileName"), std::string::npos);

    EXPECT_NE(Playlist().id, Playlist().id);
}

TEST(XtreamCredentials, TextFormHidesThePassword)
{
    const XtreamCredentials c{{},
                              *Uri::parse(u"http://panel.example.com:8080"),
                              QStringLiteral("ana"),
                              QStringLiteral("s3cr3t-pass")};
    EXPECT_EQ(c.toString(), QStringLiteral("XtreamCredentials(http://panel.example.com:8080, ana, ***)"));
    EXPECT_FALSE(c.toString().contains(QStringLiteral("s3cr3t")));
}

MediaItem item(const char *id, std::optional<QString> category)
{
    MediaItemFields f;
    f.id = QString::fromLatin1(id);
    f.categoryID = std::move(category);
    return MediaItem(f);
}

TEST(PlaylistContent, RebuildCounts)
{
    PlaylistContent c;
    c.setItems(MediaKind::live,
               {item("a", QStringLiteral("7")), item("b", std::nullopt), item("c", QStringLiteral("7"))});
    c.setItems(MediaKind::movie, {});
    c.rebuildCounts();
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("7")), 2);
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("__todas__")), 3);
    for (MediaKind k : {MediaKind::radio, MediaKind::movie, MediaKind::series}) {
        SCOPED_TRACE(enumText(k).toStdString());
        EXPECT_EQ(c.count(k, QStringLiteral("__todas__")), 0);
        EXPECT_TRUE(c.categoryCounts().contains(PlaylistContent::countKey(k, QStringLiteral("__todas__"))));
    }
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("missing")), 0);
    EXPECT_EQ(c.totalItems(), 3);
    EXPECT_FALSE(c.isEmpty());
    EXPECT_TRUE(PlaylistContent().isEmpty());

    // A second rebuild replaces the counts rather than adding to them.
    c.setItems(MediaKind::live, {item("a", QStringLiteral("8"))});
    c.rebuildCounts();
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("7")), 0);
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("8")), 1);
}

TEST(PlaylistContent, JsonKeepsInsertionOrderAndReadsLeniently)
{
    PlaylistContent c;
    c.setCategories(MediaKind::series,
                    {MediaCategory{{}, QStringLiteral("1"), QStringLiteral("Drama"), MediaKind::series}});
    c.setCategories(MediaKind::live, {});
    c.setItems(MediaKind::series, {item("s1", QStringLiteral("1"))});
    c.rebuildCounts();
    c.setUpdatedAt(*iso_date::parse(u"2024-05-01T20:15:00Z"));
    const std::string written = text(c);
    EXPECT_EQ(
        written,
        R"({"categoriesByKind":{"series":[{"id":"1","name":"Drama","kind":"series"}],"live":[]},)"
        R"("itemsByKind":{"series":[{"id":"s1","streamID":"","name":"","kind":"live","categoryID":"1"}]},)"
        R"("categoryCounts":{"live|__todas__":0,"radio|__todas__":0,"movie|__todas__":0,)"
        R"("series|1":1,"series|__todas__":1},"updatedAt":"2024-05-01T20:15:00.000Z"})");
    const auto back = PlaylistContent::fromJson(json::parse(QByteArray::fromStdString(written))->as_object());
    EXPECT_EQ(text(back), written);

    const auto lenient = PlaylistContent::fromJson(obj(
        R"({"categoryCounts":{"live|1":"x","live|2":"4","live|3":2.9},"itemsByKind":{"live":[{"id":"a"},7,null]},)"
        R"("categoriesByKind":[]})"));
    EXPECT_EQ(lenient.categoryCounts().size(), 2);
    EXPECT_EQ(lenient.count(MediaKind::live, QStringLiteral("2")), 4);
    EXPECT_EQ(lenient.count(MediaKind::live, QStringLiteral("3")), 2);
    EXPECT_FALSE(lenient.categoryCounts().contains(QStringLiteral("live|1")));
    EXPECT_EQ(lenient.items(MediaKind::live).size(), 1);
    EXPECT_TRUE(lenient.categoriesByKind().isEmpty());
    EXPECT_EQ(lenient.updatedAt(), Instant::distantPast());
}

// A long list is read in runs on several threads: the items keep the list's order, and what is not
// an object is left out wherever it stands, in the first run, between runs and in the last.
TEST(PlaylistContent, ALongListOfItemsReadsInOrder)
{
    std::string list;
    QStringList expected;
    for (int i = 0; i < 20'000; ++i) {
        if (!list.empty())
            list += ',';
        if (i == 3 || i == 4096 || i == 8191 || i == 19'999) {
            list += i % 2 ? "null" : "\"x\"";
            continue;
        }
        const std::string id = "live-" + std::to_string(i);
        list += R"({"name":"Canal )" + std::to_string(i) + R"(","id":")" + id + R"(","kind":"live"})";
        expected.append(QString::fromStdString(id));
    }
    const auto read =
        PlaylistContent::fromJson(obj((R"({"itemsByKind":{"live":[)" + list + R"(]}})").c_str()));
    QStringList ids;
    for (const MediaItem &item : read.items(MediaKind::live))
        ids.append(item.id());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(read.items(MediaKind::live).at(4).name(), u"Canal 5");
}

// A stored catalogue read from its text, its document never built, is what reading the document
// gives, for the program's own files and for damaged or foreign ones alike.
TEST(PlaylistContent, ReadFromTextAsFromItsDocument)
{
    std::string longList;
    for (int i = 0; i < 9'000; ++i) {
        longList += i ? "," : "";
        longList += i % 4000 == 7 ? std::string("[1]")
                                  : R"({"id":"movie-)" + std::to_string(i) + R"(","name":"Película )" +
                                        std::to_string(i) + R"(","kind":"movie","rating":")" +
                                        std::to_string(i % 10) + R"("})";
    }
    const std::string item = R"({"id":"live-1","streamID":"1","name":"Canal \u00e9 \"uno\"","kind":"live",)"
                             R"("logo":"http://example.com/1.png","number":"7"})";
    const std::string counts =
        R"("categoryCounts":{"live|1":"4","live|2":"x"},"updatedAt":"2024-05-01T20:15:00Z")";
    const struct
    {
        const char *name;
        std::string text;
        qsizetype items; // -1: no content
    } cases[] = {
        {"several kinds, in their order",
         R"({"itemsByKind":{"series":[)" + item + R"(],"live":[)" + item + "," + item +
             R"(]},"categoriesByKind":{"live":[{"id":"1","name":"Uno"}]},)" + counts + "}",
         3},
        {"a long list, with what is not an item",
         R"({"itemsByKind":{"movie":[)" + longList + R"(,7,null,"x"]}})", 8997},
        {"a kind that is not a list, and empty ones",
         R"({"itemsByKind":{"live":{"a":1},"radio":[],"movie":"x"}})", 0},
        {"items that are not an object", R"({"itemsByKind":[)" + item + R"(],)" + counts + "}", 0},
        {"repeated keys: the last one counts",
         R"({"itemsByKind":{"live":[)" + item + R"(]},"itemsByKind":{"radio":[)" + item +
             R"(],"radio":[]},"updatedAt":1})",
         0},
        {"white space around", " \n\t{\"itemsByKind\":{\"live\":[" + item + "]}}\r\n ", 1},
        {"a byte-order mark", "\xEF\xBB\xBF{\"itemsByKind\":{\"live\":[" + item + "]}}", -1},
        {"malformed UTF-8 in a name", "{\"itemsByKind\":{\"live\":[{\"id\":\"a\",\"name\":\"Ca\xFFnal\"}]}}",
         1},
        {"a lone surrogate escape", R"({"itemsByKind":{"live":[{"id":"a","name":"Ca\ud800nal"}]}})", 1},
        {"not an object", "[" + item + "]", -1},
        {"cut short", R"({"itemsByKind":{"live":[)" + item, -1},
        {"nested too deeply",
         R"({"itemsByKind":{"live":[{"id":"a","x":)" + std::string(200, '[') + std::string(200, ']') + "}]}}",
         -1},
        {"empty", "", -1},
        // What the one walk over the text checks as it goes, instead of a check of the whole first.
        {"a trailing comma in a list", R"({"itemsByKind":{"live":[)" + item + R"(,]}})", -1},
        {"a missing comma between items", R"({"itemsByKind":{"live":[)" + item + item + R"(]}})", -1},
        {"a trailing comma among the kinds", R"({"itemsByKind":{"live":[)" + item + R"(],}})", -1},
        {"a missing colon", R"({"itemsByKind"{"live":[)" + item + R"(]}})", -1},
        {"text after the end", R"({"itemsByKind":{"live":[)" + item + R"(]}} x)", -1},
        {"a second value after the end", R"({"itemsByKind":{"live":[]}}{})", -1},
        {"an item cut by a bracket", R"({"itemsByKind":{"live":[{"id":"a"],"radio":[]}})", -1},
        {"a scalar item run into the list's end", R"({"itemsByKind":{"live":[7}})", -1},
        {"a bad literal among the items", R"({"itemsByKind":{"live":[)" + item + R"(,nul]}})", -1},
        {"a control character in a kind", "{\"itemsByKind\":{\"li\x01ve\":[" + item + "]}}", -1},
        {"a bad escape in a kind", R"({"itemsByKind":{"li\qve":[)" + item + R"(]}})", -1},
        {"an escaped kind", R"({"itemsByKind":{"\u006cive":[)" + item + R"(]},"c\u0061tegoryCounts":{"x":1}})", 1},
        {"a lone surrogate escape in a kind", R"({"itemsByKind":{"live\udc00":[)" + item + R"(]}})", 1},
        {"malformed UTF-8 in a kind", "{\"itemsByKind\":{\"li\xC3ve\":[" + item + "]}}", 1},
        {"a control character in a name",
         "{\"itemsByKind\":{\"live\":[{\"id\":\"a\",\"name\":\"Ca\tnal\"}]}}", -1},
        {"a broken item in a list that a repeated kind replaces",
         R"({"itemsByKind":{"live":[{"id":"a":"b"}],"live":[)" + item + R"(]}})", -1},
        {"a broken item in the kinds that a repeated member replaces",
         R"({"itemsByKind":{"live":[{"id":"a":"b"}]},"itemsByKind":{"live":[)" + item + R"(]}})", -1},
        {"a bad member among the small ones", R"({"categoryCounts":{"a":1,},"itemsByKind":{"live":[]}})", -1},
        {"an unterminated name", R"({"itemsByKind":{"live":[{"id":"a","name":"Canal}]}})", -1},
        {"items nested as deeply as allowed",
         R"({"itemsByKind":{"live":[{"id":"a","x":)" + std::string(json::kMaxDepth - 4, '[') +
             std::string(json::kMaxDepth - 4, ']') + "}]}}",
         1},
        {"items nested one level too deeply",
         R"({"itemsByKind":{"live":[{"id":"a","x":)" + std::string(json::kMaxDepth - 3, '[') +
             std::string(json::kMaxDepth - 3, ']') + "}]}}",
         -1},
        {"a small member nested one level too deeply",
         R"({"itemsByKind":{"live":[]},"x":)" + std::string(json::kMaxDepth, '[') +
             std::string(json::kMaxDepth, ']') + "}",
         -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = QByteArray::fromStdString(c.text);
        const std::optional<json::Value> document = json::parseDocument(bytes);
        const std::optional<PlaylistContent> expected =
            document && document->is_object()
                ? std::optional(PlaylistContent::fromJson(document->get_object()))
                : std::nullopt;
        const std::optional<PlaylistContent> read = PlaylistContent::fromText(bytes);
        ASSERT_EQ(read.has_value(), expected.has_value());
        EXPECT_EQ(read ? read->totalItems() : -1, c.items);
        if (read)
            EXPECT_EQ(text(*read), text(*expected));
    }
}

TEST(RecentEntry, Progress)
{
    const struct
    {
        double position, duration, expected;
    } cases[] = {{0.4, 0.5, 0}, {10, 1, 0}, {50, 100, 0.5}, {130, 100, 1}, {-5, 100, 0}, {1, 1.5, 1 / 1.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        RecentEntry e;
        e.position = c.position;
        e.duration = c.duration;
        EXPECT_DOUBLE_EQ(e.progress(), c.expected);
    }
}

TEST(RecentEntry, JsonForm)
{
    RecentEntry e;
    e.playlistID = QStringLiteral("p");
    e.itemID = QStringLiteral("episode-9");
    e.title = QStringLiteral("Serie · T1E2");
    e.kind = MediaKind::series;
    e.url = *Uri::parse(u"http://h.example.com/series/u/***/9.mkv");
    e.position = 12.5;
    e.duration = 1500;
    e.watchedAt = Instant::fromMillis(1714594500123);
    e.seasonNumber = 1;
    e.episodeNumber = 2;
    EXPECT_EQ(text(e), R"({"playlistID":"p","itemID":"episode-9","title":"Serie · T1E2","kind":"series",)"
                       R"("url":"http://h.example.com/series/u/***/9.mkv","position":12.5,"duration":1500.0,)"
                       R"("watchedAt":"2024-05-01T20:15:00.123Z","seasonNumber":1,"episodeNumber":2})");
    EXPECT_EQ(RecentEntry::fromJson(json_write::toValue(e).as_object()), e);
    const auto defaults = RecentEntry::fromJson(obj(R"({"url":"not a url:::","position":"1,5"})"));
    EXPECT_EQ(defaults.url, Uri());
    EXPECT_EQ(defaults.position, 1.5);
    EXPECT_EQ(defaults.watchedAt, Instant());
}

} // namespace
