#pragma once

#include "core/util/value_equality.h"

#include <QString>

#include <tuple>

// Which channel's guide: a live channel of one playlist, by its Xtream stream id.
struct EpgKey : ValueEquality<EpgKey>
{
    QString playlistId;
    QString streamId;

    auto props() const { return std::tie(playlistId, streamId); }
};
