#pragma once

#include "core/models/media_item.h"

#include "ui/widgets/keyed_list_model.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class EpgStore;
class TmdbService;
class UserData;

// The one list model behind every grid and row of items. A new list is applied in place by item
// id (rows removed, inserted and moved, changed ones refreshed), so focus and scroll positions
// survive; only a list with nothing in common with the shown one resets the model.
class MediaItemListModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view models")

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        KindRole,      // MediaKind as an int
        LogoRole,      // address text, empty without one
        YearRole,      // the card's year badge, empty without one
        ProgressRole,  // watched fraction, 0 without history
        WatchedRole,
        FavouriteRole,
        HasHistoryRole,
        SubtitleRole,  // extra lines, parts separated by " · "; empty unless subtitles are shown
        EpgPlaylistRole, // guide key of a live channel, empty without one
        EpgStreamRole,
        PortraitRole,  // films and series: portrait posters
        ItemRole,      // the MediaItem itself, for what asks the film database about it
    };
    Q_ENUM(Role)

    // Where the per-user marks, guide keys and cached years come from.
    struct Context
    {
        const UserData *data = nullptr;
        const EpgStore *guide = nullptr;
        const TmdbService *tmdb = nullptr;
        std::optional<QString> playlistId;
        // Show each item's groupTitle as its subtitle (the continue-watching labels).
        bool subtitles = false;
    };

    explicit MediaItemListModel(QObject *parent = nullptr);

    void setContext(Context context);
    const Context &context() const { return m_context; }

    // Shows `items`, changing the rows in place. Returns false when nothing changed.
    bool setItems(const QList<MediaItem> &items);
    const QList<MediaItem> &items() const { return m_items; }
    // The per-user marks may have changed: the rows read them again.
    void refreshMarks();

    Q_INVOKABLE QString itemIdAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<MediaItem> m_items;
    Context m_context;
};
