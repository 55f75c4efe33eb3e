// The browsing side of the controller: the visible items of the section and parental filtering.

#include "core/catalog/genre_text.h"
#include "core/catalog/item_list_index.h"
#include "core/catalog/stream_identity.h"
#include "core/catalog/title_search.h"
#include "core/data/user_data.h"
#include "core/models/blocked_content_error.h"
#include "core/models/download_record.h"
#include "core/models/parental_settings.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/natural_sort.h"
#include "core/util/text.h"
#include "state/app_controller.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool looksAdult(const std::optional<QString> &text)
{
    return text && ParentalSettings::looksAdult(*text);
}

// Whether parental control hides the item: its category is blocked by hand or, with adult content
// hidden, its category's name (panel items carry only their category's id), its own name, its
// group title or its genre looks adult.
bool hiddenBy(const ParentalSettings &parental, const MediaItem &item, bool inAdultCategory)
{
    if (item.categoryID() && parental.blockedCategoryIds.contains(*item.categoryID()))
        return true;
    return parental.hideAdult && (inAdultCategory || ParentalSettings::looksAdult(item.name()) ||
                                  looksAdult(item.groupTitle()) || looksAdult(item.genre()));
}

// Whether the item of a catalogue is in a category whose name looks adult.
bool isInAdultCategory(const PlaylistContent &content, const MediaItem &item)
{
    if (!item.categoryID())
        return false;
    const QList<MediaCategory> categories = content.categories(item.kind());
    return std::any_of(categories.begin(), categories.end(), [&](const MediaCategory &c) {
        return c.id == *item.categoryID() && ParentalSettings::looksAdult(c.name);
    });
}

// Tells apart, for one playlist, the items its catalogue holds and the records the user kept
// (history lines, downloads) of titles that may have left it or moved to another id: a record is
// cleared only by an allowed title of the catalogue whose own stream the record's address is.
class RecordJudge
{
public:
    using Hidden = std::function<bool(const MediaItem &)>;

    // `hidden` tells whether parental control hides an item the catalogue holds.
    RecordJudge(const PlaylistContent &content, Hidden hidden, stream_identity::Masker mask)
        : m_content(content)
        , m_hidden(std::move(hidden))
        , m_mask(std::move(mask))
    {}

    bool hidden(const MediaItem &item) const { return m_hidden(item); }

    // The catalogue's item of that kind and id (the last one, should several share it).
    std::optional<MediaItem> held(MediaKind kind, const QString &id) const
    {
        const auto index = indexOf(kind);
        const qsizetype at = index->lastPositionOf(id);
        return at < 0 ? std::nullopt : std::optional<MediaItem>(index->items().at(at));
    }

    // The item is one the catalogue holds, not a record's stand-in under its id.
    bool holds(const MediaItem &item) const
    {
        const std::optional<MediaItem> own = held(item.kind(), item.id());
        return own && (own->sharesPayloadWith(item) ||
                       (own->streamID() == item.streamID() && own->directURL() == item.directURL()));
    }

    bool isOwn(const MediaItem &item, const Uri &kept) const
    {
        return stream_identity::isOwnAddress(item, kept, m_mask);
    }

    // Whether an allowed title of the catalogue has the kept address as its own stream.
    bool allowedTitleHas(const Uri &kept) const
    {
        if (kept.isEmpty())
            return false;
        const auto allows = [&](const MediaItem &item) { return isOwn(item, kept) && !hidden(item); };
        // An account's titles are built from their stream ids, which their item ids carry.
        if (const auto stream = stream_identity::accountStream(kept)) {
            QList<std::pair<MediaKind, QString>> ids;
            if (stream->kind == u"movie" || stream->kind == u"vod")
                ids = {{MediaKind::movie, u"movie-"_s + stream->id}};
            else if (stream->kind.isEmpty() || stream->kind == u"live")
                ids = {{MediaKind::live, u"live-"_s + stream->id},
                       {MediaKind::radio, u"radio-"_s + stream->id}};
            for (const auto &[kind, id] : ids) {
                const std::optional<MediaItem> item = held(kind, id);
                if (item && allows(*item))
                    return true;
            }
        }
        const size_t key = stream_identity::addressKey(kept);
        for (const MediaKind kind : enumValues<MediaKind>()) {
            const auto index = indexOf(kind);
            // Not read yet (a worker builds it): nothing of that list clears the record meanwhile.
            if (!index->hasAddressIndex())
                continue;
            for (const qsizetype at : index->positionsWithAddressKey(key)) {
                if (allows(index->items().at(at)))
                    return true;
            }
        }
        return false;
    }

    // Whether parental control hides a download of this playlist.
    bool hidesDownload(const DownloadRecord &record) const
    {
        // An episode goes with its series: its address names the episode, which no catalogue
        // holds, and an account's series ids do not move.
        if (record.kind == MediaKind::series) {
            const std::optional<MediaItem> series =
                record.seriesItemID ? held(MediaKind::series, *record.seriesItemID) : std::nullopt;
            return !series || hidden(*series);
        }
        const std::optional<MediaItem> item = held(record.kind, record.itemID);
        if (item && isOwn(*item, record.remoteURL))
            return hidden(*item);
        return !allowedTitleHas(record.remoteURL);
    }

private:
    std::shared_ptr<const ItemListIndex> indexOf(MediaKind kind) const
    {
        return ItemListIndex::of(m_content.items(kind));
    }

    const PlaylistContent &m_content;
    Hidden m_hidden;
    stream_identity::Masker m_mask;
};

constexpr qsizetype kFeaturedChannels = 14;

} // namespace

bool AppController::parentalConfigured() const
{
    // A PIN that cannot be read counts as stored: a locked keyring must not open the lock.
    return settings().parental.enabled && (m_data->hasParentalPin() || m_data->parentalPinUnreadable());
}

bool AppController::parentalActive() const
{
    return parentalConfigured() && !m_parentalUnlocked;
}

bool AppController::parentalPinUnreadable() const
{
    return m_data->parentalPinUnreadable();
}

stream_identity::Masker AppController::maskerOf(const QString &playlistId) const
{
    return [data = m_data.get(), playlistId](const Uri &address) {
        return data->maskedAddress(playlistId, address);
    };
}

bool AppController::isItemBlocked(const MediaItem &item) const
{
    if (!parentalConfigured())
        return false;
    // Fails closed: what no catalogue can clear stays hidden while the lock is closed.
    const PlaylistContent *content = currentContent();
    if (!content)
        return true;
    const RecordJudge judge(
        *content, [this](const MediaItem &i) { return isCatalogItemBlocked(i); },
        maskerOf(*m_selectedPlaylistId));
    if (judge.holds(item))
        return isCatalogItemBlocked(item);
    // A record's stand-in (a history line of a title that left the list, or whose id another title
    // holds now): its id says nothing, only an allowed title of the list with its address clears it.
    return !(item.directURL() && judge.allowedTitleHas(*item.directURL()));
}

void AppController::refuseBlocked(const MediaItem &item) const
{
    if (parentalActive() && isItemBlocked(item))
        throw BlockedContentError();
}

bool AppController::isDownloadBlocked(const DownloadRecord &record) const
{
    if (!parentalActive())
        return false;
    const auto content = m_contents.constFind(record.playlistID);
    // Nothing tells what it is: it is not shown until the lock opens.
    if (content == m_contents.constEnd())
        return true;
    RecordJudge::Hidden hidden;
    if (record.playlistID == m_selectedPlaylistId) {
        hidden = [this](const MediaItem &item) { return isCatalogItemBlocked(item); };
    } else {
        // Judged as it would be were that playlist selected.
        hidden = [parental = settings().parental, &content = *content](const MediaItem &item) {
            return hiddenBy(parental, item, parental.hideAdult && isInAdultCategory(content, item));
        };
    }
    return RecordJudge(*content, std::move(hidden), maskerOf(record.playlistID)).hidesDownload(record);
}

void AppController::rebuildBlocked()
{
    const ParentalSettings &parental = settings().parental;
    const PlaylistContent *content = currentContent();
    QSet<QString> blocked;
    if (parentalConfigured() && content) {
        for (const MediaKind kind : enumValues<MediaKind>()) {
            // Items of a hidden category go with it: panel items carry only the category's id, not
            // its name. Category ids are per kind (a panel numbers each kind's categories anew).
            QSet<QString> hiddenCategories;
            if (parental.hideAdult) {
                for (const MediaCategory &category : content->categories(kind)) {
                    if (ParentalSettings::looksAdult(category.name))
                        hiddenCategories.insert(category.id);
                }
            }
            for (const MediaItem &item : content->items(kind)) {
                if (hiddenBy(parental, item,
                             item.categoryID() && hiddenCategories.contains(*item.categoryID())))
                    blocked.insert(item.id());
            }
        }
    }
    m_blockedIds = std::move(blocked);
}

void AppController::recompute()
{
    const PlaylistContent *content = currentContent();
    if (!content) {
        m_visible = {};
        return;
    }

    QList<MediaItem> source;
    std::optional<QStringList> folded;
    const std::optional<MediaKind> kind = ::mediaKind(m_section);
    switch (m_section) {
    case AppSection::favorites:
        source = m_libraries.favorites;
        break;
    case AppSection::watchLater:
        source = m_libraries.watchLater;
        break;
    case AppSection::recents:
        source = m_libraries.continueWatching;
        break;
    case AppSection::seenSeries:
        source = m_libraries.seenSeries;
        break;
    case AppSection::seenMovies:
        source = m_libraries.seenMovies;
        break;
    case AppSection::live:
    case AppSection::movies:
    case AppSection::series:
    case AppSection::radio:
        source = content->items(*kind);
        folded = m_foldedTitles.value(wireString(*kind));
        break;
    case AppSection::home:
    case AppSection::downloads:
    case AppSection::playlists:
    case AppSection::settings:
        m_visible = {};
        return;
    }

    QSet<QString> genreCategoryIds;
    if (m_genre && kind) {
        const QString foldedGenre = genre_text::foldGenre(*m_genre);
        for (const MediaCategory &category : content->categories(*kind)) {
            if (genre_text::foldGenre(category.name).contains(foldedGenre))
                genreCategoryIds.insert(category.id);
        }
    }

    const bool catalogueSection = folded.has_value();
    const QString categoryId = catalogueSection ? m_categoryId : visible_items::kAllCategories.toString();
    visible_items::BlockTest isBlocked;
    if (parentalActive() && catalogueSection)
        isBlocked = [this](const MediaItem &item) { return isCatalogItemBlocked(item); };
    else if (parentalActive())
        isBlocked = [this](const MediaItem &item) { return isItemBlocked(item); };
    const TmdbService *tmdb = m_tmdb.get();
    const visible_items::GenreLookup genresOf = [tmdb](const QString &itemId) {
        return tmdb->genresOfItemId(itemId);
    };
    m_visible = visible_items::filterVisible(source, categoryId, folded, m_genre, genreCategoryIds, isBlocked,
                                             genresOf, m_searchApplied);
}

void AppController::setSection(AppSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    m_categoryId = visible_items::kAllCategories.toString();
    m_genre.reset();
    m_categoryFilter.clear();
    m_searchInput.clear();
    m_searchApplied.clear();
    // A pending search is left to fire: it then applies the emptied text.
    recompute();
    Q_EMIT changed();
}

void AppController::selectCategory(const QString &categoryId)
{
    m_categoryId = categoryId;
    recompute();
    Q_EMIT changed();
}

void AppController::setCategoryFilter(const QString &text)
{
    m_categoryFilter = text;
    Q_EMIT changed();
}

void AppController::setGenre(const std::optional<QString> &genre)
{
    m_genre = genre;
    recompute();
    Q_EMIT changed();
}

void AppController::browseGenre(const QString &genre, MediaKind kind)
{
    setSection(kind == MediaKind::series ? AppSection::series : AppSection::movies);
    setGenre(genre);
}

void AppController::openCategory(AppSection section, const std::optional<QString> &categoryId)
{
    setSection(section);
    if (categoryId)
        selectCategory(*categoryId);
}

void AppController::setSearch(const QString &text)
{
    m_searchInput = text;
    m_searchTimer->start();
    Q_EMIT changed();
}

void AppController::applySearch()
{
    m_searchApplied = m_searchInput;
    recompute();
    Q_EMIT changed();
}

GlobalSearchResult AppController::globalSearch(const QString &query) const
{
    const QString folded = title_search::foldQuery(query);
    const PlaylistContent *content = currentContent();
    if (folded.size() < 2 || !content)
        return {};
    const QSet<QString> *hidden = parentalActive() ? &m_blockedIds : nullptr;
    const auto search = [&](MediaKind kind) {
        const auto names = m_foldedTitles.constFind(wireString(kind));
        return title_search::find(content->items(kind),
                                  names != m_foldedTitles.constEnd() ? &*names : nullptr, folded, hidden,
                                  GlobalSearchResult::kMaxHits);
    };
    title_search::Found movies = search(MediaKind::movie);
    title_search::Found series = search(MediaKind::series);
    GlobalSearchResult result;
    result.movies = std::move(movies.hits);
    result.movieTotal = movies.total;
    result.series = std::move(series.hits);
    result.seriesTotal = series.total;
    return result;
}

std::optional<MediaKind> AppController::mediaKind() const
{
    return ::mediaKind(m_section);
}

bool AppController::isCategoryBlocked(const MediaCategory &category) const
{
    const ParentalSettings &parental = settings().parental;
    return parental.blockedCategoryIds.contains(category.id) ||
           (parental.hideAdult && ParentalSettings::looksAdult(category.name));
}

QList<MediaCategory> AppController::currentCategories() const
{
    const std::optional<MediaKind> kind = mediaKind();
    const PlaylistContent *content = currentContent();
    if (!kind || !content)
        return {};
    QList<MediaCategory> categories = content->categories(*kind);
    if (parentalActive())
        categories.removeIf([this](const MediaCategory &c) { return isCategoryBlocked(c); });
    return categories;
}

QList<MediaCategory> AppController::filteredCategories() const
{
    const QString filter = natural_sort::foldText(text::trimmedView(m_categoryFilter));
    QList<MediaCategory> categories = currentCategories();
    if (!filter.isEmpty())
        categories.removeIf(
            [&](const MediaCategory &c) { return !natural_sort::foldText(c.name).contains(filter); });
    return categories;
}

QList<MediaItem> AppController::featuredChannels() const
{
    const bool hideBlocked = parentalActive();
    const auto firstLive = [&](const QList<MediaItem> &items) {
        QList<MediaItem> live;
        for (const MediaItem &item : items) {
            if (live.size() == kFeaturedChannels)
                break;
            if (item.kind() == MediaKind::live && !(hideBlocked && isItemBlocked(item)))
                live.append(item);
        }
        return live;
    };
    const QList<MediaItem> favorites = firstLive(m_libraries.favorites);
    if (!favorites.isEmpty())
        return favorites;
    const PlaylistContent *content = currentContent();
    return content ? firstLive(content->items(MediaKind::live)) : QList<MediaItem>{};
}

QCoro::Task<> AppController::setParentalPin(QString pin)
{
    QPointer<AppController> self(this);
    auto store = m_data->setParentalPin(std::move(pin));
    co_await std::move(store);
    if (!self)
        co_return;
    m_parentalUnlocked = true;
    AppSettings changed = settings();
    changed.parental.enabled = true;
    updateSettings(changed);
}

QCoro::Task<> AppController::removeParentalPin()
{
    QPointer<AppController> self(this);
    auto remove = m_data->removeParentalPin();
    co_await std::move(remove);
    if (!self)
        co_return;
    m_parentalUnlocked = false;
    rebuildLibraries();
    recompute();
    Q_EMIT changed();
}

void AppController::setParentalUnlocked(bool unlocked)
{
    if (unlocked == m_parentalUnlocked)
        return;
    m_parentalUnlocked = unlocked;
    rebuildLibraries();
    recompute();
    Q_EMIT changed();
}

void AppController::lockParental()
{
    m_parentalUnlocked = false;
    rebuildLibraries();
    recompute();
    Q_EMIT changed();
}

void AppController::setParentalEnabled()
{
    m_parentalUnlocked = true;
    AppSettings changed = settings();
    changed.parental.enabled = false;
    updateSettings(changed);
}
