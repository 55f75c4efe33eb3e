/*
 * Produces fixed JSON arrays and an account object for benchmarking Xtream readers. Each list
 * generator seeds its own bench_data::Rng with a constant (11, 12 or 13), so the same arguments
 * always give the same bytes. The detail helpers append random tokens, quoted numbers and title
 * words into one std::string, which starts with '[' and is sized ahead with reserve;
 * detail::finish closes the array and copies it out. Every field draws from the same generator in
 * a fixed order, so adding, removing or reordering a draw changes every value after it.
 */
#pragma once

// Deterministic answers of a large Xtream Codes account, shaped like those of real panels: ids and
// numbers as numbers or texts, escaped slashes, nulls, backdrops as lists, long plots.

#include "bench_data.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace xtream_bench_data {

namespace detail {

inline void appendToken(std::string &out, bench_data::Rng &rng, int length)
{
    // Sixty-two letters and digits; sizeof counts the terminating null, so subtracting one keeps
    // the null out of the draw.
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < length; ++i)
        out += alphabet[rng.below(int(sizeof alphabet - 1))];
}

// Panels often send ids and times as strings, so the number is wrapped in quotes: 42 becomes "42"
// with its quotes.
inline void appendNumberText(std::string &out, qint64 n)
{
    out += '"';
    out += std::to_string(n);
    out += '"';
}

// The caller must have opened the array with '[' and separated its elements with commas. The
// explicit size copies exactly the built bytes.
inline QByteArray finish(std::string &out)
{
    out += ']';
    return QByteArray(out.data(), qsizetype(out.size()));
}

// The words are UTF-8, and some hold multi-byte letters such as río or corazón. The draw of 30
// must match the number of words.
inline const char *word(bench_data::Rng &rng)
{
    static const char *words[] = {"amor",     "noche",   "camino",   "ciudad", "guerra",  "sol",
                                  "misterio", "familia", "invierno", "verdad", "mar",     "fuego",
                                  "sombra",   "río",     "corazón",  "tiempo", "destino", "última",
                                  "dragón",   "secreto", "princesa", "viaje",  "leyenda", "héroe",
                                  "frontera", "cielo",   "venganza", "sueño",  "hermano", "isla"};
    return words[rng.below(30)];
}

inline void appendTitle(std::string &out, bench_data::Rng &rng)
{
    // A title has one to four words. Only the first word is capitalised, and only when it starts
    // with an ASCII lowercase letter, where subtracting 32 turns 'a' into 'A'. "última" starts
    // with a multi-byte letter and is left as it is.
    const int n = 1 + rng.below(4);
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        std::string w = word(rng);
        if (i == 0 && w[0] >= 'a' && w[0] <= 'z')
            w[0] = char(w[0] - 32);
        out += w;
    }
}

} // namespace detail

// Categories: [{"category_id":"<first + i>","category_name":"...","parent_id":0}, ...]; with
// `radioEvery`, every such category is a radio one.
inline QByteArray categories(int count, int firstId, const char *prefix, int radioEvery = 0)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        // With radioEvery 3, positions 2, 5 and 8 are radio categories, named "Radios 3", "Radios
        // 6" and so on. A radioEvery of 0 gives none.
        const bool radio = radioEvery > 0 && i % radioEvery == radioEvery - 1;
        out += R"({"category_id":")" + std::to_string(firstId + i) + R"(","category_name":")" +
               (radio ? std::string("Radios ") : std::string(prefix)) + std::to_string(i + 1) +
               R"(","parent_id":0})";
    }
    return detail::finish(out);
}

// Live streams in `categoryCount` categories from `firstCategory`; about 280 bytes each. One
// channel in a hundred carries "FM" in its name.
inline QByteArray liveStreams(int count, int categoryCount, int firstCategory)
{
    const QStringList names = bench_data::channelNames(count);
    bench_data::Rng rng(11);
    std::string out = "[";
    // 300 bytes per channel against about 280 used, so the string usually grows only once.
    out.reserve(size_t(count) * 300);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        // The category is drawn first, before any other field of the channel.
        const int category = firstCategory + rng.below(categoryCount);
        out += R"({"num":)" + std::to_string(i + 1) + R"(,"name":")";
        out += names[i].toStdString();
        if (rng.below(100) == 0)
            out += " FM";
        out += R"(","stream_type":"live","stream_id":)" + std::to_string(300000 + i);
        // Inside the raw strings, \/ is a JSON escape that reads back as '/'.
        out += R"(,"stream_icon":"http:\/\/picon.example-cdn.net\/)";
        detail::appendToken(out, rng, 8);
        out += R"(.png","epg_channel_id":)";
        // One channel in four has a null EPG id instead of a text.
        if (rng.below(4) == 0) {
            out += "null";
        } else {
            out += '"';
            detail::appendToken(out, rng, 10);
            out += R"(.es")";
        }
        out += R"(,"added":)";
        // The added time lies in [1500000000, 1540000000) and is written as quoted text.
        detail::appendNumberText(out, 1500000000 + rng.below(40000000));
        out += R"(,"category_id":)";
        detail::appendNumberText(out, category);
        out += R"(,"custom_sid":"","tv_archive":0,"direct_source":"","tv_archive_duration":)";
        // Half the channels get the number 0 and half the text "3", so readers must accept both
        // types.
        out += rng.below(2) ? "0" : "\"3\"";
        out += '}';
    }
    return detail::finish(out);
}

// Films; about 330 bytes each. `rich`: with a plot, a year and a genre as well, as the richer
// panels list them (about 560 bytes each).
inline QByteArray movies(int count, int categoryCount, int firstCategory, bool rich = false)
{
    bench_data::Rng rng(12);
    std::string out = "[";
    out.reserve(size_t(count) * 350);
    static const char *extensions[] = {"mp4", "mkv", "avi", "mp4"};
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += R"({"num":)" + std::to_string(i + 1) + R"(,"name":")";
        detail::appendTitle(out, rng);
        // The year in parentheses lies between 1950 and 2024.
        out += " (" + std::to_string(1950 + rng.below(75)) + ")";
        out += R"(","stream_type":"movie","stream_id":)" + std::to_string(1000000 + i);
        out += R"(,"stream_icon":"https:\/\/image.tmdb.org\/t\/p\/w600_and_h900_bestv2\/)";
        detail::appendToken(out, rng, 27);
        // rating is text from "0.0" to "9.9"; rating_5based is an unquoted number from 0.0 to 4.9.
        out += R"(.jpg","rating":")" + std::to_string(rng.below(10)) + '.' + std::to_string(rng.below(10));
        out += R"(","rating_5based":)" + std::to_string(rng.below(5)) + '.' + std::to_string(rng.below(10));
        out += R"(,"added":)";
        detail::appendNumberText(out, 1500000000 + rng.below(40000000));
        out += R"(,"category_id":)";
        detail::appendNumberText(out, firstCategory + rng.below(categoryCount));
        out += R"(,"container_extension":")";
        // mp4 is listed twice, so it comes up in half the films.
        out += extensions[rng.below(4)];
        out += R"(","custom_sid":)";
        // Two films in three get an empty string, one in three null.
        out += rng.below(3) ? "\"\"" : "null";
        // The rich fields draw from the same generator, so turning rich on also changes the values
        // of every later film.
        if (rich) {
            out += R"(,"plot":")";
            const int words = 15 + rng.below(20);
            for (int w = 0; w < words; ++w) {
                if (w)
                    out += ' ';
                out += detail::word(rng);
            }
            // In these ordinary literals "\\/" yields a backslash and a slash, the JSON escape for
            // '/'.
            static const char *genres[] = {
                "Drama",  "Acción, Aventura", "Comedia",           "Crimen \\/ Drama",
                "Terror", "Ciencia ficción",  "Animación, Familia"};
            out += R"(.","year":")" + std::to_string(1950 + rng.below(75)) + R"(","genre":")" +
                   genres[rng.below(7)] + '"';
        }
        out += R"(,"direct_source":""})";
    }
    return detail::finish(out);
}

// Series with plot, cast and backdrops; about 850 bytes each.
inline QByteArray series(int count, int categoryCount, int firstCategory)
{
    bench_data::Rng rng(13);
    std::string out = "[";
    out.reserve(size_t(count) * 900);
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += R"({"num":)" + std::to_string(i + 1) + R"(,"name":")";
        detail::appendTitle(out, rng);
        // Series send null as their stream type.
        out += R"(","stream_type":null,"series_id":)" + std::to_string(50000 + i);
        out += R"(,"cover":"http:\/\/panel.example.com:8080\/images\/)";
        detail::appendToken(out, rng, 27);
        out += R"(_big.jpg","plot":")";
        const int words = 40 + rng.below(30);
        for (int w = 0; w < words; ++w) {
            if (w)
                out += ' ';
            out += detail::word(rng);
        }
        out += R"(.","cast":")";
        for (int c = 0; c < 5; ++c) {
            if (c)
                out += ", ";
            detail::appendTitle(out, rng);
        }
        out += R"(","director":")";
        detail::appendTitle(out, rng);
        // The date draws the year (1990 to 2023), the month (01 to 09) and the day (10 to 19).
        // Draws of 5, 2 and 7 give "1995-03-17".
        out += R"(","genre":"Drama \/ Crimen \/ Misterio","releaseDate":")" +
               std::to_string(1990 + rng.below(34)) + "-0" + std::to_string(1 + rng.below(9)) + "-1" +
               std::to_string(rng.below(10));
        out += R"(","last_modified":)";
        detail::appendNumberText(out, 1500000000 + rng.below(40000000));
        out += R"(,"rating":")" + std::to_string(rng.below(10)) + R"(","rating_5based":)" +
               std::to_string(rng.below(5));
        out += R"(,"backdrop_path":)";
        // One series in four has a null backdrop; the others have a list holding one address.
        if (rng.below(4) == 0) {
            out += "null";
        } else {
            out += R"(["https:\/\/image.tmdb.org\/t\/p\/w1280\/)";
            detail::appendToken(out, rng, 27);
            out += R"(.jpg"])";
        }
        // The run time is text from "20" to "59".
        out += R"(,"youtube_trailer":"","episode_run_time":")" + std::to_string(20 + rng.below(40));
        out += R"(","category_id":)";
        detail::appendNumberText(out, firstCategory + rng.below(categoryCount));
        out += '}';
    }
    return detail::finish(out);
}

inline QByteArray account()
{
    // The adjacent raw literals join into one object with no randomness, returned through
    // QByteArray's conversion from const char*.
    return R"({"user_info":{"username":"demo","password":"demo","message":"","auth":1,"status":"Active",)"
           R"("exp_date":"1900000000","is_trial":"0","active_cons":"0","created_at":"1519083710",)"
           R"("max_connections":"2","allowed_output_formats":["m3u8","ts"]},"server_info":{"url":"127.0.0.1",)"
           R"("port":"80","server_protocol":"http","timezone":"Europe\/Madrid","timestamp_now":1535230020}})";
}

} // namespace xtream_bench_data
