/*
 * Tests Instant, which keeps time to the microsecond, against QDateTime in both directions, and
 * checks how it drops sub-millisecond parts and how it works as a QHash key. Each table-driven
 * test labels its rows with SCOPED_TRACE, so a failure names the row that broke.
 */
#include "core/util/instant.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QHash>

#include <vector>

TEST(InstantTest, ConvertsToAndFromQDateTime)
{
    struct Case
    {
        Instant instant;
        QDateTime utc;
    };
    const std::vector<Case> cases = {
        {Instant{}, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)},
        {Instant::fromMillis(1714594500123), QDateTime(QDate(2024, 5, 1), QTime(20, 15, 0, 123), Qt::UTC)},
        {Instant::fromMillis(-1), QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)},
        {Instant::distantPast(), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utc.toString(Qt::ISODateWithMs).toStdString());
        const QDateTime dt = c.instant.toDateTime();
        EXPECT_EQ(dt, c.utc);
        EXPECT_EQ(dt.timeSpec(), Qt::UTC);
        // The conversion must work both ways: Instant{} maps to the epoch, fromMillis(-1) maps to
        // 23:59:59.999 on the day before, and distantPast maps to year 1.
        EXPECT_EQ(Instant::fromDateTime(c.utc), c.instant);
    }
}

TEST(InstantTest, ToDateTimeDropsMicrosecondsTowardThePast)
{
    struct Case
    {
        qint64 micros;
        qint64 expectedMillis;
    };
    // QDateTime holds only milliseconds, so the microseconds are floored rather than truncated.
    // For example, -1 µs becomes -1 ms (truncation would give 0), and -1001 µs becomes -2 ms.
    const std::vector<Case> cases = {{1999, 1}, {-1, -1}, {-1000, -1}, {-1001, -2}, {-999999, -1000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.micros);
        EXPECT_EQ(Instant::fromMicros(c.micros).toDateTime().toMSecsSinceEpoch(), c.expectedMillis);
    }
}

TEST(InstantTest, FromDateTimeHonoursTheZone)
{
    const QDateTime plusTwo(QDate(2024, 5, 1), QTime(20, 15), Qt::OffsetFromUTC, 2 * 3600);
    // 20:15 at +02:00 is 18:15 UTC, which is why two hours come off the May seconds.
    EXPECT_EQ(Instant::fromDateTime(plusTwo), Instant::fromSeconds(1714594500 - 2 * 3600));
}

TEST(InstantTest, WorksAsAHashKey)
{
    QHash<Instant, int> hash;
    hash.insert(Instant::fromMicros(1), 1);
    hash.insert(Instant::fromMillis(1), 2);
    hash.insert(Instant::fromMicros(1000), 3); // the same instant as fromMillis(1)
    // There are only two entries because fromMicros(1000) is equal to fromMillis(1), so it
    // replaces that entry's value.
    EXPECT_EQ(hash.size(), 2);
    EXPECT_EQ(hash.value(Instant::fromMicros(1)), 1);
    EXPECT_EQ(hash.value(Instant::fromMillis(1)), 3);
    // Equal instants built from different units must hash equally under the same seed.
    EXPECT_EQ(qHash(Instant::fromSeconds(5), 7), qHash(Instant::fromMillis(5000), 7));
}
