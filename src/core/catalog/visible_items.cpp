#include "core/catalog/visible_items.h"

#include "core/catalog/genre_text.h"
#include "core/catalog/item_list_index.h"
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

    VisibleResult result;
    QSet<QString> passedTwins; // only ids that occur more than once can repeat
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (wantedCategory != ItemListIndex::kNone && categories[size_t(i)] != wantedCategory)
            continue;
        // The tests are pure, so the cheap search runs before the genre and block tests; what
        // passes is the same.
        const MediaItem &item = items[i];
        if (!needle.isEmpty()) {
            const bool found = i < foldedCount ? contains((*foldedTitles)[i], needle)
                                               : contains(natural_sort::foldText(item.name()), needle);
            if (!found)
                continue;
        }
        if (genreTest && !genreTest->matches(i, genresOf))
            continue;
        if (isBlocked && isBlocked(item))
            continue;
        if (twins[size_t(i)]) {
            const qsizetype before = passedTwins.size();
            passedTwins.insert(item.id());
            if (passedTwins.size() == before)
                continue;
        }
        ++result.total;
        if (result.items.size() < VisibleResult::kMaxItems)
            result.items.append(item);
    }
    return result;
}

} // namespace visible_items
