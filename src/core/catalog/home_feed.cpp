/*
 * Builds the home page rows from one playlist's content: premieres found by matching category
 * names against the current and previous year, the newest items, and suggestions weighted by the
 * genres of what was seen. Orderings come from the ItemListIndex of each kind's item list, which
 * caches them for large lists. The positions an index returns are turned back into items by at().
 * HomeFeed::build computes every row first and only then removes blocked items, so a row can end
 * up shorter than its limit.
 */
#include "core/catalog/home_feed.h"

#include "core/catalog/genre_text.h"
#include "core/catalog/item_list_index.h"
#include "core/catalog/newest_order.h"
#include "core/util/natural_sort.h"
#include "core/util/text.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace home_feed {

namespace {

// Copies the items at the given positions, in the positions' order; every position must be a valid
// index into items.
QList<MediaItem> at(const QList<MediaItem> &items, const auto &positions)
{
    QList<MediaItem> out;
    out.reserve(qsizetype(positions.size()));
    for (const auto position : positions)
        out.append(items[qsizetype(position)]);
    return out;
}

// The category names that mark premieres, most specific first.
QStringList premierePatterns(MediaKind kind, int year)
{
    const QString y = QString::number(year);
    switch (kind) {
    case MediaKind::series:
        return {u"nuevas series "_s + y, u"series nuevas "_s + y, u"estrenos "_s + y, u"series "_s + y};
    case MediaKind::movie:
        return {u"estrenos "_s + y, u"estrenos cine "_s + y};
    case MediaKind::live:
    case MediaKind::radio:
        break;
    }
    return {};
}

// The items of one category, each id once (the first one), in list order.
QList<MediaItem> itemsInCategory(const ItemListIndex &index, const QString &categoryId)
{
    // A category id that no item carries gives kNone, hence no members and no scan of the list.
    const uint32_t wanted = index.categorySlotOf(categoryId);
    if (wanted == ItemListIndex::kNone)
        return {};
    const std::span<const uint32_t> slots = index.categorySlots();
    const std::vector<bool> &twins = index.twins();
    QList<MediaItem> out;
    QSet<QString> twinIds;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] != wanted)
            continue;
        const MediaItem &item = index.items()[qsizetype(i)];
        // The set is only touched for ids that occur more than once: the first item with such an
        // id is kept, and later ones are skipped because the set's size does not grow.
        if (twins[i]) {
            const qsizetype before = twinIds.size();
            twinIds.insert(item.id());
            if (twinIds.size() == before)
                continue;
        }
        out.append(item);
    }
    return out;
}

// Keeps the best `limit` candidates by score, the earlier one first among equal scores.
class TopScores
{
public:
    explicit TopScores(size_t limit)
        : m_limit(limit)
    {}

    // Whether a candidate with this score would be kept.
    bool wants(qint64 score) const { return m_kept.size() < m_limit || score > m_kept.back().score; }

    void add(uint32_t position, qint64 score)
    {
        // upper_bound under a descending order places the new entry after every kept entry of
        // equal score, so earlier arrivals stay ahead; e.g. kept scores 5, 3, 3 and a new 3 lands
        // fourth.
        const auto it = std::upper_bound(m_kept.begin(), m_kept.end(), score,
                                         [](qint64 s, const Entry &e) { return s > e.score; });
        m_kept.insert(it, Entry{position, score});
        // At most one entry over the limit exists here, and it is the lowest, so dropping the back
        // restores the limit.
        if (m_kept.size() > m_limit)
            m_kept.pop_back();
    }

    std::vector<uint32_t> positions() const
    {
        std::vector<uint32_t> out;
        for (const Entry &e : m_kept)
            out.push_back(e.position);
        return out;
    }

private:
    struct Entry
    {
        uint32_t position;
        qint64 score;
    };
    size_t m_limit;
    std::vector<Entry> m_kept;
};

void dropBlocked(QList<MediaItem> &items, const visible_items::BlockTest &isBlocked)
{
    items.removeIf([&](const MediaItem &item) { return isBlocked(item); });
}

} // namespace

QList<MediaItem> newest(const QList<MediaItem> &items, qsizetype n)
{
    // A non-positive n or an empty list gives no row without building or looking up an index.
    if (n <= 0 || items.isEmpty())
        return {};
    return at(items, ItemListIndex::of(items)->newest(n));
}

Premieres premieres(const PlaylistContent &content, MediaKind kind, const Clock &clock)
{
    // The year is taken from the clock's instant converted to local time, so the same instant can
    // give different years in different time zones.
    const int year = clock.now().toDateTime().toLocalTime().date().year();
    const QList<MediaCategory> categories = content.categories(kind);
    QStringList folded;
    folded.reserve(categories.size());
    for (const MediaCategory &category : categories)
        folded.append(text::trimmed(natural_sort::foldText(category.name)));
    const QList<MediaItem> items = content.items(kind);
    std::shared_ptr<const ItemListIndex> index;

    // For each year the patterns are tried most specific first, and for each pattern an exact
    // folded name wins over the first name that merely contains it; e.g. for series in year Y,
    // "nuevas series Y" is tried before "series Y", and all of year Y's patterns before year
    // Y-1's.
    for (const int y : {year, year - 1}) {
        for (const QString &pattern : premierePatterns(kind, y)) {
            qsizetype found = folded.indexOf(pattern);
            if (found < 0) {
                const auto it = std::find_if(folded.cbegin(), folded.cend(),
                                             [&](const QString &name) { return name.contains(pattern); });
                found = it == folded.cend() ? -1 : it - folded.cbegin();
            }
            if (found < 0)
                continue;
            // The index is built only once some category matches, and is then reused for the
            // remaining patterns.
            if (!index)
                index = ItemListIndex::of(items);
            const QList<MediaItem> members = itemsInCategory(*index, categories[found].id);
            // A matching category without items falls through to the next pattern and, after the
            // current year's patterns, to the previous year's.
            if (members.isEmpty())
                continue;
            // The category's own list: its positions break ties, so it is ordered on its own.
            return Premieres{categories[found],
                             at(members, newest_order::positions(members, HomeFeed::kPremieres))};
        }
    }
    // When nothing matches, both the category and the items are empty.
    return {};
}

QList<MediaItem> suggestions(const QList<MediaItem> &items, const QSet<QString> &excluded,
                             const GenreWeights &weights)
{
    const auto index = ItemListIndex::of(items);
    // The order is rating descending, with absent or NaN ratings as 0, and list position breaking
    // ties; items without a logo never appear.
    const std::span<const uint32_t> byRating = index->ratedWithLogo(); // the candidates but the excluded
    const auto isExcluded = [&](uint32_t position) { return excluded.contains(items[position].id()); };
    const auto rating = [&](uint32_t position) { return items[position].rating().value_or(0.0); };
    const size_t limit = size_t(HomeFeed::kSuggestions);
    std::vector<uint32_t> kept;

    // Without weights, the walk stops at the first rating not above 0; since the order is
    // descending, no later candidate can rate higher.
    if (weights.isEmpty()) {
        for (const uint32_t position : byRating) {
            if (kept.size() == limit || !(rating(position) > 0))
                break; // the rest is rated no better
            if (!isExcluded(position))
                kept.push_back(position);
        }
        return at(items, kept);
    }

    // The score of every distinct genre text, from the weights of its words.
    std::vector<qint64> wordWeight(index->wordCount(), 0);
    for (auto it = weights.cbegin(); it != weights.cend(); ++it) {
        const uint32_t word = index->wordOf(it.key());
        if (word != ItemListIndex::kNone)
            wordWeight[word] = it.value();
    }
    // Scores are summed per distinct genre text, so items sharing a text share its score, and a
    // word repeated in one text counts each time; e.g. weights drama 3 and comedia 2 give "Drama,
    // Comedia" a score of 5.
    std::vector<qint64> textScore(index->genreSlotCount(), 0);
    for (uint32_t slot = 0; slot < textScore.size(); ++slot) {
        for (const uint32_t word : index->genreWords(slot))
            textScore[slot] += wordWeight[word];
    }

    // Walking the candidates best rated first makes rating the second key of the score order.
    const std::span<const uint32_t> genreOf = index->genreSlots();
    TopScores top(limit);
    for (const uint32_t position : byRating) {
        const uint32_t slot = genreOf[position];
        const qint64 score = slot == ItemListIndex::kNone ? 0 : textScore[slot];
        // Items scoring 0 (no genre, or no weighted word) are left for the fill-up, and wants() is
        // checked before the costlier exclusion lookup.
        if (score > 0 && top.wants(score) && !isExcluded(position))
            top.add(position, score);
    }
    kept = top.positions();
    // The fill-up takes the best rated candidates not yet kept and not excluded, including those
    // rated 0, unlike the branch without weights; the linear find stays short because kept never
    // exceeds the limit.
    for (const uint32_t position : byRating) {
        if (kept.size() >= limit)
            break;
        if (std::find(kept.begin(), kept.end(), position) == kept.end() && !isExcluded(position))
            kept.push_back(position);
    }
    return at(items, kept);
}

GenreWeights genreWeights(const QList<MediaItem> &items)
{
    GenreWeights weights;
    for (const MediaItem &item : items) {
        // Every occurrence counts, so a genre text that repeats a word adds it twice.
        for (const QString &word : genre_text::splitGenres(item.genre()))
            ++weights[word];
    }
    return weights;
}

} // namespace home_feed

// Premieres are ordered within their category's own members, while newest and suggestions use the
// whole list of the kind; series suggestions are weighted by the seen series and movie suggestions
// by the seen movies.
HomeFeed HomeFeed::build(const PlaylistContent &content, const QSet<QString> &excluded,
                         const visible_items::BlockTest &isBlocked, const QList<MediaItem> &seenMovies,
                         const QList<MediaItem> &seenSeries, const Clock &clock)
{
    HomeFeed feed;
    auto movies = home_feed::premieres(content, MediaKind::movie, clock);
    feed.premiereMovies = std::move(movies.items);
    feed.premiereMovieCategory = std::move(movies.category);
    auto series = home_feed::premieres(content, MediaKind::series, clock);
    feed.premiereSeries = std::move(series.items);
    feed.premiereSeriesCategory = std::move(series.category);

    const QList<MediaItem> seriesItems = content.items(MediaKind::series);
    const QList<MediaItem> movieItems = content.items(MediaKind::movie);
    feed.newestSeries = home_feed::newest(seriesItems, kNewest);
    feed.newestMovies = home_feed::newest(movieItems, kNewest);
    feed.suggestedSeries = home_feed::suggestions(seriesItems, excluded, home_feed::genreWeights(seenSeries));
    feed.suggestedMovies = home_feed::suggestions(movieItems, excluded, home_feed::genreWeights(seenMovies));

    // Blocked items are removed after each row is cut to its length, so they are not replaced by
    // later items.
    if (isBlocked) {
        for (QList<MediaItem> *row : {&feed.newestSeries, &feed.newestMovies, &feed.premiereMovies,
                                      &feed.premiereSeries, &feed.suggestedSeries, &feed.suggestedMovies})
            home_feed::dropBlocked(*row, isBlocked);
    }
    return feed;
}
