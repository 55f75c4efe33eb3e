#include "core/catalog/visible_items.h"

#include "core/catalog/genre_text.h"
#include "core/catalog/item_list_index.h"
#include "core/catalog/run_filter.h"
#include "core/util/natural_sort.h"
#include "core/util/text.h"

#include <algorithm>
#include <vector>

namespace visible_items {

namespace {

// Whether the needle (not empty) occurs in the text, code unit for code unit. The search runs
// over every title of a section on each key press: a candidate place must match the needle's
// first and last units before the rest is compared.
bool contains(QStringView text, QStringView needle)
{
    const qsizetype n = needle.size();
    if (n > text.size())
        return false;
    const char16_t *const pattern = needle.utf16();
    const char16_t first = pattern[0];
    const char16_t last = pattern[n - 1];
    const char16_t *at = text.utf16();
    const char16_t *const end = at + (text.size() - n + 1);
    for (; at != end; ++at) {
        if (*at != first || at[n - 1] != last)
            continue;
        qsizetype k = 1;
        while (k < n - 1 && at[k] == pattern[k])
            ++k;
        if (k >= n - 1)
            return true;
    }
    return false;
}

bool anyContains(const QStringList &names, const QString &foldedGenre)
{
    for (const QString &name : names) {
        if (genre_text::foldGenre(name).contains(foldedGenre))
            return true;
    }
    return false;
}

// matchesGenre over one list, with the category and genre-text tests answered once per distinct
// category and genre text instead of once per item.
class GenreTest
{
public:
    GenreTest(const ItemListIndex &index, const QSet<QString> &genreCategoryIds, QString foldedGenre)
        : m_index(index)
        , m_categories(index.categorySlots())
        , m_genres(index.genreSlots())
        , m_key(std::move(foldedGenre))
        , m_inGenreCategory(index.categorySlotCount(), false)
        , m_textMatches(index.genreSlotCount(), Unknown)
    {
        for (const QString &id : genreCategoryIds) {
            const uint32_t slot = index.categorySlotOf(id);
            if (slot != ItemListIndex::kNone)
                m_inGenreCategory[slot] = true;
        }
    }

    bool matches(qsizetype i, const GenreLookup &genresOf)
    {
        const uint32_t category = m_categories[size_t(i)];
        if (category != ItemListIndex::kNone && m_inGenreCategory[category])
            return true;
        const uint32_t text = m_genres[size_t(i)];
        if (text != ItemListIndex::kNone) {
            if (m_textMatches[text] == Unknown)
                m_textMatches[text] = m_index.foldedGenreText(text).contains(m_key) ? Yes : No;
            if (m_textMatches[text] == Yes)
                return true;
        }
        if (!genresOf)
            return false;
        const auto names = genresOf(m_index.items()[i].id());
        return names && anyContains(*names, m_key);
    }

private:
    enum Answer : char { Unknown, Yes, No };
    const ItemListIndex &m_index;
    const std::span<const uint32_t> m_categories;
    const std::span<const uint32_t> m_genres;
    const QString m_key;
    std::vector<bool> m_inGenreCategory;
    std::vector<Answer> m_textMatches;
};

} // namespace

bool matchesGenre(const MediaItem &item, const QSet<QString> &genreCategoryIds, const QString &foldedGenre,
                  const std::optional<QStringList> &databaseGenres)
{
    const auto &category = item.categoryID();
    if (category && genreCategoryIds.contains(*category))
        return true;
    const auto &genre = item.genre();
    if (genre && genre_text::foldGenre(*genre).contains(foldedGenre))
        return true;
    return databaseGenres && anyContains(*databaseGenres, foldedGenre);
}

VisibleResult filterVisible(const QList<MediaItem> &items, const QString &categoryId,
                            const std::optional<QStringList> &foldedTitles,
                            const std::optional<QString> &genre, const QSet<QString> &genreCategoryIds,
                            const BlockTest &isBlocked, const GenreLookup &genresOf,
                            const QString &searchText)
{
    const QString needle = natural_sort::foldText(text::trimmedView(searchText));
    const auto index = ItemListIndex::of(items);

    uint32_t wantedCategory = ItemListIndex::kNone;
    std::span<const uint32_t> categories;
    if (categoryId != kAllCategories) {
        categories = index->categorySlots();
        wantedCategory = index->categorySlotOf(categoryId);
        if (wantedCategory == ItemListIndex::kNone)
            return {}; // no item is in that category
    }
    std::optional<GenreTest> genreTest;
    if (genre)
        genreTest.emplace(*index, genreCategoryIds, genre_text::foldGenre(*genre));
    const qsizetype foldedCount = foldedTitles ? foldedTitles->size() : 0;
    const std::vector<bool> &twins = index->twins();

    // The category and the search text are pure tests of the list and its index, so on a long
    // list they run first, in runs on several threads; the positions that pass are then taken in
    // order. The genre and block tests, which ask the caller, stay on this thread. Both steps stay
    // inline: a call for each of 200,000 items would cost more than the plain listing itself.
    const auto passesPureTests = [&](qsizetype i) __attribute__((always_inline))
    {
        if (wantedCategory != ItemListIndex::kNone && categories[size_t(i)] != wantedCategory)
            return false;
        if (needle.isEmpty())
            return true;
        return i < foldedCount ? contains((*foldedTitles)[i], needle)
                               : contains(natural_sort::foldText(items[i].name()), needle);
    };

    VisibleResult result;
    QSet<QString> passedTwins; // only ids that occur more than once can repeat
    const auto take = [&](qsizetype i) __attribute__((always_inline))
    {
        const MediaItem &item = items[i];
        if (genreTest && !genreTest->matches(i, genresOf))
            return;
        if (isBlocked && isBlocked(item))
            return;
        if (twins[size_t(i)]) {
            const qsizetype before = passedTwins.size();
            passedTwins.insert(item.id());
            if (passedTwins.size() == before)
                return;
        }
        ++result.total;
        if (result.items.size() < VisibleResult::kMaxItems)
            result.items.append(item);
    };
    if (!needle.isEmpty() || wantedCategory != ItemListIndex::kNone) {
        run_filter::forEachPassing(items.size(), passesPureTests, take);
    } else {
        for (qsizetype i = 0; i < items.size(); ++i)
            take(i);
    }
    return result;
}

} // namespace visible_items
