/*
 * Finds the items whose folded name contains every space-separated word of a folded query, ranks
 * them and keeps the best few. foldQuery prepares the query once. find takes precomputed folded
 * names where it has them and tests each position through run_filter::forEachPassing. It then
 * drops hidden and repeated ids, stable-sorts by rank and then by name length, and cuts the list
 * to the count asked for while reporting the full total.
 */
#include "core/catalog/title_search.h"

#include "core/catalog/run_filter.h"
#include "core/util/natural_sort.h"
#include "core/util/text.h"

#include <algorithm>

namespace title_search {

QString foldQuery(const QString &query)
{
    return natural_sort::foldText(text::trimmedView(query));
}

Found find(const QList<MediaItem> &items, const QStringList *foldedNames, const QString &foldedQuery,
           const QSet<QString> *hidden, qsizetype most)
{
    // A query of zero or one unit, such as "a", returns an empty Found with total 0.
    if (foldedQuery.size() < 2)
        return {};
    const QStringList tokens = foldedQuery.split(u' ', Qt::SkipEmptyParts);
    // The leading space makes rank 1 mean that some word inside the name begins with the whole
    // query: the name "the big sea" holds " big" for the query "big".
    const QString wordStart = u' ' + foldedQuery;
    const qsizetype known = foldedNames ? foldedNames->size() : 0;

    // The names that hold every word are a pure test over the folded names; they are then taken in
    // list order: the first of repeated ids, the hidden left out.
    const auto rankOf = [&](qsizetype i) -> std::optional<Rank> {
        const QString own = i < known ? QString() : natural_sort::foldText(items[i].name());
        const QString &name = i < known ? foldedNames->at(i) : own;
        const bool all = std::all_of(tokens.begin(), tokens.end(),
                                     [&](const QString &token) { return name.contains(token); });
        if (!all)
            return std::nullopt;
        return name.startsWith(foldedQuery) ? 0 : name.contains(wordStart) ? 1 : 2;
    };
    QList<std::pair<MediaItem, Rank>> hits;
    QSet<QString> seen;
    run_filter::forEachPassing(items.size(), rankOf, [&](qsizetype i, Rank rank) {
        const MediaItem &item = items[i];
        if ((hidden && hidden->contains(item.id())) || seen.contains(item.id()))
            return;
        seen.insert(item.id());
        hits.append({item, rank});
    });
    std::stable_sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second < b.second;
        return a.first.name().size() < b.first.name().size();
    });
    Found found;
    found.total = hits.size();
    // The clamp turns a negative count into 0 and caps a large one at the hit count: asking for 10
    // with 4 hits keeps 4, and total stays 4 either way.
    const qsizetype kept = std::clamp<qsizetype>(most, 0, hits.size());
    hits.erase(hits.begin() + kept, hits.end());
    found.hits = std::move(hits);
    return found;
}

} // namespace title_search
