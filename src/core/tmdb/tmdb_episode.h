#pragma once

#include "core/util/json_fwd.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// One episode of a season as the film database describes it.
struct TmdbEpisode : ValueEquality<TmdbEpisode>
{
    qint64 number = 0; // within its season
    std::optional<QString> name;
    std::optional<QString> overview;
    std::optional<Uri> still;
    std::optional<qint64> runtime; // minutes

    auto props() const { return std::tie(number, name, overview, still, runtime); }

    void toJson(json::Writer &w) const;
    static TmdbEpisode fromJson(const json::Object &object);
};
