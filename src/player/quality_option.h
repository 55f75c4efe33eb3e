#pragma once

#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// A selectable video quality.
struct QualityOption : ValueEquality<QualityOption>
{
    QString id;                    // the engine's video track id
    qint64 height = 0;             // pixels, at least 1
    std::optional<qint64> bitrate; // bits per second as the stream declares it

    auto props() const { return std::tie(id, height, bitrate); }

    // "720p", or with a positive bit rate "1080p · 4,5 Mb/s".
    QString label() const;
};
