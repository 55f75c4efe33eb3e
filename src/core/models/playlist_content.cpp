#include "core/models/playlist_content.h"

#include "core/models/json_write.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/json_stream.h"
#include "core/util/parallel.h"

#include <boost/json/monotonic_resource.hpp>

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
constexpr size_t kRun = 4096;

QList<MediaItem> readItems(const json::Value *v)
{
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

namespace {

// The items of a list in a text held whole, as readItems() reads the list's value: each element
// read alone, in runs shared out among threads.
QList<MediaItem> readItems(const json_stream::WholeText &text, json_stream::WholeText::Span list)
{
    using Span = json_stream::WholeText::Span;
    if (text.leadOf(list) != '[')
        return {};
    std::vector<Span> objects;
    text.forEachElement(list, [&](Span element) {
        if (text.leadOf(element) == '{')
            objects.push_back(element);
    });
    std::vector<QList<MediaItem>> runs((objects.size() + kRun - 1) / kRun);
    parallel::forEach(qsizetype(runs.size()), [&](qsizetype k) {
        const size_t begin = size_t(k) * kRun;
        const size_t end = std::min(objects.size(), begin + kRun);
        QList<MediaItem> &run = runs[size_t(k)];
        run.reserve(qsizetype(end - begin));
        json_stream::WholeText::Reader reader(text);
        for (size_t i = begin; i < end; ++i)
            reader.read(objects[i],
                        [&run](const json::Value &v) { run.append(MediaItem::fromJson(v.get_object())); });
    });
    QList<MediaItem> out;
    out.reserve(qsizetype(objects.size()));
    for (QList<MediaItem> &run : runs)
        out.append(std::move(run));
    return out;
}

// The JSON white space at both ends of a text, as a document may have it.
std::string_view withoutJsonSpace(std::string_view s)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<PlaylistContent> fromDocument(QByteArrayView utf8)
{
    boost::json::monotonic_resource arena;
    const std::optional<json::Value> value = json::parseDocument(utf8, boost::json::storage_ptr(&arena));
    if (!value || !value->is_object())
        return std::nullopt;
    return PlaylistContent::fromJson(value->get_object());
}

} // namespace

std::optional<PlaylistContent> PlaylistContent::fromText(QByteArrayView utf8)
{
    const std::string_view bytes(utf8.data(), size_t(utf8.size()));
    // A text the whole-text reader would take otherwise than the document reader (a byte-order
    // mark or other Unicode space at an end; malformed UTF-8 or a lone surrogate escape, which it
    // does not open) is read as a document, so both read every text alike.
    if (json::trimUtf8(bytes) != withoutJsonSpace(bytes))
        return fromDocument(utf8);
    std::optional<json_stream::WholeText> text = json_stream::WholeText::open(bytes);
    if (!text)
        return fromDocument(utf8);
    if (text->leadOf(text->root()) != '{')
        return std::nullopt;
    // The small members as a document; the lists of items read apart.
    json::Object rest;
    ItemMap items;
    for (const json_stream::WholeText::Member &member : text->members(text->root())) {
        if (member.key != "itemsByKind") {
            text->read(member.value,
                       [&](const json::Value &v) { rest.insert_or_assign(member.key, json::Value(v)); });
        } else if (text->leadOf(member.value) == '{') {
            for (const json_stream::WholeText::Member &kind : text->members(member.value))
                items.insert(json::toQString(kind.key), readItems(*text, kind.value));
        }
    }
    PlaylistContent content = fromJson(rest);
    content.m_itemsByKind = std::move(items);
    return content;
}
