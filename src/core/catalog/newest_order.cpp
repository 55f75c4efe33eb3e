#include "core/catalog/newest_order.h"

#include "core/util/json_helpers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace newest_order {

namespace {

struct Key
{
    double added;
    qint64 tie;
};

Key keyOf(const MediaItem &item, qsizetype position)
{
    const auto &added = item.addedAt();
    // A time that is not a number is no time.
    const double time = added && !std::isnan(*added) ? *added : -1.0;
    const auto number = json_helpers::parseIntegerText(item.streamID(), false);
    return Key{time, number ? *number : qint64(position)};
}

} // namespace

std::vector<uint32_t> positions(const QList<MediaItem> &items, qsizetype count)
{
    const qsizetype n = items.size();
    count = std::clamp<qsizetype>(count, 0, n);
    if (count == 0)
        return {};
    std::vector<Key> keys;
    keys.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        keys.push_back(keyOf(items[i], i));
    std::vector<uint32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0u);
    // A total order (the position decides last), so a partial sort gives the stable result.
    const auto first = [&](uint32_t a, uint32_t b) {
        const Key &ka = keys[a];
        const Key &kb = keys[b];
        if (ka.added != kb.added)
            return ka.added > kb.added;
        if (ka.tie != kb.tie)
            return ka.tie > kb.tie;
        return a < b;
    };
    if (count == n) {
        std::sort(order.begin(), order.end(), first);
    } else {
        std::partial_sort(order.begin(), order.begin() + count, order.end(), first);
        order.resize(size_t(count));
    }
    return order;
}

} // namespace newest_order
