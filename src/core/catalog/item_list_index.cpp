/*
 * Builds lookup tables over one item list lazily, each under its own std::call_once: ids and
 * case-insensitive names in hash tables, numberings of category ids and of genre texts and their
 * words, rating and newest orders, folded names and genres, and a table of direct addresses. Lists
 * of at least kMinKeptSize items share their index through a process-wide cache of up to eight
 * entries. The cache is matched by the list's data pointer and size and held in
 * least-recently-used order, while smaller lists get a fresh index on each call. Hash tables use
 * open addressing with 64-bit slots that pack a 32-bit hash with the position plus one. m_built
 * records which tables are complete, so memoryBytes counts only those, and prepare and
 * prepareSearch build tables ahead of use in parallel.
 */
#include "core/catalog/item_list_index.h"

#include "core/catalog/genre_text.h"
#include "core/catalog/newest_order.h"
#include "core/catalog/stream_identity.h"
#include "core/models/playlist_content.h"
#include "core/util/natural_sort.h"
#include "core/util/parallel.h"
#include "core/util/text.h"

#include <QHashSeed>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

namespace {

// Open addressing with linear probing, at most two thirds full.
size_t tableSize(qsizetype entries)
{
    // The size is a power of two so a mask replaces the modulo, at least 16, and at least 1.5 ×
    // entries + 1, so at least a third of slots stay empty and every probe ends; e.g. 100 entries
    // give 151, rounded up to 256.
    return std::bit_ceil(std::max<size_t>(16, size_t(entries) * 3 / 2 + 1));
}

size_t hashOf(QStringView text)
{
    // The process's random seed: a playlist cannot be written to collide on purpose.
    return qHash(text, QHashSeed::globalSeed());
}

// A table slot: the key's hash above, the position + 1 below; 0 for an empty slot.
uint64_t packSlot(uint32_t hash, qsizetype position)
{
    // The position is stored plus one so that a slot holding hash 0 and position 0 still differs
    // from an empty slot.
    return uint64_t(hash) << 32 | (uint64_t(position) + 1);
}
uint32_t hashIn(uint64_t slot)
{
    return uint32_t(slot >> 32);
}
uint32_t positionIn(uint64_t slot)
{
    // Meaningful only for a non-zero slot.
    return uint32_t(slot) - 1;
}

// The hash of the lower-cased text, without making a copy of the usual ASCII names.
size_t lowerHash(QStringView text)
{
    // Texts of up to 160 units that are all ASCII are lower-cased into a stack buffer; a non-ASCII
    // unit or a longer text falls back to text::toLower. The lookup hashes its already lower-cased
    // argument with hashOf, so both paths must give the same text for a name to be found.
    constexpr qsizetype kBuffer = 160;
    if (text.size() <= kBuffer) {
        char16_t lower[kBuffer];
        qsizetype k = 0;
        for (; k < text.size(); ++k) {
            const char16_t c = text[k].unicode();
            if (c >= 0x80)
                break;
            lower[k] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        }
        if (k == text.size())
            return hashOf(QStringView(lower, k));
    }
    return hashOf(text::toLower(text));
}

// Whether the lower-cased texts are equal; without copies for ASCII texts.
bool sameLower(QStringView a, QStringView b)
{
    // Texts of different sizes go straight to the full comparison, since lower-casing outside
    // ASCII can change length. An ASCII mismatch is final, because every unit before it is ASCII
    // too. A non-ASCII unit ends the fast path and compares full lower-cased copies.
    if (a.size() == b.size()) {
        qsizetype k = 0;
        for (; k < a.size(); ++k) {
            const char16_t x = a[k].unicode();
            const char16_t y = b[k].unicode();
            if (x >= 0x80 || y >= 0x80)
                break;
            const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
            if (lower(x) != lower(y))
                return false;
        }
        if (k == a.size())
            return true;
    }
    return text::toLower(a) == text::toLower(b);
}

double ratingKey(const MediaItem &item)
{
    const auto &rating = item.rating();
    // Absent and NaN ratings both rank as 0, so the rating sort compares plain numbers and keeps a
    // strict order.
    return rating && !std::isnan(*rating) ? *rating : 0.0;
}

template <typename T>
size_t vectorBytes(const std::vector<T> &v)
{
    // Counts capacity, not size, because reserved storage is held too.
    return v.capacity() * sizeof(T);
}

size_t bitBytes(const std::vector<bool> &v)
{
    // A vector<bool> is counted as packed bits.
    return v.capacity() / 8;
}

// QHash keeps its entries in spans of 128 slots: one byte of offset per slot and the nodes.
template <typename K, typename V>
size_t hashBytes(const QHash<K, V> &h)
{
    // An estimate of a slot's byte, key and value per capacity slot plus a fixed header; key
    // strings' payloads are counted separately where needed.
    return h.capacity() * (1 + sizeof(K) + sizeof(V)) + sizeof(void *) * 4;
}

size_t textBytes(const QString &s)
{
    // The UTF-16 payload plus a fixed header estimate; text shared with items is not deduplicated
    // here.
    return size_t(s.capacity()) * 2 + 16;
}

// The number of a text in a table that numbers texts in order of arrival, and whether it is new.
std::pair<uint32_t, bool> intern(QHash<QString, uint32_t> &numbers, const QString &text)
{
    // Numbers are dense from 0 in first-seen order, so they can index vectors sized by
    // numbers.size().
    auto it = numbers.constFind(text);
    if (it != numbers.cend())
        return {it.value(), false};
    const auto next = uint32_t(numbers.size());
    numbers.insert(text, next);
    return {next, true};
}

// ---- the kept indexes ------------------------------------------------------------------------

constexpr size_t kKeptLimit = 8;
// The smallest newest prefix computed, whatever smaller n is asked.
constexpr qsizetype kNewestKept = 64;

struct Kept
{
    std::mutex mutex;
    // Least recently used first.
    std::vector<std::shared_ptr<const ItemListIndex>> indexes;

    // Drops the indexes of lists that nobody but their index holds any more.
    void dropUnused()
    {
        // An index holds its own copy of the list; when that copy is detached no caller shares the
        // data any more, so the entry could never match a list again.
        std::erase_if(indexes, [](const auto &index) { return index->items().isDetached(); });
    }
};

Kept &kept()
{
    // Allocated once and never deleted, so the cache stays usable during static destruction.
    static Kept *k = new Kept;
    return *k;
}

} // namespace

ItemListIndex::ItemListIndex(QList<MediaItem> items)
    : m_items(std::move(items))
{}

std::shared_ptr<const ItemListIndex> ItemListIndex::of(const QList<MediaItem> &items)
{
    // Small lists get an uncached index, and hasFoldedNames and hasAddressIndex report true for
    // them whatever was built.
    if (items.size() < kMinKeptSize)
        return std::make_shared<const ItemListIndex>(items);
    Kept &k = kept();
    std::lock_guard lock(k.mutex);
    k.dropUnused();
    // The same list means the same shared data and size: a copy of the list matches, while a list
    // that was changed and detached does not.
    const auto same = [&](const auto &index) {
        return index->items().constData() == items.constData() && index->items().size() == items.size();
    };
    auto it = std::find_if(k.indexes.begin(), k.indexes.end(), same);
    if (it != k.indexes.end()) {
        // A hit moves to the back, the most recently used end.
        std::rotate(it, it + 1, k.indexes.end());
        return k.indexes.back();
    }
    // At the limit the least recently used index leaves the cache; callers still holding its
    // shared_ptr keep using it.
    if (k.indexes.size() >= kKeptLimit)
        k.indexes.erase(k.indexes.begin());
    k.indexes.push_back(std::make_shared<const ItemListIndex>(items));
    return k.indexes.back();
}

qsizetype ItemListIndex::keptCount()
{
    Kept &k = kept();
    std::lock_guard lock(k.mutex);
    k.dropUnused();
    return qsizetype(k.indexes.size());
}

size_t ItemListIndex::keptBytes()
{
    Kept &k = kept();
    std::lock_guard lock(k.mutex);
    k.dropUnused();
    size_t total = 0;
    for (const auto &index : k.indexes)
        total += index->memoryBytes();
    return total;
}

// ---- ids -------------------------------------------------------------------------------------

const ItemListIndex::Ids &ItemListIndex::ids() const
{
    // Every id gets a slot; for a repeated id the later position overwrites the earlier one's
    // slot, so lookups find the last position, and both items are marked as twins. E.g. ids a, b,
    // a: positions 0 and 2 are twins, and a maps to 2.
    std::call_once(m_idsOnce, [this] {
        const qsizetype n = m_items.size();
        m_ids.slots.assign(tableSize(n), 0);
        m_ids.twins.assign(size_t(n), false);
        const size_t mask = m_ids.slots.size() - 1;
        for (qsizetype i = 0; i < n; ++i) {
            const QString &id = m_items[i].id();
            const auto hash = uint32_t(hashOf(id));
            size_t at = hash & mask;
            while (m_ids.slots[at] != 0) {
                const uint64_t slot = m_ids.slots[at];
                const uint32_t other = positionIn(slot);
                if (hashIn(slot) == hash && m_items[other].id() == id) {
                    m_ids.twins[other] = true;
                    m_ids.twins[size_t(i)] = true;
                    break; // the later item takes the slot
                }
                at = (at + 1) & mask;
            }
            m_ids.slots[at] = packSlot(hash, i);
        }
        // m_built is set inside call_once after the table is filled, so memoryBytes never counts a
        // half-built table.
        m_built |= IdsTable;
    });
    return m_ids;
}

qsizetype ItemListIndex::lastPositionOf(QStringView id) const
{
    const Ids &t = ids();
    const auto hash = uint32_t(hashOf(id));
    const size_t mask = t.slots.size() - 1;
    // The table is never full, so probing always reaches an empty slot and ends.
    for (size_t at = hash & mask; t.slots[at] != 0; at = (at + 1) & mask) {
        const uint64_t slot = t.slots[at];
        if (hashIn(slot) == hash && m_items[positionIn(slot)].id() == id)
            return positionIn(slot);
    }
    return -1;
}

const std::vector<bool> &ItemListIndex::twins() const
{
    return ids().twins;
}

// ---- categories ------------------------------------------------------------------------------

const ItemListIndex::Categories &ItemListIndex::categories() const
{
    std::call_once(m_categoriesOnce, [this] {
        // Category ids are numbered in order of first appearance; an item without a category gets
        // kNone.
        m_categories.slotOfItem.reserve(size_t(m_items.size()));
        for (const MediaItem &item : m_items) {
            const auto &category = item.categoryID();
            if (!category) {
                m_categories.slotOfItem.push_back(kNone);
                continue;
            }
            m_categories.slotOfItem.push_back(intern(m_categories.slotOfId, *category).first);
        }
        m_built |= CategoriesTable;
    });
    return m_categories;
}

std::span<const uint32_t> ItemListIndex::categorySlots() const
{
    return categories().slotOfItem;
}

uint32_t ItemListIndex::categorySlotOf(const QString &categoryId) const
{
    return categories().slotOfId.value(categoryId, kNone);
}

uint32_t ItemListIndex::categorySlotCount() const
{
    return uint32_t(categories().slotOfId.size());
}

// ---- genres ----------------------------------------------------------------------------------

const ItemListIndex::Genres &ItemListIndex::genres() const
{
    // Each distinct genre text gets a slot in first-seen order, and only new texts are split into
    // words. The word numbers are appended to words, and wordStart, which starts with 0 and gains
    // one entry per text, bounds each text's run. E.g. texts "Drama" then "Drama, Acción" give
    // words 0, 0, 1 and wordStart 0, 1, 3.
    std::call_once(m_genresOnce, [this] {
        Genres &g = m_genres;
        QHash<QString, uint32_t> slotOfText;
        g.slotOfItem.reserve(size_t(m_items.size()));
        g.wordStart.push_back(0);
        for (const MediaItem &item : m_items) {
            const auto &genre = item.genre();
            if (!genre) {
                g.slotOfItem.push_back(kNone);
                continue;
            }
            const auto [slot, added] = intern(slotOfText, *genre);
            g.slotOfItem.push_back(slot);
            if (!added)
                continue;
            g.texts.append(*genre);
            for (const QString &word : genre_text::splitGenres(*genre))
                g.words.push_back(intern(g.wordIds, word).first);
            g.wordStart.push_back(uint32_t(g.words.size()));
        }
        m_built |= GenresTable;
    });
    return m_genres;
}

std::span<const uint32_t> ItemListIndex::genreSlots() const
{
    return genres().slotOfItem;
}

uint32_t ItemListIndex::genreSlotCount() const
{
    return uint32_t(genres().texts.size());
}

const QString &ItemListIndex::genreText(uint32_t slot) const
{
    return genres().texts[slot];
}

const QString &ItemListIndex::foldedGenreText(uint32_t slot) const
{
    // The first call for any slot folds every text, so prepareSearch asks for slot 0 to build them
    // all.
    std::call_once(m_foldedGenresOnce, [this] {
        const Genres &g = genres();
        m_foldedGenres.reserve(g.texts.size());
        for (const QString &text : g.texts)
            m_foldedGenres.append(genre_text::foldGenre(text));
        m_built |= FoldedGenresTable;
    });
    return m_foldedGenres[slot];
}

std::span<const uint32_t> ItemListIndex::genreWords(uint32_t slot) const
{
    const Genres &g = genres();
    // The slot must be below genreSlotCount(), so that wordStart[slot + 1] exists.
    return std::span<const uint32_t>(g.words).subspan(g.wordStart[slot],
                                                      g.wordStart[slot + 1] - g.wordStart[slot]);
}

uint32_t ItemListIndex::wordOf(const QString &word) const
{
    return genres().wordIds.value(word, kNone);
}

uint32_t ItemListIndex::wordCount() const
{
    return uint32_t(genres().wordIds.size());
}

// ---- orders ----------------------------------------------------------------------------------

std::vector<uint32_t> ItemListIndex::newest(qsizetype n) const
{
    // n is clamped to the list size, so a request past the end gives the whole order.
    n = std::clamp<qsizetype>(n, 0, m_items.size());
    std::lock_guard lock(m_newestMutex);
    // A mutex rather than call_once, because a larger n rebuilds the order; once built it holds at
    // least kNewestKept positions, or the whole list, and each call returns a prefix of it.
    if (qsizetype(m_newest.size()) < n) {
        // A few rows are ever asked for; a little more than asked saves the next call.
        m_newest = newest_order::positions(m_items, std::max<qsizetype>(n, kNewestKept));
        m_built |= NewestTable;
    }
    return std::vector<uint32_t>(m_newest.begin(), m_newest.begin() + n);
}

std::span<const uint32_t> ItemListIndex::ratedWithLogo() const
{
    // Only items with a logo are ranked; the order is built once and shared by every later call.
    std::call_once(m_ratedOnce, [this] {
        struct Rated
        {
            double rating;
            uint32_t position;
        };
        std::vector<Rated> rated;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items[i].logo())
                rated.push_back(Rated{ratingKey(m_items[i]), uint32_t(i)});
        }
        // Equal ratings in list order: the position decides last, so the order is total.
        std::sort(rated.begin(), rated.end(), [](const Rated &a, const Rated &b) {
            return a.rating != b.rating ? a.rating > b.rating : a.position < b.position;
        });
        m_rated.reserve(rated.size());
        for (const Rated &r : rated)
            m_rated.push_back(r.position);
        m_built |= RatedTable;
    });
    return m_rated;
}

// ---- names -----------------------------------------------------------------------------------

const ItemListIndex::Names &ItemListIndex::names() const
{
    // Names are keyed case-insensitively: names equal after lower-casing share one slot, and the
    // later position replaces the earlier one, so lookup finds the last item with that name.
    // Unlike ids, no twins are recorded.
    std::call_once(m_namesOnce, [this] {
        const qsizetype n = m_items.size();
        m_names.slots.assign(tableSize(n), 0);
        const size_t mask = m_names.slots.size() - 1;
        for (qsizetype i = 0; i < n; ++i) {
            const QString &name = m_items[i].name();
            const auto hash = uint32_t(lowerHash(name));
            size_t at = hash & mask;
            while (m_names.slots[at] != 0) {
                const uint64_t slot = m_names.slots[at];
                if (hashIn(slot) == hash && sameLower(m_items[positionIn(slot)].name(), name))
                    break; // the later item takes the slot
                at = (at + 1) & mask;
            }
            m_names.slots[at] = packSlot(hash, i);
        }
        m_built |= NamesTable;
    });
    return m_names;
}

qsizetype ItemListIndex::lastPositionOfLowerName(const QString &lowerName) const
{
    const Names &t = names();
    // The argument must already be lower-cased: it is hashed as is, which agrees with lowerHash
    // only then.
    const auto hash = uint32_t(hashOf(lowerName));
    const size_t mask = t.slots.size() - 1;
    for (size_t at = hash & mask; t.slots[at] != 0; at = (at + 1) & mask) {
        const uint64_t slot = t.slots[at];
        if (hashIn(slot) == hash && sameLower(m_items[positionIn(slot)].name(), lowerName))
            return positionIn(slot);
    }
    return -1;
}

const QStringList &ItemListIndex::foldedNames() const
{
    std::call_once(m_foldedNamesOnce, [this] {
        // Names are folded in parallel chunks of 4096; each chunk writes its own disjoint range of
        // a list sized beforehand.
        constexpr qsizetype kChunk = 4096;
        QStringList names(m_items.size());
        const qsizetype chunks = (m_items.size() + kChunk - 1) / kChunk;
        parallel::forEach(chunks, [&](qsizetype chunk) {
            const qsizetype end = std::min(m_items.size(), (chunk + 1) * kChunk);
            for (qsizetype i = chunk * kChunk; i < end; ++i)
                names[i] = natural_sort::foldText(m_items[i].name());
        });
        m_foldedNames = std::move(names);
        m_built |= FoldedNamesTable;
    });
    return m_foldedNames;
}

bool ItemListIndex::hasFoldedNames() const
{
    // Lists under kMinKeptSize report true, as if the table were built.
    return m_items.size() < kMinKeptSize || (m_built.load() & FoldedNamesTable);
}

// ---- addresses -------------------------------------------------------------------------------

const ItemListIndex::Addresses &ItemListIndex::addresses() const
{
    std::call_once(m_addressesOnce, [this] {
        const qsizetype n = m_items.size();
        // Keys are computed once and reused for insertion; items without a direct URL keep key 0
        // and are skipped.
        std::vector<uint32_t> keys(static_cast<size_t>(n));
        qsizetype withAddress = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (const std::optional<Uri> &address = m_items[i].directURL()) {
                keys[size_t(i)] = uint32_t(stream_identity::addressKey(*address));
                ++withAddress;
            }
        }
        // Equal keys stay side by side in one run of slots, each item in its own.
        m_addresses.slots.assign(tableSize(withAddress), 0);
        const size_t mask = m_addresses.slots.size() - 1;
        for (qsizetype i = 0; i < n; ++i) {
            if (!m_items[i].directURL())
                continue;
            // Each item takes its own slot, so equal keys stay in one probe run. The slot stores
            // the key's low 32 bits where the hash goes, so different addresses that share those
            // bits are returned together.
            size_t at = keys[size_t(i)] & mask;
            while (m_addresses.slots[at] != 0)
                at = (at + 1) & mask;
            m_addresses.slots[at] = packSlot(keys[size_t(i)], i);
        }
        m_built |= AddressesTable;
    });
    return m_addresses;
}

std::vector<qsizetype> ItemListIndex::positionsWithAddressKey(size_t key) const
{
    const Addresses &t = addresses();
    const auto hash = uint32_t(key);
    const size_t mask = t.slots.size() - 1;
    std::vector<qsizetype> out;
    // The run continues to the first empty slot, so it gathers every slot with the same low 32
    // bits; the results are sorted into list order.
    for (size_t at = hash & mask; t.slots[at] != 0; at = (at + 1) & mask) {
        if (hashIn(t.slots[at]) == hash)
            out.push_back(positionIn(t.slots[at]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool ItemListIndex::hasAddressIndex() const
{
    return m_items.size() < kMinKeptSize || (m_built.load() & AddressesTable);
}

void ItemListIndex::prepareAddresses(const PlaylistContent &content)
{
    const auto kinds = enumValues<MediaKind>();
    // Each kind's address table is built on its own thread; small kinds are skipped, because their
    // indexes are not cached and would be discarded.
    parallel::forEach(qsizetype(kinds.size()), [&](qsizetype k) {
        const QList<MediaItem> items = content.items(kinds[size_t(k)]);
        if (items.size() >= kMinKeptSize)
            of(items)->addresses();
    });
}

// ---- a new catalogue -------------------------------------------------------------------------

void ItemListIndex::prepare(const PlaylistContent &content)
{
    for (const MediaKind kind : enumValues<MediaKind>()) {
        const QList<MediaItem> items = content.items(kind);
        if (items.size() < kMinKeptSize)
            continue;
        // The index is cached by of(), so later calls on the same list data reuse the tables built
        // here.
        const std::shared_ptr<const ItemListIndex> index = of(items);
        // The parts are independent of one another: each is built on a thread of its own, the
        // longest first.
        const std::function<void()> parts[] = {
            [&] { index->names(); },
            [&] { index->ids(); },
            [&] { index->categories(); },
            [&] { index->genreSlotCount(); },
            [&] { index->newest(kNewestKept); },
            [&] { index->ratedWithLogo(); },
        };
        parallel::forEach(qsizetype(std::size(parts)), [&](qsizetype k) { parts[k](); });
    }
}

void ItemListIndex::prepareSearch(const PlaylistContent &content)
{
    for (const MediaKind kind : enumValues<MediaKind>()) {
        const QList<MediaItem> items = content.items(kind);
        if (items.size() < kMinKeptSize)
            continue;
        const std::shared_ptr<const ItemListIndex> index = of(items);
        const std::function<void()> parts[] = {
            [&] { index->foldedNames(); },
            [&] {
                // An empty genre table has no slot 0 to ask for.
                if (index->genreSlotCount() > 0)
                    index->foldedGenreText(0);
            },
        };
        parallel::forEach(qsizetype(std::size(parts)), [&](qsizetype k) { parts[k](); });
    }
}

// ---- accounting ------------------------------------------------------------------------------

size_t ItemListIndex::memoryBytes() const
{
    // m_built is read once, so the whole sum uses one view of which tables are complete.
    const unsigned built = m_built.load();
    size_t total = sizeof(*this);
    if (built & IdsTable)
        total += vectorBytes(m_ids.slots) + bitBytes(m_ids.twins);
    if (built & CategoriesTable)
        total += vectorBytes(m_categories.slotOfItem) + hashBytes(m_categories.slotOfId);
    if (built & GenresTable) {
        total += vectorBytes(m_genres.slotOfItem) + vectorBytes(m_genres.wordStart) +
                 vectorBytes(m_genres.words) + hashBytes(m_genres.wordIds) +
                 size_t(m_genres.texts.capacity()) * sizeof(QString);
        // The genre texts are shared with the items; the words are the index's own.
        for (auto it = m_genres.wordIds.cbegin(); it != m_genres.wordIds.cend(); ++it)
            total += textBytes(it.key());
    }
    if (built & NewestTable)
        total += vectorBytes(m_newest);
    if (built & RatedTable)
        total += vectorBytes(m_rated);
    if (built & NamesTable)
        total += vectorBytes(m_names.slots);
    if (built & AddressesTable)
        total += vectorBytes(m_addresses.slots);
    if (built & FoldedGenresTable) {
        total += size_t(m_foldedGenres.capacity()) * sizeof(QString);
        for (const QString &text : m_foldedGenres)
            total += textBytes(text);
    }
    if (built & FoldedNamesTable) {
        total += size_t(m_foldedNames.capacity()) * sizeof(QString);
        for (const QString &text : m_foldedNames)
            total += textBytes(text);
    }
    return total;
}
