#include "core/models/season.h"

#include "core/models/json_write.h"

json::Object Season::toJson() const
{
    json::Object o;
    json_write::put(o, "id", id);
    json_write::put(o, "number", number);
    json_write::put(o, "name", name);
    json::Array list;
    list.reserve(size_t(episodes.size()));
    for (const Episode &e : episodes)
        list.emplace_back(e.toJson());
    o.emplace("episodes", std::move(list));
    return o;
}
