#include "core/models/episode.h"

#include "core/models/json_write.h"

Episode Episode::copyWith(std::optional<double> newDuration, std::optional<QString> newPlot) const
{
    Episode e = *this;
    if (newDuration)
        e.durationSeconds = newDuration;
    if (newPlot)
        e.plot = std::move(newPlot);
    return e;
}

json::Object Episode::toJson() const
{
    json::Object o;
    json_write::put(o, "id", id);
    json_write::put(o, "episodeID", episodeID);
    json_write::put(o, "title", title);
    json_write::put(o, "seasonNumber", seasonNumber);
    json_write::put(o, "episodeNumber", episodeNumber);
    json_write::put(o, "containerExtension", containerExtension);
    json_write::putIf(o, "plot", plot);
    json_write::putIf(o, "durationSeconds", durationSeconds);
    json_write::putIf(o, "still", still);
    return o;
}
