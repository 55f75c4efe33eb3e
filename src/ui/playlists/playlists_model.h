#pragma once

#include "core/models/playlist.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "ui/base/keyed_list_model.h"
#include "ui/base/services_model.h"

// The playlists section: one tile per stored playlist in the store's order, the selected one
// marked. Rows change in place as playlists come and go, so focus stays on its tile.
class PlaylistsModel : public ServicesListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role {
        PlaylistIdRole = Qt::UserRole + 1,
        NameRole,
        SubtitleRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit PlaylistsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QString playlistIdAt(int row) const;
    Q_INVOKABLE int rowOf(const QString &playlistId) const;
    Q_INVOKABLE void select(const QString &playlistId);
    // Removes the playlist with everything that belongs to it; the caller has asked first.
    Q_INVOKABLE void remove(const QString &playlistId);
    // The title of the question before a playlist goes: "Eliminar «name»".
    Q_INVOKABLE QString deleteTitle(const QString &playlistId) const;

    // "Xtream Codes" for an account, else "Archivo o dirección".
    static QString subtitleOf(const Playlist &playlist);

Q_SIGNALS:

private:
    void useServices(UiServices *services) override;
    struct Row
    {
        QString id;
        QString name;
        QString subtitle;
        bool selected = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    void refresh();
    QList<Row> rowsNow() const;

    QList<Row> m_rows;
};
