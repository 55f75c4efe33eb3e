/*
 * Puts a list's items newest first for the newest rows. Each item gets a key of added time, stream
 * id number and list position, and only the asked-for prefix is put in order by `partial_sort`.
 */
#include "core/catalog/newest_order.h"

#include "core/util/json_helpers.h"

#include <algorithm>
#include <cmath>

namespace newest_order {

namespace {

struct Keyed
{
    double added;
    qint64 tie;
    uint32_t position;
};

Keyed keyOf(const MediaItem &item, qsizetype position)
{
    const auto &added = item.addedAt();
    // A time that is not a number is no time.
    const double time = added && !std::isnan(*added) ? *added : -1.0;
    const auto number = json_helpers::parseIntegerText(item.streamID(), false);
    // A stream id "1500" gives a tie key of 1500, while "abc" at position 7 gives 7.
    return Keyed{time, number ? *number : qint64(position), uint32_t(position)};
}

// A total order (the position decides last), so a partial sort gives the stable result.
bool first(const Keyed &a, const Keyed &b)
{
    if (a.added != b.added)
        return a.added > b.added;
    if (a.tie != b.tie)
        return a.tie > b.tie;
    return a.position < b.position;
}

} // namespace

std::vector<uint32_t> positions(const QList<MediaItem> &items, qsizetype count)
{
    const qsizetype n = items.size();
    count = std::clamp<qsizetype>(count, 0, n);
    if (count == 0)
        return {};
    std::vector<Keyed> keyed;
    // Every item is keyed, even for a small count, since any item may be among the newest.
    keyed.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        keyed.push_back(keyOf(items[i], i));
    if (count == n)
        std::sort(keyed.begin(), keyed.end(), first);
    else
        std::partial_sort(keyed.begin(), keyed.begin() + count, keyed.end(), first);
    std::vector<uint32_t> order;
    order.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        order.push_back(keyed[size_t(i)].position);
    return order;
}

} // namespace newest_order
