#pragma once

#include <QtGlobal>

#include <compare>
#include <cstddef>

class QDateTime;

// A point in time: microseconds since 1970-01-01T00:00:00Z. Cheap to copy and compare.
struct Instant
{
    qint64 micros = 0;

    static constexpr Instant fromMicros(qint64 us) { return Instant{us}; }
    static constexpr Instant fromMillis(qint64 ms) { return Instant{ms * 1000}; }
    static constexpr Instant fromSeconds(qint64 s) { return Instant{s * 1000000}; }
    // 0001-01-01T00:00:00Z, the "never" of stored records.
    static constexpr Instant distantPast() { return Instant{-62135596800LL * 1000000}; }

    // Whole milliseconds, truncated toward zero.
    constexpr qint64 millis() const { return micros / 1000; }

    static Instant fromDateTime(const QDateTime &dt);
    QDateTime toDateTime() const; // UTC, millisecond precision

    friend constexpr auto operator<=>(Instant, Instant) = default;
    friend constexpr bool operator==(Instant, Instant) = default;
};

size_t qHash(Instant i, size_t seed = 0) noexcept;
