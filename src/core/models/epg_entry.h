#pragma once

#include "core/util/instant.h"
#include "core/util/json_fwd.h"
#include "core/util/value_equality.h"

#include <QString>

#include <tuple>

// One programme of a channel's guide.
struct EpgEntry : ValueEquality<EpgEntry>
{
    QString id;
    QString title;
    QString details;
    Instant start;
    Instant end;

    auto props() const { return std::tie(id, title, details, start, end); }

    // On air at t: from the start (included) to the end (excluded).
    bool isNowAt(Instant t) const { return t >= start && t < end; }
    // How far the programme has run at t, from 0 to 1, in whole milliseconds.
    double progressAt(Instant t) const;

    void toJson(json::Writer &w) const;
};
