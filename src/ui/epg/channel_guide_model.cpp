/*
 * Builds the rows of one channel's programme guide from the EpgStore that its EpgWatch follows,
 * and tracks which row is expanded. Each refreshed signal and each language change runs rebuild.
 * rebuild recomputes every row and merges the result into the current list by row key. The key
 * setters pass straight through to the watch, which applies the key only once componentComplete
 * has run.
 */
#include "ui/epg/channel_guide_model.h"

#include "core/l10n/localized.h"
#include "core/util/iso_date.h"
#include "state/epg_store.h"
#include "ui/epg/epg_watch.h"

ChannelGuideModel::ChannelGuideModel(QObject *parent)
    : ServicesListModel(parent)
    , m_watch(new EpgWatch(this))
{
    m_watch->setPriority(true);
    connect(m_watch, &EpgWatch::keyChanged, this, &ChannelGuideModel::keyChanged);
    connect(m_watch, &EpgWatch::refreshed, this, &ChannelGuideModel::rebuild);
    connect(Localized::shared(), &Localized::languageChanged, this, &ChannelGuideModel::rebuild);
}

ChannelGuideModel::~ChannelGuideModel() = default;

QString ChannelGuideModel::rowKey(const EpgEntry &entry)
{
    // The start time is part of the key, so two airings with the same programme id get separate
    // rows.
    return entry.id + iso_date::format(entry.start);
}

void ChannelGuideModel::useServices(UiServices *services)
{
    m_watch->setServices(services);
}

QString ChannelGuideModel::playlistId() const
{
    return m_watch->playlistId();
}

void ChannelGuideModel::setPlaylistId(const QString &id)
{
    m_watch->setPlaylistId(id);
}

QString ChannelGuideModel::streamId() const
{
    return m_watch->streamId();
}

void ChannelGuideModel::setStreamId(const QString &id)
{
    m_watch->setStreamId(id);
}

void ChannelGuideModel::componentComplete()
{
    m_watch->componentComplete();
}

void ChannelGuideModel::rebuild()
{
    const EpgStore *store = m_watch->store();
    const std::optional<EpgKey> key = m_watch->key();
    QList<Row> rows;
    // Without both a store and a key, the body stays Loading. With both, an empty list stays
    // Loading until the store reports that the channel has no guide.
    Body body = Body::Loading;
    if (store && key) {
        const Instant now = store->now();
        for (const EpgEntry &entry : store->upcoming(*key)) {
            Row row;
            row.key = rowKey(entry);
            row.timeRange = EpgStore::hour(entry.start) + QStringLiteral(" – ") + EpgStore::hour(entry.end);
            row.title = entry.title;
            row.details = entry.details;
            row.onAir = entry.isNowAt(now);
            // Progress and remaining time are filled in only for the programme on air. Other rows
            // keep 0 and an empty string.
            if (row.onAir) {
                row.progress = entry.progressAt(now);
                row.remaining = EpgStore::remaining(entry, now);
            }
            rows.append(std::move(row));
        }
        if (!rows.isEmpty())
            body = Body::Programmes;
        else if (store->hasNoGuide(*key))
            body = Body::NoGuide;
    }
    // Programmes that ended or went are removed and new ones inserted, so the expanded row and the
    // focus stay where they are.
    applyKeyedRows(m_rows, rows, [](const Row &row) -> const QString & { return row.key; });
    // bodyChanged is sent only on a real change, so a refresh that stays on Programmes sends
    // nothing.
    if (body != m_body) {
        m_body = body;
        Q_EMIT bodyChanged();
    }
}

void ChannelGuideModel::tap(int row)
{
    // Out-of-range rows and rows without details are ignored, so only a row with details can
    // become the expanded one.
    if (row < 0 || row >= m_rows.size() || m_rows[row].details.isEmpty())
        return;
    const QString key = m_rows[row].key;
    // The previous key is kept so that the row being collapsed also gets a dataChanged. Rows are
    // found by key, so both the old and the new row are signalled wherever they now sit.
    const std::optional<QString> before = m_expanded;
    if (m_expanded == key)
        m_expanded.reset();
    else
        m_expanded = key;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].key == key || (before && m_rows[i].key == *before))
            Q_EMIT dataChanged(index(i), index(i), {ExpandedRole});
    }
    Q_EMIT expandedKeyChanged();
}

int ChannelGuideModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChannelGuideModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case RowKeyRole:
        return row.key;
    case TimeRangeRole:
        return row.timeRange;
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case DetailsRole:
        return row.details;
    case HasDetailsRole:
        return !row.details.isEmpty();
    case OnAirRole:
        return row.onAir;
    case ProgressRole:
        return row.progress;
    case RemainingRole:
        return row.remaining;
    case ExpandedRole:
        // This is worked out from m_expanded instead of being stored in Row. An expanded key that
        // matches no current row simply shows on none.
        return m_expanded && *m_expanded == row.key;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelGuideModel::roleNames() const
{
    return {
        {RowKeyRole, "rowKey"},     {TimeRangeRole, "timeRange"},   {TitleRole, "title"},
        {DetailsRole, "details"},   {HasDetailsRole, "hasDetails"}, {OnAirRole, "onAir"},
        {ProgressRole, "progress"}, {RemainingRole, "remaining"},   {ExpandedRole, "expanded"},
    };
}
