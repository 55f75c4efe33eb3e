#pragma once

#include "core/models/media_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// What the views derive from one list of catalogue items, worked out once per list: the position
// of every id, the category and genre text of every item as small numbers, the genre words and
// folded genre texts, the series by lower-cased name, the newest items, the order by rating and
// the items by address.
// The views run after every change of the user's data (a progress save every few seconds) over
// lists of up to 200,000 items, so they read these instead of walking every record again.
//
// An index belongs to one list value. `of` keeps the indexes of large lists while anyone else
// still holds the list's data; since a list that is shared is never changed in place, the same
// data always means the same items. Each part is built on first use, under its own once-flag or
// lock, so an index may be used from several threads.
class PlaylistContent;

class ItemListIndex
{
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    // Lists shorter than this are indexed afresh on every call instead of being kept.
    static constexpr qsizetype kMinKeptSize = 1024;

    explicit ItemListIndex(QList<MediaItem> items);

    // The index of a list: the kept one when this list's data already has one, else a new one
    // (kept when the list is large).
    static std::shared_ptr<const ItemListIndex> of(const QList<MediaItem> &items);
    // Builds every part the first library lists and home rows of a new catalogue read, for each
    // of its large lists, so that none of it is left for the event loop. Meant for the worker
    // that made or read the catalogue.
    static void prepare(const PlaylistContent &content);
    // Builds what only searches and the genre filter read (the folded names and genre texts) of
    // the catalogue's large lists; meant for a worker, once the first screen is drawn.
    static void prepareSearch(const PlaylistContent &content);
    // The indexes kept right now and the heap they hold, for the benchmarks and the tests.
    static qsizetype keptCount();
    static size_t keptBytes();

    const QList<MediaItem> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }

    // Ids. The position of the last item with this id, or -1.
    qsizetype lastPositionOf(QStringView id) const;
    // By position: whether another item of the list has the same id.
    const std::vector<bool> &twins() const;

    // Categories: every distinct `categoryID` gets a slot number.
    std::span<const uint32_t> categorySlots() const;          // by position; kNone without a category
    uint32_t categorySlotOf(const QString &categoryId) const; // kNone when no item has it
    uint32_t categorySlotCount() const;

    // Genre texts: every distinct `genre` text gets a slot number, and its genre words
    // (genre_text::splitGenres) get word numbers.
    std::span<const uint32_t> genreSlots() const; // by position; kNone without a genre
    uint32_t genreSlotCount() const;
    const QString &genreText(uint32_t slot) const;
    // genre_text::foldGenre of the genre text, for the genre filter.
    const QString &foldedGenreText(uint32_t slot) const;
    std::span<const uint32_t> genreWords(uint32_t slot) const;
    uint32_t wordOf(const QString &word) const; // kNone when no genre text has it
    uint32_t wordCount() const;

    // The positions of the n newest items, newest first (home_feed::newest's order). Only the
    // longest beginning asked for so far is kept.
    std::vector<uint32_t> newest(qsizetype n) const;
    // The positions of the items with a logo, best rated first (absent ratings count 0); equal
    // ratings keep list order.
    std::span<const uint32_t> ratedWithLogo() const;
    // The position of the last item whose lower-cased name is this text, or -1.
    qsizetype lastPositionOfLowerName(const QString &lowerName) const;

    // natural_sort::foldText of every item's name, by position (the search reads these).
    const QStringList &foldedNames() const;
    // Whether foldedNames() answers at once: the part is built, or the list is short.
    bool hasFoldedNames() const;

    // The positions of the items whose direct address has this stream_identity::addressKey, in
    // list order; a few others may be among them (the key is a hash). Reading every address of a
    // long list takes a while, so only parental control asks for it, and builds it on a worker
    // first (prepareAddresses).
    std::vector<qsizetype> positionsWithAddressKey(size_t key) const;
    // Whether positionsWithAddressKey() answers at once: the part is built, or the list is short.
    bool hasAddressIndex() const;
    // Builds the index by address of the catalogue's large lists; meant for a worker.
    static void prepareAddresses(const PlaylistContent &content);

    // Heap held by the parts built so far (the items themselves are the list's).
    size_t memoryBytes() const;

private:
    struct Ids
    {
        std::vector<uint64_t> slots; // hash << 32 | (position + 1), 0 for an empty slot
        std::vector<bool> twins;
    };
    struct Categories
    {
        std::vector<uint32_t> slotOfItem;
        QHash<QString, uint32_t> slotOfId;
    };
    struct Genres
    {
        std::vector<uint32_t> slotOfItem;
        QList<QString> texts;
        std::vector<uint32_t> wordStart; // texts.size() + 1 offsets into words
        std::vector<uint32_t> words;
        QHash<QString, uint32_t> wordIds;
    };
    struct Names
    {
        std::vector<uint64_t> slots; // hash << 32 | (position + 1), 0 for an empty slot
    };
    struct Addresses
    {
        std::vector<uint64_t> slots; // as above, one slot for every item with an address
    };

    const Ids &ids() const;
    const Categories &categories() const;
    const Genres &genres() const;
    const Names &names() const;
    const Addresses &addresses() const;

    QList<MediaItem> m_items;
    // The lookup tables, each a bit of m_built once it is made.
    enum Table : unsigned {
        IdsTable = 1,
        CategoriesTable = 2,
        GenresTable = 4,
        NewestTable = 8,
        RatedTable = 16,
        NamesTable = 32,
        FoldedGenresTable = 64,
        FoldedNamesTable = 128,
        AddressesTable = 256
    };
    mutable std::once_flag m_idsOnce, m_categoriesOnce, m_genresOnce, m_ratedOnce, m_namesOnce,
        m_foldedGenresOnce, m_foldedNamesOnce, m_addressesOnce;
    mutable std::mutex m_newestMutex;
    mutable std::atomic<unsigned> m_built{0};
    mutable Ids m_ids;
    mutable Categories m_categories;
    mutable Genres m_genres;
    mutable std::vector<uint32_t> m_newest;
    mutable std::vector<uint32_t> m_rated;
    mutable Names m_names;
    mutable Addresses m_addresses;
    mutable QList<QString> m_foldedGenres;
    mutable QStringList m_foldedNames;
};
