#include "ui/playlists/playlists_model.h"

#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "state/app_controller.h"

#include <QPointer>

#include <algorithm>

namespace {

QCoro::Task<> removeLater(QPointer<AppController> controller, QString playlistId)
{
    if (!controller)
        co_return;
    try {
        auto removing = controller->removePlaylist(std::move(playlistId));
        co_await std::move(removing);
    } catch (const std::exception &e) {
        qWarning("A playlist could not be removed: %s", e.what());
    }
}

} // namespace

PlaylistsModel::PlaylistsModel(QObject *parent)
    : QAbstractListModel(parent)
{
    connect(Localized::shared(), &Localized::languageChanged, this, &PlaylistsModel::refresh);
}

void PlaylistsModel::setServices(UiServices *services)
{
    if (services == m_services)
        return;
    disconnect(m_controllerConnection);
    disconnect(m_dataConnection);
    m_services = services;
    if (AppController *controller = services ? services->controller() : nullptr) {
        m_controllerConnection = connect(controller, &AppController::changed, this, &PlaylistsModel::refresh);
        m_dataConnection = connect(&controller->data(), &UserData::changes, this, &PlaylistsModel::refresh);
    }
    refresh();
    Q_EMIT servicesChanged();
}

QString PlaylistsModel::subtitleOf(const Playlist &playlist)
{
    if (playlist.kind == PlaylistKind::xtream)
        return QStringLiteral("Xtream Codes");
    return localized::tr(u"Archivo o dirección");
}

QList<PlaylistsModel::Row> PlaylistsModel::rowsNow() const
{
    AppController *controller = m_services ? m_services->controller() : nullptr;
    if (!controller)
        return {};
    const std::optional<QString> &selected = controller->selectedPlaylistId();
    QList<Row> rows;
    for (const Playlist &p : controller->data().playlists())
        rows.append({p.id, p.name, subtitleOf(p), selected && *selected == p.id});
    return rows;
}

void PlaylistsModel::refresh()
{
    const QList<Row> next = rowsNow();
    if (next == m_rows)
        return;
    const int before = count();
    // Rows that went, from the end so the indexes stay right.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        const bool kept =
            std::any_of(next.begin(), next.end(), [&](const Row &r) { return r.id == m_rows[i].id; });
        if (!kept) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // The store only appends and removes, so what is left is in order; new ones go in at their place.
    for (int i = 0; i < next.size(); ++i) {
        if (i < m_rows.size() && m_rows[i].id == next[i].id) {
            if (!(m_rows[i] == next[i])) {
                m_rows[i] = next[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        const bool later =
            std::any_of(m_rows.begin() + i, m_rows.end(), [&](const Row &r) { return r.id == next[i].id; });
        if (later) {
            // Another order altogether: start again.
            beginResetModel();
            m_rows = next;
            endResetModel();
            break;
        }
        beginInsertRows({}, i, i);
        m_rows.insert(i, next[i]);
        endInsertRows();
    }
    if (count() != before)
        Q_EMIT countChanged();
}

int PlaylistsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PlaylistsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case PlaylistIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case SubtitleRole:
        return row.subtitle;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistsModel::roleNames() const
{
    return {{PlaylistIdRole, "playlistId"},
            {NameRole, "name"},
            {SubtitleRole, "subtitle"},
            {SelectedRole, "selected"}};
}

QString PlaylistsModel::playlistIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : QString();
}

int PlaylistsModel::rowOf(const QString &playlistId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == playlistId)
            return i;
    }
    return -1;
}

void PlaylistsModel::select(const QString &playlistId)
{
    if (AppController *controller = m_services ? m_services->controller() : nullptr)
        controller->selectPlaylist(playlistId);
}

void PlaylistsModel::remove(const QString &playlistId)
{
    if (AppController *controller = m_services ? m_services->controller() : nullptr)
        (void)removeLater(controller, playlistId);
}

QString PlaylistsModel::deleteTitle(const QString &playlistId) const
{
    const int row = rowOf(playlistId);
    const QString name = row >= 0 ? m_rows.at(row).name : QString();
    return localized::tr(u"Eliminar") + QStringLiteral(" «") + name + u'»';
}
