#pragma once

#include "core/tmdb/tmdb_person.h"
#include "core/util/json_fwd.h"
#include "core/util/uri.h"
#include "core/util/value_equality.h"

#include <QList>
#include <QString>

#include <optional>
#include <tuple>

// A movie or series as the film database describes it. A search gives a basic record (id, title,
// overview, year, rating, artwork); reading the details gives a complete one with genres, runtime,
// cast, directors (or creators), vote count and trailers.
struct TmdbTitle : ValueEquality<TmdbTitle>
{
    // The version of the details reading that complete records carry; older ones are read again.
    static constexpr qint64 kDetailsVersion = 3;

    qint64 id = 0;
    bool isSeries = false;
    QString title;
    std::optional<QString> overview;
    std::optional<QString> tagline;
    std::optional<Uri> backdrop;
    std::optional<Uri> poster;
    QList<QString> genres;
    std::optional<qint64> runtime; // minutes
    std::optional<QString> year;
    std::optional<double> rating; // vote average, 0 to 10
    QList<TmdbPerson> cast;       // at most 15
    QList<QString> directors;     // directors of a movie, creators of a series; at most 3
    bool complete = false;
    std::optional<qint64> voteCount;
    std::optional<QString> trailerKey;         // the first of trailerKeys
    std::optional<QList<QString>> trailerKeys; // video-site keys, best first; at most 6
    std::optional<qint64> detailsVersion;

    auto props() const
    {
        return std::tie(id, isSeries, title, overview, tagline, backdrop, poster, genres, runtime, year,
                        rating, cast, directors, complete, voteCount, trailerKey, trailerKeys,
                        detailsVersion);
    }

    // The trailers to offer: trailerKeys when it holds any, else trailerKey alone, else none.
    QList<QString> trailerCandidates() const;

    void toJson(json::Writer &w) const;
    static TmdbTitle fromJson(const json::Object &object);
};
