/*
 * Exposes the page's episode rows to QML as a flat list model. setRows hands new rows to
 * applyKeyedRows, which updates m_rows by matching each row's key. data maps each role to one Row
 * field, and roleNames gives QML those fields' names.
 */
#include "ui/detail/episode_list_model.h"

#include "ui/downloads/download_button_model.h"

EpisodeListModel::EpisodeListModel(QObject *parent)
    : KeyedListModel(parent)
{}

void EpisodeListModel::setRows(const QList<Row> &rows)
{
    // The key lambda returns a reference into the row, so keys are compared without copies.
    applyKeyedRows(m_rows, rows, [](const Row &row) -> const QString & { return row.key; });
}

int EpisodeListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant EpisodeListModel::data(const QModelIndex &index, int role) const
{
    // An invalid or out-of-range index gives an empty QVariant.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return row.key;
    case TitleRole:
        return row.title;
    case ResumeRole:
        return row.resume;
    case InfoRole:
        return row.info;
    case PlotRole:
        return row.plot;
    case PictureRole:
        return row.picture;
    case WatchedRole:
        return row.watched;
    case BarRole:
        return row.bar;
    case BarProgressRole:
        return row.barProgress;
    case DownloadRole:
        // Wraps the row's download button pointer so QML receives the object.
        return QVariant::fromValue(row.download);
    }
    return {};
}

QHash<int, QByteArray> EpisodeListModel::roleNames() const
{
    return {{KeyRole, "key"},           {TitleRole, "title"},         {ResumeRole, "resume"},
            {InfoRole, "info"},         {PlotRole, "plot"},           {PictureRole, "picture"},
            {WatchedRole, "watched"},   {BarRole, "bar"},             {BarProgressRole, "barProgress"},
            {DownloadRole, "download"}};
}
