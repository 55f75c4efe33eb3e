#pragma once

// The anchor catalogues of the start-up and switch figures, as users load them:
//
// - mixed titles as a large Xtream panel lists them, read from its answers by the program's own
//   readers and assembled as a load assembles them: 30 % live channels (every tenth category a
//   radio one, and one channel in a hundred named as a radio station), 50 % films and 20 % series,
//   with everything the panels' lists carry (names, logos, categories, numbers, guide ids,
//   ratings, years, dates, plots, cast, directors, genres and backdrops);
// - a long extended M3U list (playlist_bench_data::m3u) read by the program's loader.
//
// Every picture address can be put on a server of the benchmark's, so that the pictures load as
// a user's do.

#include "playlist_bench_data.h"
#include "xtream_bench_data.h"

#include "core/catalog/catalog_loader.h"
#include "core/parsers/playlist_bytes.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/xtream/xtream_answers.h"

#include <QList>

#include <string>

namespace anchor_catalogue {

struct Shares
{
    int live = 0;
    int movies = 0;
    int series = 0;
};

inline Shares sharesOf(int count)
{
    Shares s;
    s.live = count * 3 / 10;
    s.series = count / 5;
    s.movies = count - s.live - s.series;
    return s;
}

namespace detail {

// Every picture host of the generated data moved to `base` (escaped as the panels write it).
inline QByteArray onPictureServer(QByteArray text, const QString &base, bool escapedSlashes)
{
    if (base.isEmpty())
        return text;
    QByteArray to = base.toUtf8() + "/logo/";
    for (const char *host :
         {"http://picon.example-cdn.net/", "https://image.tmdb.org/t/p/w600_and_h900_bestv2/",
          "https://image.tmdb.org/t/p/w1280/", "http://panel.example.com:8080/images/",
          "https://img.example.net/logo/"}) {
        QByteArray from(host);
        QByteArray replacement = to;
        if (escapedSlashes) {
            from.replace("/", "\\/");
            replacement.replace("/", "\\/");
        }
        text.replace(from, replacement);
    }
    return text;
}

template <typename T, typename Read>
QList<T> readList(const QByteArray &text, Read read)
{
    QList<T> out;
    const std::optional<json::Value> value = json::parse(text);
    if (!value || !value->is_array())
        return out;
    for (const json::Value &element : value->get_array()) {
        if (!element.is_object())
            continue;
        if (std::optional<T> made = read(element.get_object()))
            out.append(std::move(*made));
    }
    return out;
}

inline QList<MediaCategory> categories(const QByteArray &text, MediaKind kind)
{
    return readList<MediaCategory>(
        text, [kind](const json::Object &o) { return xtream_answers::category(o, kind); });
}

} // namespace detail

// The panel's six answers for `count` titles; their total size is the list's size.
struct Answers
{
    QByteArray liveCategories, liveStreams, movieCategories, movies, seriesCategories, series;

    qint64 bytes() const
    {
        return liveCategories.size() + liveStreams.size() + movieCategories.size() + movies.size() +
               seriesCategories.size() + series.size();
    }
};

inline Answers answers(int count, const QString &pictureBase = {})
{
    const Shares s = sharesOf(count);
    Answers a;
    a.liveCategories = xtream_bench_data::categories(300, 1, "Canales ", 10);
    a.liveStreams =
        detail::onPictureServer(xtream_bench_data::liveStreams(s.live, 300, 1), pictureBase, true);
    a.movieCategories = xtream_bench_data::categories(200, 1000, "Películas ");
    a.movies =
        detail::onPictureServer(xtream_bench_data::movies(s.movies, 200, 1000, true), pictureBase, true);
    a.seriesCategories = xtream_bench_data::categories(120, 2000, "Series ");
    a.series = detail::onPictureServer(xtream_bench_data::series(s.series, 120, 2000), pictureBase, true);
    return a;
}

// The catalogue of the answers, as a load of that panel makes it.
inline PlaylistContent mixed(const Answers &a)
{
    PlaylistContent c = catalog_loader::assembleXtream(
        detail::readList<MediaItem>(a.liveStreams, &xtream_answers::liveStream),
        detail::categories(a.liveCategories, MediaKind::live),
        detail::categories(a.movieCategories, MediaKind::movie),
        detail::readList<MediaItem>(a.movies, &xtream_answers::movie),
        detail::readList<MediaItem>(a.series, &xtream_answers::series),
        detail::categories(a.seriesCategories, MediaKind::series));
    c.setUpdatedAt(Clock::system().now());
    return c;
}

// The M3U list of `count` entries, and the catalogue the program's loader reads from it.
struct List
{
    QByteArray text;
    PlaylistContent content;
};

inline List m3u(int count, const QString &pictureBase = {})
{
    List list;
    list.text = detail::onPictureServer(playlist_bench_data::m3u(count), pictureBase, false);
    if (std::optional<PlaylistBytes> bytes = PlaylistBytes::strictUtf8(list.text))
        list.content = catalog_loader::assembleFile(*bytes, PlaylistFormat::auto_).content;
    list.content.setUpdatedAt(Clock::system().now());
    return list;
}

} // namespace anchor_catalogue
