/*
 * Tests how a download record and the download preferences are written to and read back from JSON.
 * json_write::encode produces the text, json::parse turns it back into a value, and
 * DownloadRecord::fromJson or DownloadPreferences::read rebuilds the object. movieRecord gives a
 * baseline that each test changes field by field. Reads are lenient: wrong kinds, bad dates and
 * bad addresses become defaults. A non-string id, a missing id, an unreadable remote address or a
 * non-object still fails the whole record.
 */
#include "core/models/download_preferences.h"
#include "core/models/download_record.h"

#include "core/models/json_write.h"
#include "core/util/iso_date.h"
#include "core/util/json.h"
#include "support/local_zone.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses JSON written by hand in these tests and uses the parsed value directly; every text given
// to it here is well-formed JSON.
json::Value v(const std::string &text)
{
    return *json::parse(QByteArray::fromStdString(text));
}

std::string encoded(const DownloadRecord &r)
{
    return json_write::encode(r).toStdString();
}

// Baseline with only the fields a minimal record needs. Its id joins playlistID and itemID with
// '|'. addedAt has a fractional second, so the written milliseconds can be checked.
DownloadRecord movieRecord()
{
    DownloadRecord r;
    r.id = QStringLiteral("p1|movie-7");
    r.playlistID = QStringLiteral("p1");
    r.itemID = QStringLiteral("movie-7");
    r.kind = MediaKind::movie;
    r.title = QStringLiteral("Rio");
    r.remoteURL = *Uri::parse(QStringLiteral("http://h/movie/u/***/7.mkv"));
    r.fileName = QStringLiteral("p1_movie-7.mkv");
    r.addedAt = *iso_date::parse(u"2024-05-01T20:15:00.250Z");
    return r;
}

// Given to every fromJson call here; ReadsLeniently shows that a record whose addedAt cannot be
// read gets this instant instead.
const Instant kReadTime = Instant::fromSeconds(1'700'000'000);

TEST(DownloadRecord, MinimalRecordWritesOnlyItsKeysInOrder)
{
    // The expected addedAt, 22:15:00.250 with no zone suffix, is two hours ahead of the
    // 20:15:00.250Z input. The writer therefore stores local time for this zone. Unset optionals
    // are absent, while totalBytes, receivedBytes and the default state queued are always written.
    const test_support::LocalZone zone("UTC-2");
    EXPECT_EQ(encoded(movieRecord()),
              R"({"id":"p1|movie-7","playlistID":"p1","itemID":"movie-7","kind":"movie","title":"Rio",)"
              R"("remoteURL":"http://h/movie/u/***/7.mkv","fileName":"p1_movie-7.mkv","totalBytes":0,)"
              R"("receivedBytes":0,"state":"queued","addedAt":"2024-05-01T22:15:00.250"})");
}

TEST(DownloadRecord, FullRecordRoundTrips)
{
    DownloadRecord r = movieRecord();
    r.id = QStringLiteral("p1|episode-552");
    r.itemID = QStringLiteral("episode-552");
    r.kind = MediaKind::series;
    r.subtitle = QStringLiteral("Piloto");
    r.seriesItemID = QStringLiteral("series-9");
    r.seriesName = QStringLiteral("La casa");
    r.seasonNumber = 2;
    r.episodeNumber = 5;
    r.logo = Uri::parse(QStringLiteral("http://img/x.png"));
    r.durationSeconds = 2700.5;
    r.totalBytes = 5'000'000'000;
    r.receivedBytes = 5'000'000'000;
    r.state = DownloadState::done;
    r.errorText = QStringLiteral("No se pudo poner en cola.");
    // finishedAt carries microseconds; the equality after reading back shows they survive the
    // written form.
    r.finishedAt = *iso_date::parse(u"2024-05-02T08:00:00.000123Z");
    r.smart = true;
    r.pendingDeletion = true;

    const std::string text = encoded(r);
    // smart and pendingDeletion are the last two keys of the written form.
    EXPECT_NE(text.find(R"("smart":true,"pendingDeletion":true})"), std::string::npos) << text;
    auto back = DownloadRecord::fromJson(v(text), kReadTime);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);

    // Equality of the encoded texts, not of the records, is checked, because speed is the one
    // field that differs here.
    r.speed = 1000; // never stored
    EXPECT_EQ(encoded(r), text);
}

TEST(DownloadRecord, ReadsLeniently)
{
    // Wraps the given members in an object with the valid id "a|b", so each check exercises one
    // member's reading.
    const auto read = [](const std::string &members) {
        return DownloadRecord::fromJson(v(R"({"id":"a|b",)" + members + "}"), kReadTime);
    };
    EXPECT_EQ(read(R"("state":"downloading")")->state, DownloadState::downloading);
    // An unknown state reads as failed, not as the queued state a new record starts with.
    EXPECT_EQ(read(R"("state":"finished")")->state, DownloadState::failed);
    EXPECT_EQ(read(R"("kind":"radio")")->kind, MediaKind::radio);
    // An unknown kind reads as movie for a download record.
    EXPECT_EQ(read(R"("kind":"film")")->kind, MediaKind::movie);
    // A number where a string is expected is turned into its text, so 7 reads as "7".
    EXPECT_EQ(read(R"("playlistID":7,"itemID":null)")->playlistID, QStringLiteral("7"));
    EXPECT_EQ(read(R"("playlistID":7)")->itemID, QStringLiteral("null"));
    // Non-integral counts are truncated: 2.9 reads as season 2.
    EXPECT_EQ(read(R"("seasonNumber":2.9,"episodeNumber":4)")->seasonNumber, 2);
    // Only JSON booleans set flags; 1 and "true" leave smart false.
    EXPECT_EQ(read(R"("smart":1,"pendingDeletion":"true")")->smart, false);
    EXPECT_EQ(read(R"("logo":"http://[bad")")->logo, std::nullopt);
    EXPECT_EQ(read(R"("finishedAt":"yesterday")")->finishedAt, std::nullopt);
    // An unreadable addedAt takes the read time, while an unreadable finishedAt or logo simply
    // becomes absent.
    EXPECT_EQ(read(R"("addedAt":"soon")")->addedAt, kReadTime);
    const auto bare = read(R"("title":3)");
    EXPECT_EQ(bare->title, QString());
    EXPECT_EQ(bare->remoteURL, Uri());
    EXPECT_EQ(bare->totalBytes, 0);
    // A record with no state at all reads as failed.
    EXPECT_EQ(bare->state, DownloadState::failed);
    // Saved, the address it was read without is an empty text: the record reads back.
    EXPECT_EQ(DownloadRecord::fromJson(v(json_write::encode(*bare).toStdString()), kReadTime), bare);

    // An unparseable remoteURL rejects the record, unlike an absent one, which reads as an empty
    // address.
    EXPECT_FALSE(read(R"("remoteURL":"http://[bad")"));
    EXPECT_FALSE(DownloadRecord::fromJson(v(R"({"id":5})"), kReadTime));
    EXPECT_FALSE(DownloadRecord::fromJson(v(R"({"title":"x"})"), kReadTime));
    EXPECT_FALSE(DownloadRecord::fromJson(v(R"(["a"])"), kReadTime));
}

TEST(DownloadRecord, ProgressAndShortTitle)
{
    DownloadRecord r = movieRecord();
    // With totalBytes 0 the progress is 0 and no division by zero happens. Otherwise it is
    // received/total, e.g. 50/200 = 0.25, capped at 1 when more than the total arrives (500/200).
    EXPECT_EQ(r.progress(), 0);
    r.totalBytes = 200;
    r.receivedBytes = 50;
    EXPECT_EQ(r.progress(), 0.25);
    r.receivedBytes = 500;
    EXPECT_EQ(r.progress(), 1);

    EXPECT_EQ(r.shortTitle(), QStringLiteral("Rio"));
    r.seasonNumber = 2;
    // The title stays the short title until both season and episode are set; then it becomes "T2 ·
    // E5".
    EXPECT_EQ(r.shortTitle(), QStringLiteral("Rio"));
    r.episodeNumber = 5;
    EXPECT_EQ(r.shortTitle(), QStringLiteral("T2 · E5"));
}

TEST(DownloadPreferences, ReadKeepsRangesAndIgnoresWrongKinds)
{
    struct Case
    {
        std::string json;
        DownloadPreferences expected;
    };
    const DownloadPreferences d;
    // Copies the defaults and applies one change, so each case names only the field it expects to
    // differ.
    const auto with = [&](auto change) {
        DownloadPreferences p = d;
        change(p);
        return p;
    };
    const std::vector<Case> cases{
        {R"({"episodesAhead":9})", with([](auto &p) { p.episodesAhead = 5; })},
        {R"({"episodesAhead":0})", with([](auto &p) { p.episodesAhead = 1; })},
        {R"({"episodesAhead":2.7})", with([](auto &p) { p.episodesAhead = 2; })},
        {R"({"episodesAhead":-3.5})", with([](auto &p) { p.episodesAhead = 1; })},
        {R"({"simultaneous":4})", with([](auto &p) { p.simultaneous = 3; })},
        {R"({"simultaneous":"1"})", d},
        {R"({"limitGB":1})", with([](auto &p) { p.limitGB = 5; })},
        {R"({"limitGB":750})", with([](auto &p) { p.limitGB = 500; })},
        {R"({"limitGB":42.5})", with([](auto &p) { p.limitGB = 42.5; })},
        {R"({"smartEnabled":"yes","deleteWatched":false,"wifiOnly":false})",
         with([](auto &p) { p.deleteWatched = p.wifiOnly = false; })},
        {R"([1,2])", d},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh object for each case, so read only ever starts from the defaults.
        DownloadPreferences p;
        p.read(v(c.json));
        EXPECT_EQ(p, c.expected);
    }
}

TEST(DownloadPreferences, WritesEveryKeyInOrder)
{
    EXPECT_EQ(json_write::encode(DownloadPreferences()).toStdString(),
              R"({"smartEnabled":true,"episodesAhead":2,"deleteWatched":true,"simultaneous":2,)"
              R"("limitGB":20.0,"wifiOnly":true})");
    DownloadPreferences p;
    // 12.4999999996 GB is 12,499,999,999.6 bytes. The expected 12,500,000,000 shows limitBytes
    // rounds to the nearest byte instead of truncating.
    p.limitGB = 12.4999999996;
    EXPECT_EQ(p.limitBytes(), 12'500'000'000);
}

} // namespace
