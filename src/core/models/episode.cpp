/*
 * Copies an episode with chosen fields replaced, and writes an episode as JSON, leaving out the
 * optional members that are absent.
 */
#include "core/models/episode.h"

#include "core/models/json_write.h"

Episode Episode::copyWith(std::optional<double> newDuration, std::optional<QString> newPlot) const
{
    Episode e = *this;
    // An empty argument keeps the copied value, so this method can never clear the duration or the
    // plot to absent.
    if (newDuration)
        e.durationSeconds = newDuration;
    // The plot is moved in, so the caller's optional is left in a moved-from state.
    if (newPlot)
        e.plot = std::move(newPlot);
    return e;
}

void Episode::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "id", id);
    json_write::put(w, "episodeID", episodeID);
    json_write::put(w, "title", title);
    // Written only when set: a record without it has a title of its own.
    if (genericTitle)
        json_write::put(w, "genericTitle", true);
    json_write::put(w, "seasonNumber", seasonNumber);
    json_write::put(w, "episodeNumber", episodeNumber);
    json_write::put(w, "containerExtension", containerExtension);
    json_write::putIf(w, "plot", plot);
    json_write::putIf(w, "durationSeconds", durationSeconds);
    json_write::putIf(w, "still", still);
    w.endObject();
}
