#pragma once

#include "core/models/media_item.h"
#include "core/util/value_equality.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <tuple>

// What a section shows: at most kMaxItems items in list order, and how many matched in all.
struct VisibleResult : ValueEquality<VisibleResult>
{
    static constexpr qsizetype kMaxItems = 900;

    QList<MediaItem> items;
    qsizetype total = 0;

    auto props() const { return std::tie(items, total); }
};

namespace visible_items {

// The category id that stands for every category.
inline constexpr QStringView kAllCategories = u"__todas__";

// The parental test: true for an item that must not be shown. Empty while the lock is open.
using BlockTest = std::function<bool(const MediaItem &)>;
// The genre names the film database remembers for an item id, or none. May be empty.
using GenreLookup = std::function<std::optional<QStringList>(const QString &itemId)>;

// The items of a section, in list order, after these tests, each id counted once:
// - the category, unless it is kAllCategories;
// - the genre, when one is given (matchesGenre, with the genre lookup's answer for the item);
// - the block test, when one is given;
// - the search text, folded and trimmed, when not empty: it must occur in the folded name,
//   taken from `foldedTitles` (natural_sort::foldText of each name, aligned by position with
//   the items) where it has an entry for the position.
// `genreCategoryIds` are the ids of the categories whose folded, trimmed name contains the
// folded genre. Items beyond VisibleResult::kMaxItems are counted in `total` only.
VisibleResult filterVisible(const QList<MediaItem> &items, const QString &categoryId,
                            const std::optional<QStringList> &foldedTitles,
                            const std::optional<QString> &genre, const QSet<QString> &genreCategoryIds,
                            const BlockTest &isBlocked, const GenreLookup &genresOf,
                            const QString &searchText);

// True when the item's category is one of the genre categories, or its own genre or one of the
// film database's genres for it (folded) contains the folded genre (genre_text::foldGenre).
bool matchesGenre(const MediaItem &item, const QSet<QString> &genreCategoryIds, const QString &foldedGenre,
                  const std::optional<QStringList> &databaseGenres);

} // namespace visible_items
