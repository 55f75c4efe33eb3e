/*
 * Keeps one row per playlist stored in the controller's data, in that order, with the controller's
 * selected playlist marked. The constructor and useServices subscribe to language changes,
 * controller changes and user-data changes; each of these calls refresh, which rebuilds the full
 * row list with rowsNow and hands it to applyKeyedRows keyed by playlist id. The data, role and
 * lookup methods read only the cached rows, while select and remove pass straight on to the
 * controller; a removal runs as a detached coroutine.
 */
#include "ui/playlists/playlists_model.h"

#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"

#include <QPointer>

namespace {

// The remove call discards this task, so no one awaits it and a failure can only be logged here.
// The guarded pointer makes the removal a no-op when the controller is gone before the coroutine
// starts.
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
    : ServicesListModel(parent)
{
    // Subtitles come from localized::tr, so a new language changes the row text and each row has
    // to be rebuilt.
    connect(Localized::shared(), &Localized::languageChanged, this, &PlaylistsModel::refresh);
}

void PlaylistsModel::useServices(UiServices *services)
{
    // With no services or no controller nothing is followed, but refresh still runs and leaves the
    // list empty, because rowsNow returns no rows then.
    if (AppController *controller = services ? services->controller() : nullptr) {
        // The selection is read from the controller and the playlists from its data, so both
        // sources trigger a refresh.
        follow(controller, &AppController::changed, &PlaylistsModel::refresh);
        follow(&controller->data(), &UserData::changes, &PlaylistsModel::refresh);
    }
    refresh();
}

QString PlaylistsModel::subtitleOf(const Playlist &playlist)
{
    if (playlist.kind == PlaylistKind::xtream)
        return QStringLiteral("Xtream Codes");
    return localized::tr(u"Archivo o dirección");
}

QList<PlaylistsModel::Row> PlaylistsModel::rowsNow() const
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return {};
    // A row is marked only when an id is selected and equals the playlist's id; with no selection
    // every row is unselected.
    const std::optional<QString> &selected = controller->selectedPlaylistId();
    QList<Row> rows;
    for (const Playlist &p : controller->data().playlists())
        rows.append({p.id, p.name, subtitleOf(p), selected && *selected == p.id});
    return rows;
}

void PlaylistsModel::refresh()
{
    // Rows are matched by playlist id rather than by position, as the key lambda shows.
    applyKeyedRows(m_rows, rowsNow(), [](const Row &row) -> const QString & { return row.id; });
}

int PlaylistsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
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
    // A row outside 0..size-1 gives an empty id rather than failing.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : QString();
}

int PlaylistsModel::rowOf(const QString &playlistId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == playlistId)
            return i;
    }
    // -1 when no row carries that id.
    return -1;
}

void PlaylistsModel::select(const QString &playlistId)
{
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->selectPlaylist(playlistId);
}

void PlaylistsModel::remove(const QString &playlistId)
{
    // Returns at once; the removal goes on in removeLater.
    if (AppController *controller = services() ? services()->controller() : nullptr)
        (void)removeLater(controller, playlistId);
}

QString PlaylistsModel::deleteTitle(const QString &playlistId) const
{
    const int row = rowOf(playlistId);
    // An id with no row gives an empty name, so the title reads "Eliminar «»".
    const QString name = row >= 0 ? m_rows.at(row).name : QString();
    return localized::tr(u"Eliminar") + QStringLiteral(" «") + name + u'»';
}
