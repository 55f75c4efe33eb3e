#pragma once

#include "ui/widgets/media_card_rules.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

class ImageLoader;
class MediaItem;
class TmdbService;

// The pictures that a list's cards draw: an item's logo until it fails, then, for films and series,
// the film database's poster asked for once per item; nothing (the fallback) while neither is
// usable. Failed addresses are the artwork loader's as well as those the view reports, and clearing
// the loader's caches gives them a new try.
class StandInPictures : public QObject
{
    Q_OBJECT

public:
    explicit StandInPictures(QObject *parent = nullptr);

    // Where pictures load and stand-ins are asked for; none for either leaves it out.
    void setImages(ImageLoader *images);
    void setTmdb(TmdbService *tmdb) { m_tmdb = tmdb; }

    // The address of the item's picture; empty while the fallback shows. A missing or failed logo
    // asks for a stand-in, once, after the current frame (never from inside the caller).
    QString pictureOf(const MediaItem &item) const;
    // The image source the view loads for an address.
    QString sourceOf(const QString &address) const;
    // The view could not show `source` for the item. True when that was the item's picture, which
    // now gives way to a stand-in or the fallback; a failure of a picture no longer asked for is
    // ignored.
    bool pictureFailed(const MediaItem &item, const QString &source);
    // The stand-in found for an item, for tests; none before one was found.
    std::optional<QString> standInOf(const QString &itemId) const;

    // Runs a stand-in lookup for the picture of `url`: the address it yields, or none when it finds
    // nothing, yields `url` itself or fails (a failing lookup leaves the fallback).
    static QCoro::Task<std::optional<QString>> lookUp(media_card_rules::PosterLookup lookup, QString url);

Q_SIGNALS:
    // A stand-in was found for the item.
    void found(const QString &itemId);
    // The loader's caches were cleared: every picture may have changed.
    void cleared();

private:
    bool addressFailed(const QString &address) const;
    void askStandIn(const MediaItem &item) const;
    QCoro::Task<> runStandIn(MediaItem item, int generation);
    void clear();

    QPointer<ImageLoader> m_images;
    QMetaObject::Connection m_imagesConnection;
    TmdbService *m_tmdb = nullptr;
    // Addresses that failed here, stand-ins by item id, items asked about.
    QSet<QString> m_failed;
    QHash<QString, QString> m_standIns;
    mutable QSet<QString> m_asked;
    // Raised when the caches are cleared, so that a late answer is dropped with them.
    int m_lookups = 0;
};
