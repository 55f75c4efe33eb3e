/*
 * Tests the stored media records through json_write, which writes keys in a fixed order, and
 * through each type's fromJson. The records covered are MediaItem, MediaCategory, Season with its
 * Episodes and EpgEntry, plus the finite-real rule that RecentEntry and AppSettings share. A
 * MediaItem is built from a MediaItemFields value and read back through its getters, fields() and
 * copyWith. The tests check that optionals keep presence apart from value and that equal items
 * hash alike. They also check that the group texts stay right when consecutive items share one
 * copy, when a text borrows memory, and when items are made on several threads.
 */
#include "core/models/epg_entry.h"
#include "core/models/media_category.h"
#include "core/models/media_item.h"
#include "core/models/app_settings.h"
#include "core/models/recent_entry.h"
#include "core/models/season.h"

#include "core/models/json_write.h"
#include "core/util/iso_date.h"
#include "support/sample_items.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Parses hand-written JSON and takes its object, the input each fromJson here expects.
json::Object obj(const char *jsonText)
{
    return json::parse(QByteArray(jsonText))->as_object();
}

template <typename Record>
std::string text(const Record &r)
{
    return json_write::encode(r).toStdString();
}

TEST(MediaItem, WritesKeysInFieldOrderAndOnlyPresentOptionals)
{
    MediaItemFields f;
    f.id = QStringLiteral("live-1");
    f.streamID = QStringLiteral("1");
    f.name = QStringLiteral("Uno");
    // Only id, streamID, name and kind appear; kind is always written and defaults to live.
    EXPECT_EQ(text(MediaItem(f)), R"({"id":"live-1","streamID":"1","name":"Uno","kind":"live"})");

    f.kind = MediaKind::movie;
    f.backdrop = Uri::parse(u"http://b.example.com/1.jpg");
    f.logo = Uri::parse(u"http://l.example.com/1.png");
    f.number = 4;
    f.rating = 7.0;
    f.addedAt = 1714594500.5;
    f.groupTitle = QStringLiteral("Cine");
    // Keys follow field order, not the order they were set. backdrop, set first, is written last,
    // and rating 7.0 keeps its decimal point.
    EXPECT_EQ(
        text(MediaItem(f)),
        R"({"id":"live-1","streamID":"1","name":"Uno","kind":"movie","logo":"http://l.example.com/1.png",)"
        R"("groupTitle":"Cine","number":4,"rating":7.0,"addedAt":1714594500.5,)"
        R"("backdrop":"http://b.example.com/1.jpg"})");
}

TEST(MediaItem, ReadsLeniently)
{
    // Every member is of a wrong or loose kind, to show the conversions one by one.
    const auto item = MediaItem::fromJson(obj(
        R"({"name":12,"number":"12","rating":"7,5","categoryID":"","groupTitle":"  Deportes ",)"
        R"("logo":"http://bad host/x.png","directURL":" http://h.example.com/a.ts ","durationSeconds":"90",)"
        R"("addedAt":true,"plot":{"x":1},"year":2020,"kind":"Movie"})"));
    EXPECT_EQ(item.id(), QString());
    EXPECT_EQ(item.streamID(), QString());
    // A number where text is expected becomes its text, and the numeric string "12" becomes the
    // number 12.
    EXPECT_EQ(item.name(), QStringLiteral("12"));
    // The kind "Movie" does not match the case-sensitive wire string, so it reads as the default
    // live.
    EXPECT_EQ(item.kind(), MediaKind::live);
    EXPECT_EQ(item.number(), 12);
    // A decimal comma is accepted: "7,5" reads as 7.5.
    EXPECT_EQ(item.rating(), 7.5);
    // An empty categoryID reads as absent, not as a present empty text.
    EXPECT_EQ(item.categoryID(), std::nullopt);
    // Texts are trimmed: "  Deportes " reads as "Deportes", and the address around directURL is
    // trimmed before parsing.
    EXPECT_EQ(item.groupTitle(), QStringLiteral("Deportes"));
    // An address that fails to parse, such as a host with a space, becomes absent rather than
    // failing the item.
    EXPECT_EQ(item.logo(), std::nullopt);
    ASSERT_TRUE(item.directURL().has_value());
    EXPECT_EQ(item.directURL()->toString(), QStringLiteral("http://h.example.com/a.ts"));
    EXPECT_EQ(item.durationSeconds(), 90.0);
    // A boolean addedAt and an object plot are wrong kinds and read as absent, while a numeric
    // year becomes the text "2020".
    EXPECT_EQ(item.addedAt(), std::nullopt);
    EXPECT_EQ(item.plot(), std::nullopt);
    EXPECT_EQ(item.year(), QStringLiteral("2020"));
}

// A file cannot hold an infinity (it is written as null), so records keep only finite reals: what
// is stored reads back as it was.
TEST(StoredRecords, RealsThatAreNotFiniteAreLeftOut)
{
    MediaItemFields f{.id = QStringLiteral("movie-1"), .kind = MediaKind::movie};
    // Non-finite values are dropped when the item is built, not only when it is written: an
    // infinite rating and a NaN duration are absent right away.
    f.rating = std::numeric_limits<double>::infinity();
    f.durationSeconds = std::numeric_limits<double>::quiet_NaN();
    f.addedAt = 1.5;
    const MediaItem built(f);
    EXPECT_EQ(built.rating(), std::nullopt);
    EXPECT_EQ(built.durationSeconds(), std::nullopt);
    EXPECT_EQ(built.addedAt(), 1.5);
    // "1e400" overflows a double, so it is treated like an infinity and dropped, while the text
    // "7" reads as 7.0.
    const MediaItem read = MediaItem::fromJson(obj(R"({"rating":"1e400","durationSeconds":-1e999,"addedAt":"7"})"));
    EXPECT_EQ(read.rating(), std::nullopt);
    EXPECT_EQ(read.durationSeconds(), std::nullopt);
    EXPECT_EQ(read.addedAt(), 7.0);

    const RecentEntry recent = RecentEntry::fromJson(obj(R"({"position":"1e400","duration":1e999})"));
    // A RecentEntry position or duration that is not finite falls back to 0.0.
    EXPECT_EQ(recent.position, 0.0);
    EXPECT_EQ(recent.duration, 0.0);
    const AppSettings settings = AppSettings::fromJson(obj(R"({"vodBufferSeconds":"1e400"})"));
    // AppSettings keeps its own default for vodBufferSeconds instead of storing the infinity.
    EXPECT_EQ(settings.vodBufferSeconds, AppSettings().vodBufferSeconds);
}

TEST(MediaItem, RoundTripsThroughItsJson)
{
    std::vector<MediaItemFields> cases;
    MediaItemFields minimal;
    cases.push_back(minimal);

    MediaItemFields full = test_support::fullMediaItemFields();
    // The name holds a quote, a newline, ñ and a character outside the basic plane, all of which
    // must be escaped and read back exactly.
    full.name = QStringLiteral("Serie \"con\" comillas\n y \u00F1 \U0001F3AC");
    // The query string's '&' and a relative backdrop must survive as addresses.
    full.logo = Uri::parse(u"https://img.example.com/p.jpg?w=300&h=450");
    full.groupTitle = QStringLiteral("Drama | Espa\u00F1a");
    full.number = -3;
    full.rating = 0.1;
    full.durationSeconds = 2700.25;
    full.backdrop = Uri::parse(u"/relative/backdrop.jpg");
    cases.push_back(full);

    MediaItemFields radio;
    radio.id = QStringLiteral("radio-3");
    radio.name = QStringLiteral("Radio");
    radio.kind = MediaKind::radio;
    radio.rating = 5;
    // A present zero number, unlike an absent one, must be written and read back as 0.
    radio.number = 0;
    cases.push_back(radio);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const MediaItem item(cases[i]);
        const QByteArray bytes = json_write::encode(item);
        const auto back = MediaItem::fromJson(json::parse(bytes)->as_object());
        // Prints the written bytes when the read-back item differs.
        EXPECT_EQ(back, item) << bytes.constData();
    }
}

TEST(MediaItem, CopyWithReplacesOnlyWhatIsGiven)
{
    MediaItemFields f;
    f.id = QStringLiteral("movie-1");
    f.name = QStringLiteral("A");
    f.kind = MediaKind::movie;
    f.plot = QStringLiteral("P");
    f.categoryID = QStringLiteral("7");
    f.containerExtension = QStringLiteral("mkv");
    f.number = 0;
    const MediaItem item(f);

    // With no arguments copyWith gives an equal item. The positional arguments are id, name, kind
    // and groupTitle, and std::nullopt keeps the old value.
    EXPECT_EQ(item.copyWith(), item);
    const MediaItem renamed = item.copyWith(std::nullopt, QStringLiteral("B"));
    EXPECT_EQ(renamed.name(), QStringLiteral("B"));
    EXPECT_EQ(renamed.id(), item.id());
    EXPECT_EQ(renamed.plot(), item.plot());
    // copyWith returns a new item and leaves the one it was called on unchanged.
    EXPECT_EQ(item.name(), QStringLiteral("A")) << "the original is untouched";

    const MediaItem moved =
        item.copyWith(QStringLiteral("series-1"), std::nullopt, MediaKind::series, QStringLiteral("G"));
    EXPECT_EQ(moved.id(), QStringLiteral("series-1"));
    EXPECT_EQ(moved.kind(), MediaKind::series);
    EXPECT_EQ(moved.groupTitle(), QStringLiteral("G"));
    EXPECT_EQ(moved.name(), QStringLiteral("A"));
    // Replacing groupTitle keeps categoryID and containerExtension, although the three are stored
    // as one group.
    EXPECT_EQ(moved.categoryID(), QStringLiteral("7")) << "the group's other fields stay";
    EXPECT_EQ(moved.containerExtension(), QStringLiteral("mkv"));
    EXPECT_EQ(moved.number(), 0);
    EXPECT_EQ(item.groupTitle(), std::nullopt) << "the original keeps its group";

    // A copy equals, and hashes as, the same item made afresh.
    f.id = QStringLiteral("series-1");
    // Rebuilt with the copy's fields, the fresh item must equal the copy and hash the same, so a
    // hash container treats them as one key.
    f.kind = MediaKind::series;
    f.groupTitle = QStringLiteral("G");
    EXPECT_EQ(moved, MediaItem(f));
    EXPECT_EQ(qHash(moved), qHash(MediaItem(f)));
}

// Entries that follow one another share their group's texts when, and only when, all three agree.
TEST(MediaItem, EntriesKeepTheirOwnGroupFields)
{
    const QString sports = QStringLiteral("Deportes HD");
    struct Group
    {
        std::optional<QString> categoryID;
        std::optional<QString> groupTitle;
        std::optional<QString> containerExtension;
    };
    // Items are built in this order, so each row is compared with the one before it to decide
    // whether its group texts can be shared.
    const std::vector<Group> groups = {
        {QStringLiteral("1"), sports, QStringLiteral("ts")},
        {QStringLiteral("1"), sports, QStringLiteral("ts")}, // the same again, from strings of its own
        {QStringLiteral("1"), sports, QStringLiteral("m3u8")},
        {QStringLiteral("1"), sports, std::nullopt},
        // A text that begins where the last one does: the same address, a shorter text.
        {QStringLiteral("1"), QString::fromRawData(sports.constData(), 8), std::nullopt},
        {QStringLiteral("1"), QStringLiteral("Deportes"), std::nullopt},
        {QStringLiteral("2"), sports, std::nullopt},
        {std::nullopt, sports, std::nullopt},
        {std::nullopt, std::nullopt, QStringLiteral("ts")},
        {std::nullopt, std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
        {std::nullopt, QString(), std::nullopt},
        {std::nullopt, std::nullopt, QString()},
        {QStringLiteral("1"), sports, QStringLiteral("ts")}, // back to the first, many groups later
    };
    std::vector<MediaItem> items;
    for (size_t i = 0; i < groups.size(); ++i) {
        MediaItemFields f;
        f.id = QStringLiteral("live-%1").arg(i);
        f.categoryID = groups[i].categoryID;
        f.groupTitle = groups[i].groupTitle;
        f.containerExtension = groups[i].containerExtension;
        items.emplace_back(std::move(f));
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].categoryID(), groups[i].categoryID);
        EXPECT_EQ(items[i].groupTitle(), groups[i].groupTitle);
        EXPECT_EQ(items[i].containerExtension(), groups[i].containerExtension);
        const MediaItem back = MediaItem::fromJson(json_write::toValue(items[i]).as_object());
        // Rows with a present but empty text are checked only directly. In the JSON form an empty
        // text reads back as absent (see ReadsLeniently), so the read-back item would differ.
        if (groups[i].categoryID != QString() && groups[i].groupTitle != QString() &&
            groups[i].containerExtension != QString()) {
            EXPECT_EQ(back, items[i]);
            EXPECT_EQ(qHash(back), qHash(items[i]));
        }
    }
    // Rows 0 and 1 agree on all three texts, though built from separate strings, and share one
    // groupTitle object. Row 2 differs only in its extension and gets its own copy.
    EXPECT_EQ(&items[1].groupTitle(), &items[0].groupTitle()) << "one copy for a run of one group";
    EXPECT_NE(&items[2].groupTitle(), &items[1].groupTitle());
}

// A text over memory it does not own lives only as long as that memory, which may go with the
// last item made from it.
TEST(MediaItem, GroupTextsOverBorrowedMemoryAreCopied)
{
    auto buffer = std::make_unique<QString>(QStringLiteral("Cine de autor"));
    MediaItemFields f;
    f.groupTitle = QString::fromRawData(buffer->constData(), buffer->size());
    // The item is built while the borrowed text is still alive; then the buffer and the item are
    // destroyed.
    std::optional<MediaItem> item(std::in_place, f);
    buffer.reset();
    item.reset();
    f.groupTitle = QStringLiteral("Cine de autor");
    // New items with the same and with a different text must still read correctly. That holds only
    // if the group storage made its own copy of the borrowed text.
    EXPECT_EQ(MediaItem(f).groupTitle(), QStringLiteral("Cine de autor"));
    f.groupTitle = QStringLiteral("Cine de barrio");
    EXPECT_EQ(MediaItem(f).groupTitle(), QStringLiteral("Cine de barrio"));
}

// Items are made on several threads at once (a playlist is read in pieces).
TEST(MediaItem, ItemsMadeOnSeveralThreadsKeepTheirGroups)
{
    constexpr int kThreads = 4;
    constexpr int kItems = 20000;
    const auto groupOf = [](int thread, int i) {
        // Each thread gets distinct group names, and a name changes every three items and cycles
        // through seven. For example, thread 1, item 22 gives 22/3 = 7 and 7%7 = 0, so "g1-0".
        // Runs of three exercise sharing between consecutive items.
        return QStringLiteral("g%1-%2").arg(thread).arg(i / 3 % 7);
    };
    std::vector<std::vector<MediaItem>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to its own vector made[t], so the test needs no lock of its
        // own; what runs concurrently is the items' shared group storage.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kItems; ++i) {
                MediaItemFields f;
                f.id = QString::number(i);
                f.categoryID = groupOf(t, i);
                f.groupTitle = groupOf(t, i);
                made[size_t(t)].emplace_back(std::move(f));
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    // Copied and dropped on this thread: the records go with the last of their items.
    std::vector<MediaItem> all;
    for (int i = 0; i < kItems; ++i) {
        for (int t = 0; t < kThreads; ++t) {
            const MediaItem &item = made[size_t(t)][size_t(i)];
            ASSERT_EQ(item.categoryID(), groupOf(t, i)) << t << " " << i;
            ASSERT_EQ(item.groupTitle(), groupOf(t, i)) << t << " " << i;
            // Copies are interleaved: all[i] comes from thread i % 4, item i / 4.
            all.push_back(item);
        }
    }
    // Destroying the originals leaves the copies in all as the only owners of their group texts.
    made.clear();
    // Samples every 997th copy. For example, i = 997 is thread 1, item 249, and 249/3 = 83, 83%7 =
    // 6, so "g1-6".
    for (size_t i = 0; i < all.size(); i += 997)
        EXPECT_EQ(all[i].groupTitle(), groupOf(int(i % kThreads), int(i / kThreads))) << i;
}

// The number's presence is kept apart from its value.
TEST(MediaItem, NumbersKeepTheirPresence)
{
    // Includes both qint64 extremes, and an absent number next to 0, to show presence is not
    // encoded as a special value.
    const std::vector<std::optional<qint64>> numbers = {
        std::nullopt, 0, -1, 1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    std::vector<MediaItem> items;
    for (const auto &n : numbers)
        items.push_back(MediaItem(MediaItemFields{.id = QStringLiteral("live-1"), .number = n}));
    for (size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].number(), numbers[i]);
        EXPECT_EQ(items[i].fields().number, numbers[i]);
        EXPECT_EQ(items[i].copyWith(QStringLiteral("live-2")).number(), numbers[i]);
        EXPECT_EQ(MediaItem::fromJson(json_write::toValue(items[i]).as_object()), items[i]);
        // Each item equals only itself, so an absent number and 0 never compare equal.
        for (size_t j = 0; j < numbers.size(); ++j)
            EXPECT_EQ(items[i] == items[j], i == j) << j;
    }
}

TEST(MediaCategory, JsonForm)
{
    const MediaCategory c{{}, QStringLiteral("7"), QStringLiteral("Cine"), MediaKind::movie};
    // A category is written as id, name and kind, and reads back equal.
    EXPECT_EQ(text(c), R"({"id":"7","name":"Cine","kind":"movie"})");
    EXPECT_EQ(MediaCategory::fromJson(json_write::toValue(c).as_object()), c);
    // A numeric id becomes the text "7", and a missing name reads as an empty text.
    const auto lenient = MediaCategory::fromJson(obj(R"({"id":7,"kind":"radio"})"));
    EXPECT_EQ(lenient.id, QStringLiteral("7"));
    EXPECT_EQ(lenient.name, QString());
    EXPECT_EQ(lenient.kind, MediaKind::radio);
}

TEST(Season, JsonFormWithEpisodes)
{
    Episode e1;
    e1.id = QStringLiteral("1");
    e1.episodeID = QStringLiteral("501");
    e1.title = QStringLiteral("Piloto");
    e1.seasonNumber = 1;
    e1.episodeNumber = 1;
    e1.containerExtension = QStringLiteral("mp4");
    // Episode::copyWith takes durationSeconds first and plot second.
    Episode e2 = e1.copyWith(1500.0, QStringLiteral("Sigue"));
    e2.still = Uri::parse(u"http://img.example.com/s.jpg");
    const Season s{{}, QStringLiteral("s1"), 1, QStringLiteral("Temporada 1"), {e1, e2}};
    // plot, durationSeconds and still are written after containerExtension only when set, and
    // 1500.0 keeps its decimal point.
    EXPECT_EQ(text(s), R"({"id":"s1","number":1,"name":"Temporada 1","episodes":[)"
                       R"({"id":"1","episodeID":"501","title":"Piloto","seasonNumber":1,"episodeNumber":1,)"
                       R"("containerExtension":"mp4"},)"
                       R"({"id":"1","episodeID":"501","title":"Piloto","seasonNumber":1,"episodeNumber":1,)"
                       R"("containerExtension":"mp4","plot":"Sigue","durationSeconds":1500.0,)"
                       R"("still":"http://img.example.com/s.jpg"}]})");
    // The item id is "episode-" followed by episodeID.
    EXPECT_EQ(e1.itemId(), QStringLiteral("episode-501"));
}

TEST(Episode, CopyWithKeepsTheRest)
{
    Episode e;
    e.episodeID = QStringLiteral("9");
    e.plot = QStringLiteral("old");
    const Episode longer = e.copyWith(60.0);
    EXPECT_EQ(longer.durationSeconds, 60.0);
    EXPECT_EQ(longer.plot, QStringLiteral("old"));
    EXPECT_EQ(e.copyWith(std::nullopt, QStringLiteral("new")).plot, QStringLiteral("new"));
    EXPECT_EQ(e.copyWith(), e);
}

TEST(EpgEntry, OnAirAndProgress)
{
    const Instant start = *iso_date::parse(u"2024-05-01T20:00:00Z");
    const Instant end = *iso_date::parse(u"2024-05-01T21:00:00Z");
    const EpgEntry e{{}, QStringLiteral("id"), QStringLiteral("Noticias"), QString(), start, end};

    // An entry is on air over the half-open span [start, end): from its start up to, but not at,
    // its end.
    EXPECT_TRUE(e.isNowAt(start));
    EXPECT_FALSE(e.isNowAt(end));
    EXPECT_TRUE(e.isNowAt(Instant::fromMicros(end.micros - 1)));
    EXPECT_FALSE(e.isNowAt(Instant::fromMicros(start.micros - 1)));

    const struct
    {
        qint64 offsetMs;
        double expected;
    } cases[] = {{-1000, 0.0}, {0, 0.0}, {900000, 0.25}, {1800000, 0.5}, {3600000, 1.0}, {7200000, 1.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offsetMs);
        // Progress is the elapsed milliseconds over the length, clamped to 0..1. For example,
        // 900000 ms of 3600000 gives 0.25, and times before the start or after the end give 0 or
        // 1.
        EXPECT_DOUBLE_EQ(e.progressAt(Instant::fromMicros(start.micros + c.offsetMs * 1000)), c.expected);
    }
    // Sub-millisecond remainders do not count.
    EXPECT_DOUBLE_EQ(e.progressAt(Instant::fromMicros(start.micros + 900000 * 1000 + 999)), 0.25);

    const EpgEntry instant{{}, QStringLiteral("id"), QStringLiteral("t"), QString(), start, start};
    // A zero-length entry gives 0 at any time, so no division by zero happens.
    EXPECT_EQ(instant.progressAt(start), 0.0);
    EXPECT_EQ(instant.progressAt(end), 0.0);
    const EpgEntry subMillisecond{{},
                                  QStringLiteral("id"),
                                  QStringLiteral("t"),
                                  QString(),
                                  start,
                                  Instant::fromMicros(start.micros + 999)};
    // A 999-microsecond entry counts as zero milliseconds long and also gives 0, even after it
    // ends.
    EXPECT_EQ(subMillisecond.progressAt(end), 0.0);

    // EPG times are written in UTC with milliseconds and a Z suffix, and an empty details text is
    // still written.
    EXPECT_EQ(text(e), R"({"id":"id","title":"Noticias","details":"",)"
                       R"("start":"2024-05-01T20:00:00.000Z","end":"2024-05-01T21:00:00.000Z"})");
}

} // namespace
