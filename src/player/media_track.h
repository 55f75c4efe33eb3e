#pragma once

#include "core/util/value_equality.h"

#include <QString>

#include <tuple>

// An audio or subtitle track offered to the user.
struct MediaTrack : ValueEquality<MediaTrack>
{
    QString id;    // the engine's own track id, used to select it
    QString title; // never empty

    auto props() const { return std::tie(id, title); }
};
