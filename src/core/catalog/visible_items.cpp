#include "core/catalog/visible_items.h"

#include "core/catalog/item_list_index.h"
#include "core/util/natural_sort.h"
#include "core/util/text.h"

#include <vector>

namespace library_view {

namespace {

bool anyContains(const QStringList &names, const QString &foldedGenre)
{
    for (const QString &name : names) {
        if (foldGenre(name).contains(foldedGenre))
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
                m_textMatches[text] = foldGenre(m_index.genreText(text)).contains(m_key) ? Yes : No;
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

QString foldGenre(QStringView text)
{
    return text::trimmed(natural_sort::foldText(text));
}

bool matchesGenre(const MediaItem &item, const QSet<QString> &genreCategoryIds, const QString &foldedGenre,
                  const std::optional<QStringList> &databaseGenres)
{
    const auto &category = item.categoryID();
    if (category && genreCategoryIds.contains(*category))
        return true;
    const auto &genre = item.genre();
    if (genre && foldGenre(*genre).contains(foldedGenre))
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
        genreTest.emplace(*index, genreCategoryIds, foldGenre(*genre));
    const qsizetype foldedCount = foldedTitles ? foldedTitles->size() : 0;
    const std::vector<bool> &twins = index->twins();

    VisibleResult result;
    QSet<QString> passedTwins; // only ids that occur more than once can repeat
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (wantedCategory != ItemListIndex::kNone && categories[size_t(i)] != wantedCategory)
            continue;
        if (genreTest && !genreTest->matches(i, genresOf))
            continue;
        const MediaItem &item = items[i];
        if (isBlocked && isBlocked(item))
            continue;
        if (!needle.isEmpty()) {
            const bool found = i < foldedCount ? (*foldedTitles)[i].contains(needle)
                                               : natural_sort::foldText(item.name()).contains(needle);
            if (!found)
                continue;
        }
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

} // namespace library_view
