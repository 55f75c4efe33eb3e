/*
 * Writes a season as a JSON object with its id, number, name and episode list.
 */
#include "core/models/season.h"

#include "core/models/json_write.h"

void Season::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "id", id);
    json_write::put(w, "number", number);
    json_write::put(w, "name", name);
    json_write::put(w, "episodes", episodes);
    w.endObject();
}
