/*
 * Measures how far a guide programme has run at a given instant, and writes the programme as a
 * JSON object with its members in declared order.
 */
#include "core/models/epg_entry.h"

#include "core/models/json_write.h"

#include <algorithm>

double EpgEntry::progressAt(Instant t) const
{
    const qint64 length = (end.micros - start.micros) / 1000;
    // A span under one millisecond, or an end before the start, gives 0 rather than a division by
    // zero.
    if (length < 1)
        return 0.0;
    const qint64 elapsed = (t.micros - start.micros) / 1000;
    return std::clamp(double(elapsed) / double(length), 0.0, 1.0);
}

void EpgEntry::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "id", id);
    json_write::put(w, "title", title);
    json_write::put(w, "details", details);
    json_write::put(w, "start", start);
    json_write::put(w, "end", end);
    w.endObject();
}
