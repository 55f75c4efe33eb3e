#pragma once

#include "core/models/media_item.h"

#include "ui/base/keyed_list_model.h"
#include "ui/widgets/stand_in_pictures.h"

#include "state/epg_key.h"
#include "state/guide_follower.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class EpgStore;
class ImageLoader;
class TmdbService;
class UserData;

// The one list model behind every grid and row of items. A new list is applied in place by item
// id (rows removed, inserted and moved, changed ones refreshed), so focus and scroll positions
// survive; only a list with nothing in common with the shown one resets the model.
//
// It also gives what a card draws besides the item, so that a card needs no helper of its own: the
// per-user marks, the picture to show (StandInPictures) and the programme on air of a live channel
// for the rows the view shows (showRows()), whose guide is followed while they are shown
// (GuideFollower).
class MediaItemListModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view models")

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        KindRole,     // MediaKind as an int
        LogoRole,     // address text, empty without one
        YearRole,     // the card's year badge, empty without one
        ProgressRole, // watched fraction, 0 without history
        WatchedRole,
        FavouriteRole,
        HasHistoryRole,
        SubtitleRole,    // extra lines, parts separated by " · "; empty unless subtitles are shown
        EpgPlaylistRole, // guide key of a live channel, empty without one
        EpgStreamRole,
        PortraitRole,          // films and series: portrait posters
        ItemRole,              // the MediaItem itself, for what asks the film database about it
        InitialsRole,          // the picture's fallback text
        FallbackIconRole,      // the picture's fallback icon when there are no initials
        SubtitleLinesRole,     // the subtitle's parts, one a line
        PosterRole,            // the image source to draw; empty while the fallback is shown
        PosterFallbackRole,    // the fallback is shown (no usable picture)
        OnAirRole,             // a programme is on air on the channel (shown rows only)
        ProgrammeRole,         // its title
        ProgrammeProgressRole, // how far it has run, 0 to 1
    };
    Q_ENUM(Role)

    // Where the per-user marks, guide keys and cached years come from.
    struct Context
    {
        const UserData *data = nullptr;
        EpgStore *guide = nullptr;
        TmdbService *tmdb = nullptr;
        ImageLoader *images = nullptr;
        std::optional<QString> playlistId;
        // Show each item's groupTitle as its subtitle (the continue-watching labels).
        bool subtitles = false;
    };

    explicit MediaItemListModel(QObject *parent = nullptr);
    ~MediaItemListModel() override;

    void setContext(Context context);
    const Context &context() const { return m_context; }

    // Shows `items`, changing the rows in place. Returns false when nothing changed.
    bool setItems(const QList<MediaItem> &items);
    const QList<MediaItem> &items() const { return m_items; }
    // The per-user marks may have changed: the rows read them again.
    void refreshMarks();

    Q_INVOKABLE QString itemIdAt(int row) const;
    // The row of the item with this id, or -1.
    Q_INVOKABLE int rowOf(const QString &itemId) const;

    // The view shows rows `first` to `last` (none while first > last): their guide is followed.
    Q_INVOKABLE void showRows(int first, int last);
    // The picture of `source` could not be shown in the row.
    Q_INVOKABLE void pictureFailed(int row, const QString &source);
    // The stand-in picture found for an item, for tests; none before one was found.
    std::optional<QString> standInOf(const QString &itemId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::optional<EpgKey> guideKey(const MediaItem &item) const;
    void followGuide();
    void refreshShownRows(const QList<int> &roles);
    void refreshRowOf(const QString &itemId, const QList<int> &roles);

    QList<MediaItem> m_items;
    Context m_context;
    StandInPictures m_pictures;
    // The guide of the shown rows.
    GuideFollower m_guide;
    int m_shownFirst = 0;
    int m_shownLast = -1;
};
