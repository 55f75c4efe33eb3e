#pragma once

#include "core/models/media_item.h"

#include <QList>

#include <cstdint>
#include <vector>

// The order of the newest rows: by added time, then by the stream id read as a decimal number
// (the position in the list when it is not one), larger first; equal keys keep list order.
namespace newest_order {

// The positions of the first `count` items in that order (all of them when count covers the list).
std::vector<uint32_t> positions(const QList<MediaItem> &items, qsizetype count);

} // namespace newest_order
