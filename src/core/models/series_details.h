#pragma once

#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// What a series' information adds to its catalogue entry.
struct SeriesDetails : ValueEquality<SeriesDetails>
{
    std::optional<QString> plot;
    std::optional<QString> cast;
    std::optional<QString> director;
    std::optional<QString> genre;
    std::optional<QString> year;
    std::optional<double> rating;
    std::optional<Uri> backdrop; // the first web address of the backdrop list
    std::optional<Uri> cover;

    auto props() const { return std::tie(plot, cast, director, genre, year, rating, backdrop, cover); }
};
