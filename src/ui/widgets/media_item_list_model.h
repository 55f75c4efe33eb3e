#pragma once

#include "core/models/media_item.h"

#include "ui/base/keyed_list_model.h"

#include "state/epg_key.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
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
// It also gives what a card draws besides the item, so that a card needs no helper of its own:
// - the picture to show: the item's logo until it fails, then, for films and series, the film
//   database's poster asked for once per item; nothing (the fallback) while neither is usable.
//   Failed addresses are the artwork loader's as well as those the view reports, and clearing
//   the loader's caches gives them a new try;
// - the programme on air of a live channel for the rows the view shows (showRows()): their guide
//   is requested from the guide store while they are shown and abandoned when they leave, and the
//   rows follow the store's notifications.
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
        InitialsRole,  // the picture's fallback text
        FallbackIconRole, // the picture's fallback icon when there are no initials
        SubtitleLinesRole, // the subtitle's parts, one a line
        PosterRole,    // the image source to draw; empty while the fallback is shown
        PosterFallbackRole, // the fallback is shown (no usable picture)
        OnAirRole,     // a programme is on air on the channel (shown rows only)
        ProgrammeRole, // its title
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
    void guideChanged();
    bool addressFailed(const QString &address) const;
    QString pictureOf(const MediaItem &item) const;
    QString sourceOf(const QString &address) const;
    void askStandIn(const MediaItem &item) const;
    QCoro::Task<> runStandIn(MediaItem item, int generation);
    void refreshPictures();
    void refreshRowOf(const QString &itemId, const QList<int> &roles);

    QList<MediaItem> m_items;
    Context m_context;

    // The guide followed for the shown rows.
    QPointer<EpgStore> m_guide;
    QMetaObject::Connection m_guideConnection;
    int m_shownFirst = 0;
    int m_shownLast = -1;
    QList<EpgKey> m_requested;

    // Pictures: addresses that failed here, stand-ins by item id, items asked about.
    QPointer<ImageLoader> m_images;
    QMetaObject::Connection m_imagesConnection;
    QSet<QString> m_failed;
    QHash<QString, QString> m_standIns;
    mutable QSet<QString> m_asked;
    // Raised when the caches are cleared, so that a late answer is dropped with them.
    int m_lookups = 0;
};
