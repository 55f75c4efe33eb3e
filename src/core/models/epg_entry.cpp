#include "core/models/epg_entry.h"

#include "core/models/json_write.h"

#include <algorithm>

double EpgEntry::progressAt(Instant t) const
{
    const qint64 length = (end.micros - start.micros) / 1000;
    if (length < 1)
        return 0.0;
    const qint64 elapsed = (t.micros - start.micros) / 1000;
    return std::clamp(double(elapsed) / double(length), 0.0, 1.0);
}

json::Object EpgEntry::toJson() const
{
    json::Object o;
    json_write::put(o, "id", id);
    json_write::put(o, "title", title);
    json_write::put(o, "details", details);
    json_write::put(o, "start", start);
    json_write::put(o, "end", end);
    return o;
}
