#pragma once

#include "core/models/enums.h"
#include "core/util/json_fwd.h"
#include "core/util/value_equality.h"

#include <QString>

#include <tuple>

// A category of one media kind within a playlist.
struct MediaCategory : ValueEquality<MediaCategory>
{
    QString id;
    QString name;
    MediaKind kind = MediaKind::live;

    auto props() const { return std::tie(id, name, kind); }

    void toJson(json::Writer &w) const;
    static MediaCategory fromJson(const json::Object &object);
};
