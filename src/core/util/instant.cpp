#include "core/util/instant.h"

#include <QDateTime>
#include <QHashFunctions>

Instant Instant::fromDateTime(const QDateTime &dt)
{
    return Instant::fromMillis(dt.toMSecsSinceEpoch());
}

QDateTime Instant::toDateTime() const
{
    // Rounded down rather than toward zero, so that the calendar fields of an instant before 1970
    // agree with the ones iso_date::format writes.
    qint64 ms = micros / 1000;
    if (micros % 1000 < 0)
        --ms;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

size_t qHash(Instant i, size_t seed) noexcept
{
    return qHash(i.micros, seed);
}
