#include "core/models/playlist_content.h"

#include "core/models/json_write.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/parallel.h"

#include <algorithm>
#include <vector>

using namespace json_helpers;

PlaylistContent::PlaylistContent(std::optional<CategoryMap> categoriesByKind,
                                 std::optional<ItemMap> itemsByKind, std::optional<CountMap> categoryCounts,
                                 std::optional<Instant> updatedAt)
    : m_categoriesByKind(categoriesByKind.value_or(CategoryMap()))
    , m_itemsByKind(itemsByKind.value_or(ItemMap()))
    , m_categoryCounts(categoryCounts.value_or(CountMap()))
    , m_updatedAt(updatedAt.value_or(Instant::distantPast()))
{}

QString PlaylistContent::countKey(MediaKind kind, const QString &categoryId)
{
    return wireString(kind) + u'|' + categoryId;
}

QList<MediaItem> PlaylistContent::items(MediaKind kind) const
{
    return m_itemsByKind.value(wireString(kind));
}

QList<MediaCategory> PlaylistContent::categories(MediaKind kind) const
{
    return m_categoriesByKind.value(wireString(kind));
}

void PlaylistContent::setItems(MediaKind kind, QList<MediaItem> items)
{
    m_itemsByKind.insert(wireString(kind), std::move(items));
}

void PlaylistContent::setCategories(MediaKind kind, QList<MediaCategory> categories)
{
    m_categoriesByKind.insert(wireString(kind), std::move(categories));
}

qint64 PlaylistContent::count(MediaKind kind, const QString &categoryId) const
{
    return m_categoryCounts.value(countKey(kind, categoryId), 0);
}

void PlaylistContent::rebuildCounts()
{
    CountMap counts;
    for (MediaKind kind : enumValues<MediaKind>()) {
        const QList<MediaItem> *list = m_itemsByKind.pointer(wireString(kind));
        const QString prefix = wireString(kind) + u'|';
        if (list) {
            // Accumulate in a hash, but create the keys in first-seen order.
            QHash<QString, qint64> perCategory;
            QList<QString> order;
            for (const MediaItem &item : *list) {
                if (!item.categoryID())
                    continue;
                auto it = perCategory.find(*item.categoryID());
                if (it == perCategory.end()) {
                    perCategory.insert(*item.categoryID(), 1);
                    order.append(*item.categoryID());
                } else {
                    ++*it;
                }
            }
            for (const QString &id : order)
                counts.insert(prefix + id, perCategory.value(id));
        }
        counts.insert(prefix + QLatin1StringView(kAllCategories), list ? list->size() : 0);
    }
    m_categoryCounts = std::move(counts);
}

bool PlaylistContent::isEmpty() const
{
    for (const auto &entry : m_itemsByKind) {
        if (!entry.second.isEmpty())
            return false;
    }
    return true;
}

qsizetype PlaylistContent::totalItems() const
{
    qsizetype total = 0;
    for (const auto &entry : m_itemsByKind)
        total += entry.second.size();
    return total;
}

void PlaylistContent::toJson(json::Writer &w) const
{
    w.beginObject();
    w.key("categoriesByKind");
    w.beginObject();
    for (const auto &[kind, list] : m_categoriesByKind) {
        w.key(kind.toStdString());
        json_write::write(w, list);
    }
    w.endObject();
    w.key("itemsByKind");
    w.beginObject();
    for (const auto &[kind, list] : m_itemsByKind) {
        w.key(kind.toStdString());
        json_write::write(w, list);
    }
    w.endObject();
    w.key("categoryCounts");
    w.beginObject();
    for (const auto &[key, count] : m_categoryCounts) {
        w.key(key.toStdString());
        w.value(count);
    }
    w.endObject();
    json_write::put(w, "updatedAt", m_updatedAt);
    w.endObject();
}

namespace {

// Entries of an object member whose value is an object, as (key, value) pairs.
template <typename F>
void forEachMember(const json::Object &o, std::string_view key, F &&f)
{
    const json::Value *v = o.if_contains(key);
    if (!v || !v->is_object())
        return;
    for (const auto &m : v->get_object())
        f(json::toQString(std::string_view(m.key().data(), m.key().size())), m.value());
}

// The items of a list, as readObjects() reads them. Making the items is most of the time a large
// catalogue takes to read, so a long list is shared out among threads in runs of elements (the
// document is only read, which is safe from several threads at once).
QList<MediaItem> readItems(const json::Value *v)
{
    constexpr size_t kRun = 4096;
    if (!v || !v->is_array() || v->get_array().size() <= kRun)
        return readObjects(v, &MediaItem::fromJson);
    const json::Array &array = v->get_array();
    std::vector<QList<MediaItem>> runs((array.size() + kRun - 1) / kRun);
    parallel::forEach(qsizetype(runs.size()), [&](qsizetype k) {
        const size_t begin = size_t(k) * kRun;
        const size_t end = std::min(array.size(), begin + kRun);
        QList<MediaItem> &run = runs[size_t(k)];
        run.reserve(qsizetype(end - begin));
        for (size_t i = begin; i < end; ++i) {
            if (array[i].is_object())
                run.append(MediaItem::fromJson(array[i].get_object()));
        }
    });
    QList<MediaItem> out;
    out.reserve(qsizetype(array.size()));
    for (QList<MediaItem> &run : runs)
        out.append(std::move(run));
    return out;
}

} // namespace

PlaylistContent PlaylistContent::fromJson(const json::Object &o)
{
    PlaylistContent c;
    forEachMember(o, "categoriesByKind", [&](const QString &kind, const json::Value &v) {
        c.m_categoriesByKind.insert(kind, readObjects(&v, &MediaCategory::fromJson));
    });
    forEachMember(o, "itemsByKind", [&](const QString &kind, const json::Value &v) {
        c.m_itemsByKind.insert(kind, readItems(&v));
    });
    forEachMember(o, "categoryCounts", [&](const QString &key, const json::Value &v) {
        if (auto n = looseInt(&v))
            c.m_categoryCounts.insert(key, *n);
    });
    c.m_updatedAt = looseIsoDate(o.if_contains("updatedAt")).value_or(Instant::distantPast());
    return c;
}
