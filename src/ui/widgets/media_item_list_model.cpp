#include "ui/widgets/media_item_list_model.h"

#include "core/data/user_data.h"
#include "core/models/recent_entry.h"
#include "state/epg_store.h"
#include "ui/widgets/media_card_rules.h"

namespace {

bool sameItem(const MediaItem &a, const MediaItem &b)
{
    return a.sharesPayloadWith(b) || a == b;
}

} // namespace

MediaItemListModel::MediaItemListModel(QObject *parent)
    : KeyedListModel(parent)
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
    return applyKeyedRows(
        m_items, items, [](const MediaItem &item) -> const QString & { return item.id(); }, sameItem);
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
    return parent.isValid() ? 0 : int(m_items.size());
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
        return media_card_rules::yearFor(item, m_context.tmdb).value_or(QString());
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
