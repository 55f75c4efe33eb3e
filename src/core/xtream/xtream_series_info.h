#pragma once

#include "core/models/season.h"
#include "core/models/series_details.h"

#include <QList>

#include <optional>

// What a series' information holds: its descriptive fields (none when the panel gave no "info"
// object) and its seasons in ascending order.
struct XtreamSeriesInfo
{
    std::optional<SeriesDetails> details;
    QList<Season> seasons;
};
