/*
 * Tests CachePrefs, which loads and saves cache settings through a DirectoryJsonFiles store in a
 * temporary folder, reads the time from a ManualClock and passes its limit to an ImageLoader in
 * bytes. Each test builds the preferences with make() over the same store, clock and loader, so a
 * load or save shows both in the getters and in loader.maxBytes(). Times are compared as ISO text
 * through describe(), and the LocalZone member sets a zone with summer time so that stored local
 * times and day counts across a clock change can be checked.
 */
#include "data/cache_prefs.h"

#include "core/data/directory_json_files.h"
#include "core/util/iso_date.h"
#include "data/image_loader.h"
#include "support/local_zone.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using test_support::LocalZone;
using test_support::ManualClock;
using test_support::runTask;
using test_support::TempDir;

namespace {

// Central European rules: +01:00 in winter, +02:00 in summer.
constexpr const char *kMadrid = "CET-1CEST,M3.5.0,M10.5.0/3";

// Dereferences the parsed optional without checking it, so only well-formed UTC literals may be
// passed in.
Instant at(const char *utc)
{
    return *iso_date::parse(QString::fromLatin1(utc));
}

// Turning optionals into text makes a failure print readable times, and two absent values compare
// equal as "none".
std::string describe(const std::optional<Instant> &t)
{
    return t ? iso_date::format(*t).toStdString() : std::string("none");
}

// Members are built in declaration order: the zone, the folder, the JSON store over that folder,
// the clock and the loader. Every CachePrefs from make() shares them, so a second instance sees
// what the first saved.
class CachePrefsTest : public ::testing::Test
{
protected:
    CachePrefs make() { return CachePrefs(files, clock, loader); }

    // Declared first, so it is constructed before the other members and destroyed after them; the
    // zone decides how zone-less local times in the file are read and written.
    const LocalZone zone{kMadrid};
    TempDir data;
    std::shared_ptr<DirectoryJsonFiles> files = std::make_shared<DirectoryJsonFiles>(data.path());
    ManualClock clock{at("2024-05-01T20:15:00Z")};
    ImageLoader loader;
};

} // namespace

// The loader starts at 1 byte, so reading 500'000'000 afterwards proves that load() pushed the
// default limit even with no file present. With no last cleaning the weekly interval counts from
// since(), which is the clock's now. The next cleaning is therefore exactly 7 days later, and it
// is not yet due.
TEST_F(CachePrefsTest, WithoutAFileTheDefaultsHold)
{
    loader.setMaxBytes(1);
    CachePrefs prefs = make();
    runTask(prefs.load());
    EXPECT_EQ(prefs.limitMB(), 500);
    EXPECT_EQ(prefs.interval(), CacheInterval::weekly);
    EXPECT_EQ(prefs.lastCleaned(), std::nullopt);
    EXPECT_EQ(prefs.since(), clock.now());
    EXPECT_EQ(loader.maxBytes(), 500'000'000);
    EXPECT_EQ(describe(prefs.nextCleaning()), "2024-05-08T20:15:00.000Z");
    EXPECT_FALSE(prefs.due());
}

// Each file is read over preferences that hold 700 MB, monthly and a last cleaning, so that what
// a member keeps and what it replaces shows.
TEST_F(CachePrefsTest, ReadsTheFileLeniently)
{
    const Instant earlier = at("2024-04-02T09:00:00Z");
    // Each row gives the file text and the expected state after loading it over 700 MB, monthly
    // and a last cleaning. Any JSON object replaces the interval, the last cleaning and the start,
    // falling back to weekly, none and now. A limit that is missing, null or not a number keeps
    // 700. Numbers are truncated and clamped to 100..5000, so 250.9 gives 250 and -1e300 gives
    // 100. In the zone-less row, summer 22:15 is read at +02:00 as 20:15 UTC, and winter 12:00 at
    // +01:00 as 11:00 UTC.
    const struct
    {
        const char *file;
        int limitMB;
        CacheInterval interval;
        std::optional<Instant> lastCleaned;
        Instant since;
    } cases[] = {
        {R"({"limitMB":50})", 100, CacheInterval::weekly, std::nullopt, clock.now()},
        {R"({"limitMB":99999})", 5000, CacheInterval::weekly, std::nullopt, clock.now()},
        {R"({"limitMB":250.9})", 250, CacheInterval::weekly, std::nullopt, clock.now()},
        {R"({"limitMB":-1e300})", 100, CacheInterval::weekly, std::nullopt, clock.now()},
        {R"({"limitMB":1e300})", 5000, CacheInterval::weekly, std::nullopt, clock.now()},
        {R"({"limitMB":18446744073709551615})", 5000, CacheInterval::weekly, std::nullopt, clock.now()},
        {R"({"limitMB":"300"})", 700, CacheInterval::weekly, std::nullopt, clock.now()},
        {R"({"limitMB":null,"interval":"never"})", 700, CacheInterval::never, std::nullopt, clock.now()},
        {R"({"interval":"daily"})", 700, CacheInterval::daily, std::nullopt, clock.now()},
        {R"({"interval":"biweekly"})", 700, CacheInterval::biweekly, std::nullopt, clock.now()},
        {R"({"interval":"monthly"})", 700, CacheInterval::monthly, std::nullopt, clock.now()},
        {R"({"interval":"hourly"})", 700, CacheInterval::weekly, std::nullopt, clock.now()},
        {R"({"interval":"Daily"})", 700, CacheInterval::weekly, std::nullopt, clock.now()},
        {R"({"interval":1})", 700, CacheInterval::weekly, std::nullopt, clock.now()},
        // Local times without a zone, as written.
        {R"({"limitMB":1000,"interval":"daily","lastCleaned":"2024-05-01T22:15:00.000","since":"2024-01-15T12:00:00.000"})",
         1000, CacheInterval::daily, at("2024-05-01T20:15:00Z"), at("2024-01-15T11:00:00Z")},
        {R"({"lastCleaned":"yesterday","since":"2024-13-01T00:00:00.000"})", 700, CacheInterval::weekly,
         std::nullopt, clock.now()},
        // Not an object: nothing changes.
        {R"([{"limitMB":200}])", 700, CacheInterval::monthly, earlier, clock.now()},
        {R"({"limitMB":)", 700, CacheInterval::monthly, earlier, clock.now()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        data.writeFile(CachePrefs::kFileName, c.file);
        CachePrefs prefs = make();
        prefs.setLimitMB(700);
        prefs.setInterval(CacheInterval::monthly);
        prefs.setLastCleaned(earlier);
        runTask(prefs.load());
        EXPECT_EQ(prefs.limitMB(), c.limitMB);
        EXPECT_EQ(prefs.interval(), c.interval);
        EXPECT_EQ(describe(prefs.lastCleaned()), describe(c.lastCleaned));
        EXPECT_EQ(describe(prefs.since()), describe(c.since));
        // The loader follows the resulting limit even where the file left it alone. The qint64
        // cast matters because 5000 * 1'000'000 is 5'000'000'000, which is past the int range.
        EXPECT_EQ(loader.maxBytes(), qint64(c.limitMB) * 1'000'000);
    }
}

// Times are saved as local wall-clock text with no zone, and microseconds are kept.
// 11:00:00.000123 UTC in winter is written as 12:00:00.000123, and since(), the clock's 20:15 UTC
// in summer, as 22:15. The exact string comparison also fixes the order of the keys.
TEST_F(CachePrefsTest, SavesLocalTimesAndLeavesOutANeverCleanedCache)
{
    CachePrefs prefs = make();
    prefs.setLimitMB(750);
    prefs.setInterval(CacheInterval::daily);
    prefs.setLastCleaned(at("2024-01-15T11:00:00.000123Z"));
    runTask(prefs.save());
    // save() also pushes the limit to the loader, not only load().
    EXPECT_EQ(loader.maxBytes(), 750'000'000);
    EXPECT_EQ(
        data.readFile(CachePrefs::kFileName),
        R"({"limitMB":750,"interval":"daily","lastCleaned":"2024-01-15T12:00:00.000123","since":"2024-05-01T22:15:00.000"})");

    CachePrefs reread = make();
    runTask(reread.load());
    EXPECT_EQ(reread.limitMB(), 750);
    EXPECT_EQ(reread.interval(), CacheInterval::daily);
    EXPECT_EQ(reread.lastCleaned(), prefs.lastCleaned());
    EXPECT_EQ(reread.since(), prefs.since());

    // With no last cleaning the key is left out instead of being written as null. Loading that
    // file over a reread instance that held a cleaning gives none again.
    prefs.setLastCleaned(std::nullopt);
    runTask(prefs.save());
    EXPECT_EQ(data.readFile(CachePrefs::kFileName),
              R"({"limitMB":750,"interval":"daily","since":"2024-05-01T22:15:00.000"})");
    runTask(reread.load());
    EXPECT_EQ(reread.lastCleaned(), std::nullopt);
}

TEST_F(CachePrefsTest, ASaveThatFailsReachesTheCaller)
{
    data.writeFile(QStringLiteral("not-a-folder"), "x");
    // The store's folder path names an existing plain file, so writing must fail, and the
    // FileStoreError has to come out of save() rather than be swallowed.
    CachePrefs prefs(std::make_shared<DirectoryJsonFiles>(data.filePath(QStringLiteral("not-a-folder"))),
                     clock, loader);
    EXPECT_THROW(runTask(prefs.save()), FileStoreError);
}

TEST_F(CachePrefsTest, NextCleaningCountsWholeDaysOfTwentyFourHours)
{
    // Intervals are added as fixed 24-hour days to the last cleaning, or to since() when there was
    // none, and never has no next cleaning. Monthly adds 30 days, so 06:00 UTC on the first of a
    // 29-day month gives the second of the next month. Biweekly adds 15 days, not 14.
    const struct
    {
        const char *name;
        CacheInterval interval;
        std::optional<Instant> lastCleaned;
        std::optional<Instant> next;
    } cases[] = {
        {"never, however long ago", CacheInterval::never, at("2000-01-01T00:00:00Z"), std::nullopt},
        {"never, never cleaned", CacheInterval::never, std::nullopt, std::nullopt},
        {"from the start when never cleaned", CacheInterval::weekly, std::nullopt,
         at("2024-05-08T20:15:00Z")},
        {"daily", CacheInterval::daily, at("2024-04-30T06:00:00Z"), at("2024-05-01T06:00:00Z")},
        {"biweekly", CacheInterval::biweekly, at("2024-04-30T06:00:00Z"), at("2024-05-15T06:00:00Z")},
        {"monthly", CacheInterval::monthly, at("2024-02-01T06:00:00Z"), at("2024-03-02T06:00:00Z")},
        // The clocks go forward that night: 24 hours later is 13:00 local, not noon.
        {"across a change of the clocks", CacheInterval::daily, at("2024-03-30T11:00:00Z"),
         at("2024-03-31T11:00:00Z")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CachePrefs prefs = make();
        prefs.setInterval(c.interval);
        prefs.setLastCleaned(c.lastCleaned);
        EXPECT_EQ(describe(prefs.nextCleaning()), describe(c.next));
        // due() must agree with nextCleaning(): it is true only when a next moment exists and the
        // clock is strictly past it.
        EXPECT_EQ(prefs.due(), c.next && clock.now() > *c.next);
    }
}

TEST_F(CachePrefsTest, DueOnlyOnceTheMomentHasPassed)
{
    CachePrefs prefs = make();
    prefs.setInterval(CacheInterval::daily);
    // 86'400'000'000 µs is exactly 24 hours, so with a daily interval the next cleaning equals
    // now. due() is false at that equality and turns true one microsecond later.
    prefs.setLastCleaned(Instant::fromMicros(clock.now().micros - 86'400'000'000LL));
    EXPECT_EQ(prefs.nextCleaning(), clock.now());
    EXPECT_FALSE(prefs.due());
    clock.advance(1us);
    EXPECT_TRUE(prefs.due());

    // A cleaning moves the next one a whole interval on.
    prefs.setLastCleaned(clock.now());
    EXPECT_FALSE(prefs.due());
}

TEST(CacheIntervalTest, LabelsDaysAndStoredNames)
{
    const struct
    {
        CacheInterval interval;
        const char16_t *label;
        std::optional<int> days;
        const char *name;
    } cases[] = {
        {CacheInterval::never, u"Nunca", std::nullopt, "never"},
        {CacheInterval::daily, u"Cada día", 1, "daily"},
        {CacheInterval::weekly, u"Cada semana", 7, "weekly"},
        {CacheInterval::biweekly, u"Cada 15 días", 15, "biweekly"},
        {CacheInterval::monthly, u"Cada mes", 30, "monthly"},
    };
    // The size check makes a new enum value fail here until it has a row. The loop then pins each
    // row's position to the enum order.
    ASSERT_EQ(std::size(cases), enumValues<CacheInterval>().size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(enumValues<CacheInterval>()[i], c.interval); // the order of the settings menu
        EXPECT_EQ(cache_prefs::label(c.interval), QString::fromUtf16(c.label));
        // days() gives none for never and 30 for monthly. wireString() gives the name written to
        // the file, which must match the names the lenient reader accepts.
        EXPECT_EQ(cache_prefs::days(c.interval), c.days);
        EXPECT_EQ(wireString(c.interval), QString::fromLatin1(c.name));
    }
}

TEST_F(CachePrefsTest, TheLimitStaysWithinItsRange)
{
    CachePrefs prefs = make();
    // setLimitMB clamps to 100..5000 inclusive: 50 becomes 100 and 6000 becomes 5000, while both
    // ends and values between them stay as asked.
    for (const auto &[asked, kept] :
         {std::pair{50, 100}, {100, 100}, {2500, 2500}, {5000, 5000}, {6000, 5000}}) {
        prefs.setLimitMB(asked);
        EXPECT_EQ(prefs.limitMB(), kept) << asked;
    }
}
