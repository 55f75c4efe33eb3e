#pragma once

#include "core/models/enums.h"
#include "core/models/media_category.h"
#include "core/models/media_item.h"
#include "core/util/instant.h"
#include "core/util/json_fwd.h"
#include "core/util/ordered_map.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The loaded catalogue of one playlist: categories and items per kind, item counts per category
// and the time of the last successful load. Maps keep their insertion order, which is also the
// order of the cache file. The item lists share their records, so copies are cheap.
class PlaylistContent
{
public:
    using CategoryMap = OrderedMap<QString, QList<MediaCategory>>;
    using ItemMap = OrderedMap<QString, QList<MediaItem>>;
    using CountMap = OrderedMap<QString, qint64>;

    static constexpr auto kAllCategories = "__todas__";

    PlaylistContent() = default;
    PlaylistContent(std::optional<CategoryMap> categoriesByKind,
                    std::optional<ItemMap> itemsByKind = std::nullopt,
                    std::optional<CountMap> categoryCounts = std::nullopt,
                    std::optional<Instant> updatedAt = std::nullopt);

    const CategoryMap &categoriesByKind() const { return m_categoriesByKind; }
    const ItemMap &itemsByKind() const { return m_itemsByKind; }
    const CountMap &categoryCounts() const { return m_categoryCounts; }
    Instant updatedAt() const { return m_updatedAt; }
    void setUpdatedAt(Instant t) { m_updatedAt = t; }

    // kind wire string + "|" + category id
    static QString countKey(MediaKind kind, const QString &categoryId);

    QList<MediaItem> items(MediaKind kind) const;
    QList<MediaCategory> categories(MediaKind kind) const;
    void setItems(MediaKind kind, QList<MediaItem> items);
    void setCategories(MediaKind kind, QList<MediaCategory> categories);
    qint64 count(MediaKind kind, const QString &categoryId) const;
    // Recounts the items of every kind per category, and all of them under "__todas__".
    void rebuildCounts();
    bool isEmpty() const;
    qsizetype totalItems() const;

    void toJson(json::Writer &w) const;
    static PlaylistContent fromJson(const json::Object &object);
    // The content of a stored JSON text, read as json::parseDocument() and fromJson() read it
    // (none unless it is a JSON object), but without the document of the whole text: its items
    // are read one at a time, on several threads. The bytes need to stay only for the call;
    // `readThrough`, when given, is told of each part read through and not looked at again
    // (called from those threads; a part told may still be read again should the text need to be
    // read as a document after all).
    static std::optional<PlaylistContent> fromText(QByteArrayView utf8,
                                                   const std::function<void(QByteArrayView)> &readThrough = {});

private:
    CategoryMap m_categoriesByKind;
    ItemMap m_itemsByKind;
    CountMap m_categoryCounts;
    Instant m_updatedAt = Instant::distantPast();
};
