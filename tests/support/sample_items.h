/*
 * Builds one media item for tests with every field set, including non-ASCII text, three parsed
 * addresses, numbers and a timestamp, so that a round trip can show no field is lost.
 */
#pragma once

#include "core/models/media_item.h"

namespace test_support {

// An item with every field present.
inline MediaItemFields fullMediaItemFields()
{
    MediaItemFields f;
    f.id = QStringLiteral("movie-17");
    f.streamID = QStringLiteral("17");
    f.name = QStringLiteral("Película");
    f.kind = MediaKind::movie;
    f.logo = Uri::parse(u"http://img.example.com/17.jpg");
    f.categoryID = QStringLiteral("4");
    f.groupTitle = QStringLiteral("Estrenos");
    f.directURL = Uri::parse(u"http://host.example.com:8080/movie/17.mkv");
    f.containerExtension = QStringLiteral("mkv");
    f.epgChannelID = QStringLiteral("uno.es");
    f.number = 3;
    f.rating = 7.5;
    f.plot = QStringLiteral("Trama");
    f.year = QStringLiteral("2021");
    f.cast = QStringLiteral("Reparto");
    f.director = QStringLiteral("Dirección");
    f.genre = QStringLiteral("Drama");
    f.durationSeconds = 5400;
    f.addedAt = 1714594500;
    f.backdrop = Uri::parse(u"http://img.example.com/17-b.jpg");
    return f;
}

} // namespace test_support
