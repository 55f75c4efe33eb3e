#include "core/models/playlist_content.h"

#include "core/models/json_write.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/json_stream.h"
#include "core/util/parallel.h"

#include <boost/json/monotonic_resource.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

using Span = json_stream::WholeText::Span;
constexpr size_t kGaveUp = json_stream::WholeText::npos;

// The elements of one kind's list, as spans of the text.
struct KindList
{
    std::string kind;
    std::vector<Span> elements;
};

// The items of a list's elements, each read alone and checked, in runs shared out among threads;
// none when an element is not valid JSON where it stands (the caller then reads the document).
std::optional<QList<MediaItem>> readItems(const json_stream::WholeText &text, std::string_view bytes,
                                          const std::vector<Span> &elements,
                                          const std::function<void(QByteArrayView)> &readThrough)
{
    std::vector<QList<MediaItem>> runs((elements.size() + kRun - 1) / kRun);
    std::atomic<bool> failed = false;
    parallel::forEach(qsizetype(runs.size()), [&](qsizetype k) {
        const size_t begin = size_t(k) * kRun;
        const size_t end = std::min(elements.size(), begin + kRun);
        QList<MediaItem> &run = runs[size_t(k)];
        run.reserve(qsizetype(end - begin));
        // An element nests within the root, the kinds and its list.
        json_stream::WholeText::Reader reader(text, json::kMaxDepth - 3);
        const std::function<void(const json::Value &)> append = [&run](const json::Value &v) {
            if (v.is_object())
                run.append(MediaItem::fromJson(v.get_object()));
        };
        for (size_t i = begin; i < end && !failed.load(std::memory_order_relaxed); ++i) {
            if (!reader.readChecked(elements[i], append)) {
                failed = true;
                return;
            }
        }
        if (readThrough && begin < end) {
            const size_t from = elements[begin].begin;
            readThrough(QByteArrayView(bytes.data() + from, qsizetype(elements[end - 1].end - from)));
        }
    });
    if (failed)
        return std::nullopt;
    qsizetype total = 0;
    for (const QList<MediaItem> &run : runs)
        total += run.size();
    QList<MediaItem> out;
    out.reserve(total);
    for (QList<MediaItem> &run : runs)
        out.append(std::move(run));
    return out;
}

// The content of a text that starts with "{", walked once: the small members read as values, the
// lists of items as spans of their elements, each element then read alone. Every part is checked
// on the way, so the text needs no check of its own first; none when any part is refused, valid
// or not (false: the caller reads the document then, which decides).
bool readWalked(std::string_view bytes, json::Object &rest, PlaylistContent::ItemMap &items,
                const std::function<void(QByteArrayView)> &readThrough)
{
    const json_stream::WholeText text = json_stream::WholeText::unchecked(bytes);
    // Values read whole, by how deeply they lie; made when first needed (most texts have few).
    std::array<std::unique_ptr<json_stream::WholeText::Reader>, 3> readers;
    const auto checked = [&](size_t at, int level, const std::function<void(const json::Value &)> &use) {
        auto &reader = readers[size_t(level - 1)];
        if (!reader)
            reader = std::make_unique<json_stream::WholeText::Reader>(text, json::kMaxDepth - level);
        const size_t end = text.skip(at);
        return reader->readChecked(Span{at, end}, use) ? end : kGaveUp;
    };
    const auto ignore = [](const json::Value &) {};

    std::vector<KindList> kinds;
    // The elements of lists that a repeated key replaced: read for nothing, but the text must
    // still be valid there.
    std::vector<Span> replaced;
    const auto replace = [&](std::vector<Span> &elements) {
        replaced.insert(replaced.end(), elements.begin(), elements.end());
        elements.clear();
    };
    const size_t end = text.walkObject(0, [&](std::string_view key, size_t at) -> size_t {
        if (key != "itemsByKind")
            return checked(at, 1, [&](const json::Value &v) { rest.insert_or_assign(key, json::Value(v)); });
        // A repeated member: its last value counts.
        for (KindList &list : kinds)
            replace(list.elements);
        kinds.clear();
        if (bytes[at] != '{')
            return checked(at, 1, ignore);
        return text.walkObject(at, [&](std::string_view kind, size_t listAt) -> size_t {
            std::vector<Span> elements;
            size_t listEnd = kGaveUp;
            if (bytes[listAt] == '[') {
                listEnd = text.walkArray(listAt, [&](size_t element) {
                    const size_t elementEnd = text.skip(element);
                    elements.push_back(Span{element, elementEnd});
                    return elementEnd;
                });
            } else {
                listEnd = checked(listAt, 2, ignore);
            }
            // A repeated kind keeps its first place and takes its last list.
            const auto same = std::find_if(kinds.begin(), kinds.end(),
                                           [&](const KindList &k) { return k.kind == kind; });
            if (same == kinds.end()) {
                kinds.push_back(KindList{std::string(kind), std::move(elements)});
            } else {
                replace(same->elements);
                same->elements = std::move(elements);
            }
            return listEnd;
        });
    });
    if (end != bytes.size())
        return false;
    if (!replaced.empty()) {
        json_stream::WholeText::Reader reader(text, json::kMaxDepth - 3);
        for (const Span &element : replaced) {
            if (!reader.readChecked(element, ignore))
                return false;
        }
    }
    for (KindList &list : kinds) {
        std::optional<QList<MediaItem>> read = readItems(text, bytes, list.elements, readThrough);
        list.elements = {}; // not kept beside the items of the kinds after it
        if (!read)
            return false;
        items.insert(json::toQString(list.kind), std::move(*read));
    }
    return true;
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

std::optional<PlaylistContent> PlaylistContent::fromText(QByteArrayView utf8,
                                                         const std::function<void(QByteArrayView)> &readThrough)
{
    const std::string_view bytes(utf8.data(), size_t(utf8.size()));
    // A text the walk would take otherwise than the document reader (a byte-order mark or other
    // Unicode space at an end) is read as a document, and so is one that is not an object or that
    // any part of the walk refuses (malformed UTF-8, a lone surrogate escape, a fault): the document
    // reader decides what those hold, so both read every text alike.
    const std::string_view text = withoutJsonSpace(bytes);
    if (json::trimUtf8(bytes) != text || text.empty() || text.front() != '{')
        return fromDocument(utf8);
    json::Object rest;
    ItemMap items;
    if (!readWalked(text, rest, items, readThrough))
        return fromDocument(utf8);
    PlaylistContent content = fromJson(rest);
    content.m_itemsByKind = std::move(items);
    return content;
}
