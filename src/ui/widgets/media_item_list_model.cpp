#include "ui/widgets/media_item_list_model.h"

#include "core/data/user_data.h"
#include "core/models/recent_entry.h"
#include "state/epg_store.h"
#include "ui/widgets/media_card.h"

#include <QHash>
#include <QSet>

namespace {

// Beyond this many moves a reorder is shown afresh: finding each moved row is a linear search.
constexpr int kMaxMoves = 64;

bool sameItem(const MediaItem &a, const MediaItem &b)
{
    return a.sharesPayloadWith(b) || a == b;
}

} // namespace

MediaItemListModel::MediaItemListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void MediaItemListModel::setContext(Context context)
{
    const bool subtitlesChanged = context.subtitles != m_context.subtitles;
    const bool sourceChanged = context.playlistId != m_context.playlistId || context.data != m_context.data ||
                               context.guide != m_context.guide || context.tmdb != m_context.tmdb;
    m_context = std::move(context);
    if ((subtitlesChanged || sourceChanged) && !m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1));
}

bool MediaItemListModel::setItems(const QList<MediaItem> &items)
{
    if (items.isSharedWith(m_items))
        return false;
    const int before = count();
    bool changed = false;
    if (m_items.isEmpty() && items.isEmpty()) {
        m_items = items;
        return false;
    }
    if (m_items.isEmpty() || items.isEmpty()) {
        reset(items);
        changed = true;
    } else {
        changed = applyDifference(items);
    }
    // From here on the shown list is the one handed in, so the next same list is seen at once.
    m_items = items;
    if (count() != before)
        Q_EMIT countChanged();
    return changed;
}

void MediaItemListModel::reset(const QList<MediaItem> &items)
{
    beginResetModel();
    m_items = items;
    ++m_resets;
    endResetModel();
}

bool MediaItemListModel::applyDifference(const QList<MediaItem> &items)
{
    // Ids of the new list, with their positions; a list with repeated ids is shown afresh.
    QHash<QString, int> wanted;
    wanted.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        if (wanted.contains(items[i].id())) {
            reset(items);
            return true;
        }
        wanted.insert(items[i].id(), i);
    }
    int common = 0;
    QSet<QString> shownIds;
    shownIds.reserve(m_items.size());
    for (const MediaItem &item : std::as_const(m_items)) {
        shownIds.insert(item.id());
        if (wanted.contains(item.id()))
            ++common;
    }
    if (common == 0 || shownIds.size() != m_items.size()) {
        reset(items);
        return true;
    }

    bool changed = false;
    // Rows that go, from the end, in runs.
    for (int end = int(m_items.size()) - 1; end >= 0;) {
        if (wanted.contains(m_items[end].id())) {
            --end;
            continue;
        }
        int start = end;
        while (start > 0 && !wanted.contains(m_items[start - 1].id()))
            --start;
        beginRemoveRows({}, start, end);
        m_items.remove(start, end - start + 1);
        endRemoveRows();
        changed = true;
        end = start - 1;
    }

    // Every row left is wanted: walk the new order, inserting what is new and moving what is out
    // of place.
    int moves = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (i < m_items.size() && m_items[i].id() == items[i].id()) {
            if (!sameItem(m_items[i], items[i])) {
                m_items[i] = items[i];
                Q_EMIT dataChanged(index(i), index(i));
                changed = true;
            }
            continue;
        }
        if (!shownIds.contains(items[i].id())) {
            // A run of new rows.
            int last = i;
            while (last + 1 < items.size() && !shownIds.contains(items[last + 1].id()))
                ++last;
            beginInsertRows({}, i, last);
            m_items.insert(i, last - i + 1, MediaItem());
            for (int k = i; k <= last; ++k)
                m_items[k] = items[k];
            endInsertRows();
            changed = true;
            i = last;
            continue;
        }
        if (++moves > kMaxMoves) {
            reset(items);
            return true;
        }
        int from = i + 1;
        while (from < m_items.size() && m_items[from].id() != items[i].id())
            ++from;
        if (from >= m_items.size()) {
            reset(items);
            return true;
        }
        beginMoveRows({}, from, from, {}, i);
        m_items.move(from, i);
        endMoveRows();
        if (!sameItem(m_items[i], items[i])) {
            m_items[i] = items[i];
            Q_EMIT dataChanged(index(i), index(i));
        }
        changed = true;
    }
    return changed;
}

void MediaItemListModel::refreshMarks()
{
    if (m_items.isEmpty())
        return;
    Q_EMIT dataChanged(index(0), index(count() - 1),
                       {ProgressRole, WatchedRole, FavouriteRole, HasHistoryRole, YearRole, EpgPlaylistRole,
                        EpgStreamRole});
}

QString MediaItemListModel::itemIdAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items[row].id() : QString();
}

int MediaItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant MediaItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const MediaItem &item = m_items[index.row()];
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
        return media_card::yearFor(item, m_context.tmdb).value_or(QString());
    case ProgressRole: {
        if (!m_context.data || !m_context.playlistId)
            return 0.0;
        const std::optional<RecentEntry> entry = m_context.data->recentEntry(playlist, item.id());
        return entry ? entry->progress() : 0.0;
    }
    case WatchedRole:
        return m_context.data && m_context.playlistId && m_context.data->isWatched(playlist, item.id());
    case FavouriteRole:
        return m_context.data && m_context.playlistId && m_context.data->isFavorite(playlist, item.id());
    case HasHistoryRole:
        return m_context.data && m_context.playlistId &&
               m_context.data->recentEntry(playlist, item.id()).has_value();
    case SubtitleRole:
        return m_context.subtitles ? item.groupTitle().value_or(QString()) : QString();
    case EpgPlaylistRole:
    case EpgStreamRole: {
        if (!m_context.guide)
            return QString();
        const std::optional<EpgKey> key = m_context.guide->keyForItem(item, m_context.playlistId);
        if (!key)
            return QString();
        return role == EpgPlaylistRole ? key->playlistId : key->streamId;
    }
    case PortraitRole:
        return item.kind() == MediaKind::movie || item.kind() == MediaKind::series;
    case ItemRole:
        return QVariant::fromValue(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaItemListModel::roleNames() const
{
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
    };
}
