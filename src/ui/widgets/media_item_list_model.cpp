#include "ui/widgets/media_item_list_model.h"

#include "core/catalog/library_view.h"
#include "core/data/user_data.h"
#include "core/models/recent_entry.h"
#include "data/image_loader.h"
#include "state/epg_store.h"
#include "ui/widgets/art_image_provider.h"
#include "ui/widgets/media_card_rules.h"

#include <algorithm>

namespace {

bool sameItem(const MediaItem &a, const MediaItem &b)
{
    return a.sharesPayloadWith(b) || a == b;
}

} // namespace

MediaItemListModel::MediaItemListModel(QObject *parent)
    : KeyedListModel(parent)
{}

MediaItemListModel::~MediaItemListModel()
{
    // A fetch in flight goes on; only the queued requests are taken back.
    if (m_guide) {
        for (const EpgKey &key : std::as_const(m_requested))
            m_guide->abandon(key);
    }
}

void MediaItemListModel::setContext(Context context)
{
    const bool subtitlesChanged = context.subtitles != m_context.subtitles;
    const bool sourceChanged = context.playlistId != m_context.playlistId || context.data != m_context.data ||
                               context.guide != m_context.guide || context.tmdb != m_context.tmdb ||
                               context.images != m_context.images;
    m_context = std::move(context);
    if (m_context.images != m_images) {
        disconnect(m_imagesConnection);
        m_images = m_context.images;
        if (m_images) {
            // The caches were cleared: failed addresses are tried again, under new sources.
            m_imagesConnection =
                connect(m_images, &ImageLoader::generationChanged, this, &MediaItemListModel::refreshPictures);
        }
    }
    if (m_context.guide != m_guide) {
        disconnect(m_guideConnection);
        if (m_guide) {
            for (const EpgKey &key : std::as_const(m_requested))
                m_guide->abandon(key);
        }
        m_requested.clear();
        m_guide = m_context.guide;
        if (m_guide)
            m_guideConnection = connect(m_guide, &EpgStore::changed, this, &MediaItemListModel::guideChanged);
    }
    if ((subtitlesChanged || sourceChanged) && !m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1));
    followGuide();
}

bool MediaItemListModel::setItems(const QList<MediaItem> &items)
{
    if (items.isSharedWith(m_items))
        return false;
    const bool changed = applyKeyedRows(
        m_items, items, [](const MediaItem &item) -> const QString & { return item.id(); }, sameItem);
    if (changed)
        followGuide();
    return changed;
}

void MediaItemListModel::showRows(int first, int last)
{
    if (first == m_shownFirst && last == m_shownLast)
        return;
    m_shownFirst = first;
    m_shownLast = last;
    followGuide();
}

std::optional<EpgKey> MediaItemListModel::guideKey(const MediaItem &item) const
{
    return m_context.guide ? m_context.guide->keyForItem(item, m_context.playlistId) : std::nullopt;
}

void MediaItemListModel::followGuide()
{
    QList<EpgKey> keys;
    if (m_guide) {
        const int last = std::min(m_shownLast, int(m_items.size()) - 1);
        for (int row = std::max(0, m_shownFirst); row <= last; ++row) {
            if (std::optional<EpgKey> key = guideKey(m_items[row]); key && !keys.contains(*key))
                keys.append(std::move(*key));
        }
        for (const EpgKey &key : std::as_const(m_requested)) {
            if (!keys.contains(key))
                m_guide->abandon(key);
        }
        for (const EpgKey &key : std::as_const(keys)) {
            if (!m_requested.contains(key))
                m_guide->request(key);
        }
    }
    m_requested = std::move(keys);
}

void MediaItemListModel::guideChanged()
{
    if (!m_guide || m_requested.isEmpty())
        return;
    // While nothing is on air the store is asked again; its freshness rules decide whether that
    // fetches.
    for (const EpgKey &key : std::as_const(m_requested)) {
        if (!m_guide->current(key))
            m_guide->request(key);
    }
    const int last = std::min(m_shownLast, int(m_items.size()) - 1);
    const int first = std::max(0, m_shownFirst);
    if (first <= last)
        Q_EMIT dataChanged(index(first), index(last), {OnAirRole, ProgrammeRole, ProgrammeProgressRole});
}

bool MediaItemListModel::addressFailed(const QString &address) const
{
    return m_failed.contains(address) || (m_images && m_images->hasFailed(address));
}

QString MediaItemListModel::pictureOf(const MediaItem &item) const
{
    if (const auto standIn = m_standIns.constFind(item.id()); standIn != m_standIns.cend())
        return addressFailed(*standIn) ? QString() : *standIn;
    const QString logo = item.logo() ? item.logo()->toString() : QString();
    if (logo.isEmpty() || addressFailed(logo)) {
        askStandIn(item);
        return {};
    }
    return logo;
}

QString MediaItemListModel::sourceOf(const QString &address) const
{
    return art_image_provider::source(address, m_images ? m_images->generation() : 0);
}

void MediaItemListModel::pictureFailed(int row, const QString &source)
{
    if (row < 0 || row >= m_items.size() || source.isEmpty())
        return;
    const MediaItem &item = m_items[row];
    const auto standIn = m_standIns.constFind(item.id());
    QString failed;
    if (standIn != m_standIns.cend()) {
        if (source == sourceOf(*standIn))
            failed = *standIn;
    } else if (item.logo() && source == sourceOf(item.logo()->toString())) {
        failed = item.logo()->toString();
    }
    // A failure reported for a picture that is no longer asked for is ignored.
    if (failed.isEmpty() || m_failed.contains(failed))
        return;
    m_failed.insert(failed);
    Q_EMIT dataChanged(index(row), index(row), {PosterRole, PosterFallbackRole});
}

void MediaItemListModel::askStandIn(const MediaItem &item) const
{
    if (!m_context.tmdb || m_asked.contains(item.id()) || !media_card_rules::tmdbPoster(item, m_context.tmdb))
        return;
    m_asked.insert(item.id());
    // After the frame that asked for the picture, and never from inside data().
    auto *self = const_cast<MediaItemListModel *>(this);
    QMetaObject::invokeMethod(
        self, [self, item, lookups = m_lookups] { self->runStandIn(item, lookups); }, Qt::QueuedConnection);
}

QCoro::Task<> MediaItemListModel::runStandIn(MediaItem item, int generation)
{
    const QPointer<MediaItemListModel> self(this);
    const media_card_rules::PosterLookup lookup = media_card_rules::tmdbPoster(item, m_context.tmdb);
    if (!lookup)
        co_return;
    std::optional<QString> found;
    try {
        found = co_await lookup();
    } catch (...) {
        // A failing lookup leaves the fallback.
        co_return;
    }
    if (!self || generation != m_lookups)
        co_return;
    const QString logo = item.logo() ? item.logo()->toString() : QString();
    if (!found || found->isEmpty() || *found == logo)
        co_return;
    m_standIns.insert(item.id(), *found);
    refreshRowOf(item.id(), {PosterRole, PosterFallbackRole});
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
    for (int row = 0; row < m_items.size(); ++row) {
        if (matches(row)) {
            Q_EMIT dataChanged(index(row), index(row), roles);
            return;
        }
    }
}

void MediaItemListModel::refreshPictures()
{
    m_failed.clear();
    m_asked.clear();
    m_standIns.clear();
    ++m_lookups;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {PosterRole, PosterFallbackRole});
}

std::optional<QString> MediaItemListModel::standInOf(const QString &itemId) const
{
    if (const auto found = m_standIns.constFind(itemId); found != m_standIns.cend())
        return *found;
    return std::nullopt;
}

void MediaItemListModel::refreshMarks()
{
    if (m_items.isEmpty())
        return;
    Q_EMIT dataChanged(index(0), index(count() - 1),
                       {ProgressRole, WatchedRole, FavouriteRole, HasHistoryRole, YearRole, EpgPlaylistRole,
                        EpgStreamRole, OnAirRole, ProgrammeRole, ProgrammeProgressRole});
    followGuide();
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
        return role == EpgPlaylistRole ? key->playlistId : key->streamId;
    }
    case PortraitRole:
        return item.kind() == MediaKind::movie || item.kind() == MediaKind::series;
    case ItemRole:
        return QVariant::fromValue(item);
    case InitialsRole:
        return media_card_rules::initialsOf(item.name());
    case FallbackIconRole:
        return media_card_rules::iconOf(int(item.kind()));
    case SubtitleLinesRole:
        return m_context.subtitles ? media_card_rules::subtitleLines(item.groupTitle().value_or(QString())) : QString();
    case PosterRole: {
        const QString picture = pictureOf(item);
        return picture.isEmpty() ? QString() : sourceOf(picture);
    }
    case PosterFallbackRole:
        return pictureOf(item).isEmpty();
    case OnAirRole:
    case ProgrammeRole:
    case ProgrammeProgressRole: {
        const std::optional<EpgEntry> current = m_guide ? m_guide->current(guideKey(item)) : std::nullopt;
        if (role == OnAirRole)
            return current.has_value();
        if (role == ProgrammeRole)
            return current ? current->title : QString();
        return current ? m_guide->progress(*current) : 0.0;
    }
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
