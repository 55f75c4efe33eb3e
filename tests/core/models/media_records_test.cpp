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
#include <string>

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

TEST(MediaItem, WritesKeysInFieldOrderAndOnlyPresentOptionals)
{
    MediaItemFields f;
    f.id = QStringLiteral("live-1");
    f.streamID = QStringLiteral("1");
    f.name = QStringLiteral("Uno");
    EXPECT_EQ(text(MediaItem(f)), R"({"id":"live-1","streamID":"1","name":"Uno","kind":"live"})");

    f.kind = MediaKind::movie;
    f.backdrop = Uri::parse(u"http://b.example.com/1.jpg");
    f.logo = Uri::parse(u"http://l.example.com/1.png");
    f.number = 4;
    f.rating = 7.0;
    f.addedAt = 1714594500.5;
    f.groupTitle = QStringLiteral("Cine");
    EXPECT_EQ(
        text(MediaItem(f)),
        R"({"id":"live-1","streamID":"1","name":"Uno","kind":"movie","logo":"http://l.example.com/1.png",)"
        R"("groupTitle":"Cine","number":4,"rating":7.0,"addedAt":1714594500.5,)"
        R"("backdrop":"http://b.example.com/1.jpg"})");
}

TEST(MediaItem, ReadsLeniently)
{
    const auto item = MediaItem::fromJson(obj(
        R"({"name":12,"number":"12","rating":"7,5","categoryID":"","groupTitle":"  Deportes ",)"
        R"("logo":"http://bad host/x.png","directURL":" http://h.example.com/a.ts ","durationSeconds":"90",)"
        R"("addedAt":true,"plot":{"x":1},"year":2020,"kind":"Movie"})"));
    EXPECT_EQ(item.id(), QString());
    EXPECT_EQ(item.streamID(), QString());
    EXPECT_EQ(item.name(), QStringLiteral("12"));
    EXPECT_EQ(item.kind(), MediaKind::live);
    EXPECT_EQ(item.number(), 12);
    EXPECT_EQ(item.rating(), 7.5);
    EXPECT_EQ(item.categoryID(), std::nullopt);
    EXPECT_EQ(item.groupTitle(), QStringLiteral("Deportes"));
    EXPECT_EQ(item.logo(), std::nullopt);
    ASSERT_TRUE(item.directURL().has_value());
    EXPECT_EQ(item.directURL()->toString(), QStringLiteral("http://h.example.com/a.ts"));
    EXPECT_EQ(item.durationSeconds(), 90.0);
    EXPECT_EQ(item.addedAt(), std::nullopt);
    EXPECT_EQ(item.plot(), std::nullopt);
    EXPECT_EQ(item.year(), QStringLiteral("2020"));
}

// A file cannot hold an infinity (it is written as null), so records keep only finite reals: what
// is stored reads back as it was.
TEST(StoredRecords, RealsThatAreNotFiniteAreLeftOut)
{
    MediaItemFields f{.id = QStringLiteral("movie-1"), .kind = MediaKind::movie};
    f.rating = std::numeric_limits<double>::infinity();
    f.durationSeconds = std::numeric_limits<double>::quiet_NaN();
    f.addedAt = 1.5;
    const MediaItem built(f);
    EXPECT_EQ(built.rating(), std::nullopt);
    EXPECT_EQ(built.durationSeconds(), std::nullopt);
    EXPECT_EQ(built.addedAt(), 1.5);
    const MediaItem read = MediaItem::fromJson(obj(R"({"rating":"1e400","durationSeconds":-1e999,"addedAt":"7"})"));
    EXPECT_EQ(read.rating(), std::nullopt);
    EXPECT_EQ(read.durationSeconds(), std::nullopt);
    EXPECT_EQ(read.addedAt(), 7.0);

    const RecentEntry recent = RecentEntry::fromJson(obj(R"({"position":"1e400","duration":1e999})"));
    EXPECT_EQ(recent.position, 0.0);
    EXPECT_EQ(recent.duration, 0.0);
    const AppSettings settings = AppSettings::fromJson(obj(R"({"vodBufferSeconds":"1e400"})"));
    EXPECT_EQ(settings.vodBufferSeconds, AppSettings().vodBufferSeconds);
}

TEST(MediaItem, RoundTripsThroughItsJson)
{
    std::vector<MediaItemFields> cases;
    MediaItemFields minimal;
    cases.push_back(minimal);

    MediaItemFields full = test_support::fullMediaItemFields();
    full.name = QStringLiteral("Serie \"con\" comillas\n y \u00F1 \U0001F3AC");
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
    radio.number = 0;
    cases.push_back(radio);

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const MediaItem item(cases[i]);
        const QByteArray bytes = json_write::encode(item);
        const auto back = MediaItem::fromJson(json::parse(bytes)->as_object());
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
    const MediaItem item(f);

    EXPECT_EQ(item.copyWith(), item);
    const MediaItem renamed = item.copyWith(std::nullopt, QStringLiteral("B"));
    EXPECT_EQ(renamed.name(), QStringLiteral("B"));
    EXPECT_EQ(renamed.id(), item.id());
    EXPECT_EQ(renamed.plot(), item.plot());
    EXPECT_EQ(item.name(), QStringLiteral("A")) << "the original is untouched";

    const MediaItem moved =
        item.copyWith(QStringLiteral("series-1"), std::nullopt, MediaKind::series, QStringLiteral("G"));
    EXPECT_EQ(moved.id(), QStringLiteral("series-1"));
    EXPECT_EQ(moved.kind(), MediaKind::series);
    EXPECT_EQ(moved.groupTitle(), QStringLiteral("G"));
    EXPECT_EQ(moved.name(), QStringLiteral("A"));
}

TEST(MediaCategory, JsonForm)
{
    const MediaCategory c{{}, QStringLiteral("7"), QStringLiteral("Cine"), MediaKind::movie};
    EXPECT_EQ(text(c), R"({"id":"7","name":"Cine","kind":"movie"})");
    EXPECT_EQ(MediaCategory::fromJson(json_write::toValue(c).as_object()), c);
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
    Episode e2 = e1.copyWith(1500.0, QStringLiteral("Sigue"));
    e2.still = Uri::parse(u"http://img.example.com/s.jpg");
    const Season s{{}, QStringLiteral("s1"), 1, QStringLiteral("Temporada 1"), {e1, e2}};
    EXPECT_EQ(text(s), R"({"id":"s1","number":1,"name":"Temporada 1","episodes":[)"
                       R"({"id":"1","episodeID":"501","title":"Piloto","seasonNumber":1,"episodeNumber":1,)"
                       R"("containerExtension":"mp4"},)"
                       R"({"id":"1","episodeID":"501","title":"Piloto","seasonNumber":1,"episodeNumber":1,)"
                       R"("containerExtension":"mp4","plot":"Sigue","durationSeconds":1500.0,)"
                       R"("still":"http://img.example.com/s.jpg"}]})");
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
        EXPECT_DOUBLE_EQ(e.progressAt(Instant::fromMicros(start.micros + c.offsetMs * 1000)), c.expected);
    }
    // Sub-millisecond remainders do not count.
    EXPECT_DOUBLE_EQ(e.progressAt(Instant::fromMicros(start.micros + 900000 * 1000 + 999)), 0.25);

    const EpgEntry instant{{}, QStringLiteral("id"), QStringLiteral("t"), QString(), start, start};
    EXPECT_EQ(instant.progressAt(start), 0.0);
    EXPECT_EQ(instant.progressAt(end), 0.0);
    const EpgEntry subMillisecond{{},
                                  QStringLiteral("id"),
                                  QStringLiteral("t"),
                                  QString(),
                                  start,
                                  Instant::fromMicros(start.micros + 999)};
    EXPECT_EQ(subMillisecond.progressAt(end), 0.0);

    EXPECT_EQ(text(e), R"({"id":"id","title":"Noticias","details":"",)"
                       R"("start":"2024-05-01T20:00:00.000Z","end":"2024-05-01T21:00:00.000Z"})");
}

} // namespace
