/*
 * Tests iso_date::format and iso_date::parse against hand-written tables, against QDateTime's own
 * calendar across years 1 to 9999, and through round trips. format always writes UTC with a Z. It
 * gives milliseconds, or six fraction digits when the sub-millisecond part is non-zero. parse
 * accepts many spellings, rejects malformed text, and reads text without a zone as local time
 * under the zone given to LocalZone.
 */
#include "core/util/iso_date.h"
#include "support/local_zone.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>

#include <ctime>
#include <optional>
#include <vector>

using test_support::LocalZone;

namespace {

// 2024-05-01T20:15:00Z
constexpr qint64 kMaySeconds = 1714594500;
// 1969-07-20T20:17:40Z
constexpr qint64 kJulySixtyNineSeconds = -14182940;
// 9999-12-31T23:59:59Z
constexpr qint64 kLastSecond = 253402300799;

// Renders an optional parse result for failure messages, writing "none" when there is nothing to
// show.
std::string describe(const std::optional<Instant> &t)
{
    return t ? iso_date::format(*t).toStdString() : std::string("none");
}

} // namespace

TEST(IsoDateTest, Formats)
{
    struct Case
    {
        Instant instant;
        QString expected;
    };
    // +120000 µs prints ".120" and not ".120000", so the six-digit form appears only when the
    // microseconds within the millisecond are non-zero.
    const std::vector<Case> cases = {
        {Instant{}, QStringLiteral("1970-01-01T00:00:00.000Z")},
        {Instant::fromSeconds(kMaySeconds), QStringLiteral("2024-05-01T20:15:00.000Z")},
        {Instant::fromMillis(kMaySeconds * 1000 + 7), QStringLiteral("2024-05-01T20:15:00.007Z")},
        {Instant::fromMicros(kMaySeconds * 1000000 + 123), QStringLiteral("2024-05-01T20:15:00.000123Z")},
        {Instant::fromMicros(kMaySeconds * 1000000 + 120000), QStringLiteral("2024-05-01T20:15:00.120Z")},
        // Before 1970 the time of day still counts forward from midnight.
        {Instant::fromMicros(-1), QStringLiteral("1969-12-31T23:59:59.999999Z")},
        {Instant::fromMillis(-1), QStringLiteral("1969-12-31T23:59:59.999Z")},
        {Instant::fromSeconds(kJulySixtyNineSeconds), QStringLiteral("1969-07-20T20:17:40.000Z")},
        {Instant::distantPast(), QStringLiteral("0001-01-01T00:00:00.000Z")},
        {Instant::fromSeconds(kLastSecond), QStringLiteral("9999-12-31T23:59:59.000Z")},
        // Leap days: 2000 is a leap year, 1900 is not.
        {Instant::fromSeconds(951782400), QStringLiteral("2000-02-29T00:00:00.000Z")},
        {Instant::fromSeconds(-2203891200), QStringLiteral("1900-03-01T00:00:00.000Z")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(iso_date::format(c.instant), c.expected);
    }
}

TEST(IsoDateTest, AgreesWithQDateTimeAcrossTheYears)
{
    // QDateTime has its own calendar code: stepping by an odd number of seconds from year 1 to
    // 9999 meets every month, leap day and century rule.
    const QString qtFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'");
    int mismatches = 0;
    // The loop starts at distantPast in whole seconds. Each step adds 101 days plus 3607 s, so the
    // date and time of day both drift across the range. The loop stops after five mismatches to
    // keep the output readable.
    for (qint64 s = Instant::distantPast().micros / 1000000; s <= kLastSecond && mismatches < 5;
         s += 101 * 86400 + 3607) {
        // The low ten bits of s, taken modulo 1000, give a millisecond part from 0 to 999 that
        // changes with each step. For example, s = 1001 gives 1001 & 1023 = 1001, and 1001 % 1000
        // = 1 ms. The mask also keeps the result non-negative for negative s.
        const qint64 ms = s * 1000 + (s & 0x3FF) % 1000;
        const QString expected = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(qtFormat);
        const QString written = iso_date::format(Instant::fromMillis(ms));
        // Each written text must also parse back to the same instant, which tests the two
        // functions against each other.
        if (written != expected || iso_date::parse(written) != Instant::fromMillis(ms)) {
            ADD_FAILURE() << ms << ": " << written.toStdString() << " instead of " << expected.toStdString();
            ++mismatches;
        }
    }
}

TEST(IsoDateTest, RoundTrips)
{
    // Includes values that need six fraction digits, negative values with fractions, and the
    // limits of four-digit years.
    const std::vector<Instant> instants = {
        Instant{},
        Instant::fromSeconds(kMaySeconds),
        Instant::fromMicros(kMaySeconds * 1000000 + 123456),
        Instant::fromMicros(kMaySeconds * 1000000 + 1),
        Instant::fromMicros(-1),
        Instant::fromMicros(kJulySixtyNineSeconds * 1000000 - 999),
        Instant::distantPast(),
        Instant::fromMicros(kLastSecond * 1000000 + 999999),
        // Years beyond four digits, as far as a synchronised history may reach either way.
        Instant::fromMillis(1714594694500000),
        Instant::fromMillis(8640000000000000),
        Instant::fromMillis(-8640000000000000),
    };
    for (Instant t : instants) {
        const QString text = iso_date::format(t);
        SCOPED_TRACE(text.toStdString());
        // The round trip must be exact to the microsecond, including for years outside 1 to 9999.
        EXPECT_EQ(iso_date::parse(text), t);
    }
}

TEST(IsoDateTest, ParsesVariants)
{
    const qint64 may = kMaySeconds * 1000000;
    struct Case
    {
        QString text;
        qint64 micros;
    };
    // Offsets are subtracted to reach UTC: "+02:00" takes off two hours and "-03:30" adds 210
    // minutes. Fractions longer than six digits are cut off, not rounded, so .123456789 gives
    // 123456 µs. Year 0000 is accepted, and the signed six-digit form "+010000" reaches one second
    // past kLastSecond.
    const std::vector<Case> cases = {
        {QStringLiteral("2024-05-01T20:15:00.000Z"), may},
        {QStringLiteral("2024-05-01T20:15:00Z"), may},
        {QStringLiteral("2024-05-01t20:15:00z"), may},
        {QStringLiteral("2024-05-01 20:15:00Z"), may},
        {QStringLiteral("2024-05-01T20:15Z"), may},
        {QStringLiteral("  2024-05-01T20:15:00Z\n"), may},
        {QStringLiteral("\uFEFF2024-05-01T20:15:00Z\u00A0"), may},
        {QStringLiteral("2024-05-01T20:15:00+02:00"), may - 2 * 3600 * 1000000LL},
        {QStringLiteral("2024-05-01T20:15:00+0200"), may - 2 * 3600 * 1000000LL},
        {QStringLiteral("2024-05-01T20:15:00+02"), may - 2 * 3600 * 1000000LL},
        {QStringLiteral("2024-05-01T20:15:00-03:30"), may + 210 * 60 * 1000000LL},
        {QStringLiteral("2024-05-01T20:15:00-00:00"), may},
        {QStringLiteral("2024-05-01T20:15:00.5Z"), may + 500000},
        {QStringLiteral("2024-05-01T20:15:00,25Z"), may + 250000},
        {QStringLiteral("2024-05-01T20:15:00.123456Z"), may + 123456},
        {QStringLiteral("2024-05-01T20:15:00.123456789Z"), may + 123456},
        {QStringLiteral("2024-05-01T20:15:00.000001+01:00"), may - 3600 * 1000000LL + 1},
        {QStringLiteral("2024-02-29T00:00:00Z"), 1709164800LL * 1000000},
        {QStringLiteral("2000-02-29T23:59:59.999Z"), 951868799999LL * 1000},
        {QStringLiteral("0001-01-01T00:00:00Z"), Instant::distantPast().micros},
        {QStringLiteral("0000-01-01T00:00:00Z"), -62167219200LL * 1000000},
        {QStringLiteral("9999-12-31T23:59:59Z"), kLastSecond * 1000000},
        {QStringLiteral("+002024-05-01T20:15:00Z"), may},
        {QStringLiteral("+010000-01-01T00:00:00Z"), (kLastSecond + 1) * 1000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(iso_date::parse(c.text), Instant::fromMicros(c.micros));
    }
}

TEST(IsoDateTest, RejectsInvalidTexts)
{
    // Rejections include 24:00, single-digit fields, a point with no digits after it, an offset
    // without minutes after its colon, a space before the offset, two spaces between date and
    // time, and a five-digit signed year. They also include "-000000", whose sign is not allowed
    // for year zero, and non-ASCII digits.
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("abc"),
        QStringLiteral("2024-13-01"),
        QStringLiteral("2024-00-10"),
        QStringLiteral("2024-05-00"),
        QStringLiteral("2024-04-31"),
        QStringLiteral("2024-02-30"),
        QStringLiteral("2023-02-29"),
        QStringLiteral("1900-02-29"),
        QStringLiteral("2024-05-01T25:00"),
        QStringLiteral("2024-05-01T24:00:00Z"),
        QStringLiteral("2024-05-01T20:60Z"),
        QStringLiteral("2024-05-01T20:15:60Z"),
        QStringLiteral("2024-05-01X"),
        QStringLiteral("2024-05-01T"),
        QStringLiteral("2024-05-01Z"),
        QStringLiteral("2024-05-01T20"),
        QStringLiteral("2024-05-01T20:1"),
        QStringLiteral("2024-05-01T20:15:0Z"),
        QStringLiteral("2024-05-01T20:15:00.Z"),
        QStringLiteral("2024-05-01T20:15.5Z"),
        QStringLiteral("2024-05-01T20:15:00ZZ"),
        QStringLiteral("2024-05-01T20:15:00+2"),
        QStringLiteral("2024-05-01T20:15:00+02:"),
        QStringLiteral("2024-05-01T20:15:00+02:0"),
        QStringLiteral("2024-05-01T20:15:00+24:00"),
        QStringLiteral("2024-05-01T20:15:00+02:60"),
        QStringLiteral("2024-05-01T20:15:00 +02:00"),
        QStringLiteral("2024-05-01  20:15:00Z"),
        QStringLiteral("2024-5-01"),
        QStringLiteral("24-05-01"),
        QStringLiteral("-000000-05-01T00:00:00Z"),
        QStringLiteral("+02024-05-01T00:00:00Z"),
        QStringLiteral("+-02024-05-01T00:00:00Z"),
        QStringLiteral("20240501"),
        QStringLiteral("2024/05/01"),
        QStringLiteral("\u0662\u0660\u0662\u0664-05-01"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto parsed = iso_date::parse(text);
        // If a text is wrongly accepted, the message shows what it was read as.
        EXPECT_FALSE(parsed.has_value()) << describe(parsed);
    }
}

// The zones are written as POSIX TZ rules. For example, "<-03>3" is three hours behind UTC, so a
// local 20:15 becomes 23:15Z, and a date alone means local midnight.
TEST(IsoDateTest, ReadsTextsWithoutZoneAsLocalTime)
{
    struct Case
    {
        const char *zone;
        QString text;
        QString expected; // UTC
    };
    const std::vector<Case> cases = {
        {"<-03>3", QStringLiteral("2024-05-01T20:15"), QStringLiteral("2024-05-01T23:15:00.000Z")},
        {"<-03>3", QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01T03:00:00.000Z")},
        {"<-03>3", QStringLiteral("2024-05-01 20:15:00.250"), QStringLiteral("2024-05-01T23:15:00.250Z")},
        // A zone in the text wins over the local one.
        {"<-03>3", QStringLiteral("2024-05-01T20:15Z"), QStringLiteral("2024-05-01T20:15:00.000Z")},
        // Central European rules: +01:00 in winter, +02:00 in summer.
        {"CET-1CEST,M3.5.0,M10.5.0/3", QStringLiteral("2024-05-01T20:15"),
         QStringLiteral("2024-05-01T18:15:00.000Z")},
        {"CET-1CEST,M3.5.0,M10.5.0/3", QStringLiteral("2024-05-01"),
         QStringLiteral("2024-04-30T22:00:00.000Z")},
        {"CET-1CEST,M3.5.0,M10.5.0/3", QStringLiteral("2024-01-15T12:00:00.000123"),
         QStringLiteral("2024-01-15T11:00:00.000123Z")},
        // 02:30 does not exist on the last Sunday of March: read with the winter offset.
        {"CET-1CEST,M3.5.0,M10.5.0/3", QStringLiteral("2024-03-31T02:30"),
         QStringLiteral("2024-03-31T01:30:00.000Z")},
        // 02:30 happens twice on the last Sunday of October: the first one.
        {"CET-1CEST,M3.5.0,M10.5.0/3", QStringLiteral("2024-10-27T02:30"),
         QStringLiteral("2024-10-27T00:30:00.000Z")},
        {"CET-1CEST,M3.5.0,M10.5.0/3", QStringLiteral("2024-10-27T03:30"),
         QStringLiteral("2024-10-27T02:30:00.000Z")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text.toStdString());
        // The LocalZone is built with this row's rule before parsing and lasts until the end of
        // the loop body.
        const LocalZone zone(c.zone);
        const auto parsed = iso_date::parse(c.text);
        // This is an ASSERT rather than an EXPECT because the next line dereferences parsed.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(iso_date::format(*parsed), c.expected);
    }
}
