/*
 * Supplies the rows and per-role values of the shared list model, and keeps them current as
 * sources change. setItems() merges a new list by id, setContext() swaps where marks, guide keys
 * and pictures come from, and showRows() records the visible range. These call followGuide(),
 * which recomputes the guide keys of the shown rows. StandInPictures and GuideFollower report back
 * through signals, which become dataChanged for only the poster or programme roles of the rows
 * concerned. data() reads every role on demand, so a refresh never copies state: it only tells the
 * view which roles to read again.
 */
#include "ui/widgets/media_item_list_model.h"

#include "core/catalog/library_view.h"
#include "core/data/user_data.h"
#include "core/models/recent_entry.h"
#include "state/epg_store.h"
#include "ui/widgets/media_card_rules.h"

#include <algorithm>

namespace {

// Two rows with the same id count as unchanged when their items share their payload or compare
// equal. The payload check comes first, so rows handed the same data skip the full comparison.
bool sameItem(const MediaItem &a, const MediaItem &b)
{
    return a.sharesPayloadWith(b) || a == b;
}

} // namespace

MediaItemListModel::MediaItemListModel(QObject *parent)
    : KeyedListModel(parent)
{
    connect(&m_pictures, &StandInPictures::found, this, [this](const QString &itemId) {
        refreshRowOf(itemId, {PosterRole, PosterFallbackRole});
    });
    // Cleared caches may change the picture of any row. The emptiness check matters because with
    // no items, index(count() - 1) would be index(-1).
    connect(&m_pictures, &StandInPictures::cleared, this, [this] {
        if (!m_items.isEmpty())
            Q_EMIT dataChanged(index(0), index(count() - 1), {PosterRole, PosterFallbackRole});
    });
    // Only the shown rows have followed keys, so only they can have a new programme.
    connect(&m_guide, &GuideFollower::changed, this, [this] {
        refreshShownRows({OnAirRole, ProgrammeRole, ProgrammeProgressRole});
    });
}

MediaItemListModel::~MediaItemListModel() = default;

void MediaItemListModel::setContext(Context context)
{
    // Both flags are computed before m_context is overwritten by the move below.
    const bool subtitlesChanged = context.subtitles != m_context.subtitles;
    const bool sourceChanged = context.playlistId != m_context.playlistId || context.data != m_context.data ||
                               context.guide != m_context.guide || context.tmdb != m_context.tmdb ||
                               context.images != m_context.images;
    m_context = std::move(context);
    m_pictures.setImages(m_context.images);
    m_pictures.setTmdb(m_context.tmdb);
    m_guide.setStore(m_context.guide);
    // An empty role list in dataChanged means every role, since a new source can change any of
    // them.
    if ((subtitlesChanged || sourceChanged) && !m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1));
    // Called even when nothing else changed, because the guide store set just above may differ and
    // the followed keys depend on it.
    followGuide();
}

bool MediaItemListModel::setItems(const QList<MediaItem> &items)
{
    // Shared list data cannot differ from the held list, so the keyed merge is skipped and false
    // is returned.
    if (items.isSharedWith(m_items))
        return false;
    // Rows are matched by the id returned from the lambda, and sameItem decides whether a kept row
    // needs a refresh.
    const bool changed = applyKeyedRows(
        m_items, items, [](const MediaItem &item) -> const QString & { return item.id(); }, sameItem);
    // New or moved rows may now fall inside the shown range, so its keys are taken again.
    if (changed)
        followGuide();
    return changed;
}

void MediaItemListModel::showRows(int first, int last)
{
    // The view may report the same range repeatedly, so an unchanged range does not follow the
    // guide again.
    if (first == m_shownFirst && last == m_shownLast)
        return;
    m_shownFirst = first;
    m_shownLast = last;
    followGuide();
}

std::optional<EpgKey> MediaItemListModel::guideKey(const MediaItem &item) const
{
    // With no store there is no key, whatever the item; the optional playlist id is passed on as
    // is.
    return m_context.guide ? m_context.guide->keyForItem(item, m_context.playlistId) : std::nullopt;
}

void MediaItemListModel::followGuide()
{
    QList<EpgKey> keys;
    if (m_guide.store()) {
        // Clamps a range the list may have outgrown. For example, shown rows 0 to 9 over 5 items
        // give last = 4. The initial range 0 to -1, or an empty list, runs no loop.
        const int last = std::min(m_shownLast, int(m_items.size()) - 1);
        for (int row = std::max(0, m_shownFirst); row <= last; ++row) {
            // Several rows can map to one channel key; each key is kept once.
            if (std::optional<EpgKey> key = guideKey(m_items[row]); key && !keys.contains(*key))
                keys.append(std::move(*key));
        }
    }
    // The whole key list is handed over each time, and it is empty when there is no store or no
    // shown row.
    m_guide.follow(std::move(keys));
}

void MediaItemListModel::refreshShownRows(const QList<int> &roles)
{
    // The same clamping as in followGuide(), so an outgrown or empty range emits nothing.
    const int last = std::min(m_shownLast, int(m_items.size()) - 1);
    const int first = std::max(0, m_shownFirst);
    if (first <= last)
        Q_EMIT dataChanged(index(first), index(last), roles);
}

void MediaItemListModel::pictureFailed(int row, const QString &source)
{
    // The row comes from QML and may be stale or out of range after the list changed.
    if (row < 0 || row >= m_items.size())
        return;
    if (m_pictures.pictureFailed(m_items[row], source))
        Q_EMIT dataChanged(index(row), index(row), {PosterRole, PosterFallbackRole});
}

void MediaItemListModel::refreshRowOf(const QString &itemId, const QList<int> &roles)
{
    // The shown rows first: the answer is usually for one of them.
    const auto matches = [&](int row) { return m_items[row].id() == itemId; };
    const int first = std::max(0, m_shownFirst);
    const int last = std::min(m_shownLast, int(m_items.size()) - 1);
    for (int row = first; row <= last; ++row) {
        if (matches(row)) {
            Q_EMIT dataChanged(index(row), index(row), roles);
            return;
        }
    }
    // A full scan for rows outside the shown range. If no row has the id, for example because the
    // item has left the list, nothing is emitted.
    for (int row = 0; row < m_items.size(); ++row) {
        if (matches(row)) {
            Q_EMIT dataChanged(index(row), index(row), roles);
            return;
        }
    }
}

std::optional<QString> MediaItemListModel::standInOf(const QString &itemId) const
{
    return m_pictures.standInOf(itemId);
}

void MediaItemListModel::refreshMarks()
{
    // With no rows there is nothing to refresh, and index(count() - 1) would be invalid.
    if (m_items.isEmpty())
        return;
    // These are the roles read from the user data, the film database cache or the guide keys,
    // which a change of marks can affect. The pictures and names are not included.
    Q_EMIT dataChanged(index(0), index(count() - 1),
                       {ProgressRole, WatchedRole, FavouriteRole, HasHistoryRole, YearRole, EpgPlaylistRole,
                        EpgStreamRole, OnAirRole, ProgrammeRole, ProgrammeProgressRole});
    // The guide keys of the shown rows are taken again together with the refreshed guide roles.
    followGuide();
}

QString MediaItemListModel::itemIdAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items[row].id() : QString();
}

int MediaItemListModel::rowOf(const QString &itemId) const
{
    // An empty id is answered with -1 at once, so it never matches an item whose own id is empty.
    if (itemId.isEmpty())
        return -1;
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(),
                                    [&](const MediaItem &item) { return item.id() == itemId; });
    return found == m_items.cend() ? -1 : int(found - m_items.cbegin());
}

int MediaItemListModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list: a valid parent index has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant MediaItemListModel::data(const QModelIndex &index, int role) const
{
    // A valid index already has a non-negative row, so only the upper bound is checked.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const MediaItem &item = m_items[index.row()];
    // An empty string when there is no playlist; every role that reads marks checks playlistId
    // itself before using this.
    const QString playlist = m_context.playlistId.value_or(QString());
    switch (role) {
    case ItemIdRole:
        return item.id();
    case Qt::DisplayRole:
    case NameRole:
        return item.name();
    case KindRole:
        return int(item.kind());
    case LogoRole:
        return item.logo() ? item.logo()->toString() : QString();
    case YearRole:
        return media_card_rules::yearFor(item, m_context.tmdb).value_or(QString());
    case ProgressRole: {
        // Without user data or a playlist there is no history, so progress is 0.
        if (!m_context.data || !m_context.playlistId)
            return 0.0;
        const std::optional<RecentEntry> entry = library_view::historyOf(*m_context.data, playlist, item);
        return entry ? entry->progress() : 0.0;
    }
    case WatchedRole:
        // Channels and stations carry no seen mark, whatever an older mark says.
        return m_context.data && m_context.playlistId && item.kind() != MediaKind::live &&
               item.kind() != MediaKind::radio && m_context.data->isWatched(playlist, item.id());
    case FavouriteRole:
        return m_context.data && m_context.playlistId && m_context.data->isFavorite(playlist, item.id());
    case HasHistoryRole:
        return m_context.data && m_context.playlistId &&
               library_view::historyOf(*m_context.data, playlist, item).has_value();
    case SubtitleRole:
        return m_context.subtitles ? item.groupTitle().value_or(QString()) : QString();
    case EpgPlaylistRole:
    case EpgStreamRole: {
        if (!m_context.guide)
            return QString();
        const std::optional<EpgKey> key = m_context.guide->keyForItem(item, m_context.playlistId);
        if (!key)
            return QString();
        // Both roles come from the same key, one field each.
        return role == EpgPlaylistRole ? key->playlistId : key->streamId;
    }
    case PortraitRole:
        // Only films and series get portrait cards; every other kind is false.
        return item.kind() == MediaKind::movie || item.kind() == MediaKind::series;
    case ItemRole:
        return QVariant::fromValue(item);
    case InitialsRole:
        return media_card_rules::initialsOf(item.name());
    case FallbackIconRole:
        return media_card_rules::iconOf(int(item.kind()));
    case SubtitleLinesRole:
        return m_context.subtitles ? media_card_rules::subtitleLines(item.groupTitle().value_or(QString()))
                                   : QString();
    case PosterRole: {
        const QString picture = m_pictures.pictureOf(item);
        return picture.isEmpty() ? QString() : m_pictures.sourceOf(picture);
    }
    case PosterFallbackRole:
        return m_pictures.pictureOf(item).isEmpty();
    case OnAirRole:
    case ProgrammeRole:
    case ProgrammeProgressRole: {
        const EpgStore *guide = m_guide.store();
        // Uses the follower's store rather than m_context.guide, and a missing key yields no
        // entry.
        const std::optional<EpgEntry> current = guide ? guide->current(guideKey(item)) : std::nullopt;
        if (role == OnAirRole)
            return current.has_value();
        if (role == ProgrammeRole)
            return current ? current->title : QString();
        // Progress is asked of the store only when an entry is on air; otherwise it is 0.
        return current ? guide->progress(*current) : 0.0;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaItemListModel::roleNames() const
{
    // Overriding replaces the default names, so QML delegates see only these.
    return {
        {ItemIdRole, "itemId"},
        {NameRole, "name"},
        {KindRole, "kind"},
        {LogoRole, "logo"},
        {YearRole, "year"},
        {ProgressRole, "progress"},
        {WatchedRole, "watched"},
        {FavouriteRole, "favourite"},
        {HasHistoryRole, "hasHistory"},
        {SubtitleRole, "subtitle"},
        {EpgPlaylistRole, "epgPlaylistId"},
        {EpgStreamRole, "epgStreamId"},
        {PortraitRole, "portrait"},
        {ItemRole, "item"},
        {InitialsRole, "initials"},
        {FallbackIconRole, "fallbackIcon"},
        {SubtitleLinesRole, "subtitleLines"},
        {PosterRole, "poster"},
        {PosterFallbackRole, "posterFallback"},
        {OnAirRole, "onAir"},
        {ProgrammeRole, "programme"},
        {ProgrammeProgressRole, "programmeProgress"},
    };
}
