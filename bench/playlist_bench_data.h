#pragma once

// Deterministic playlists shaped like the large lists users load: extended M3U with the usual
// attributes, Enigma2 bouquets and JSON lists.

#include "bench_data.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace playlist_bench_data {

namespace detail {

inline void appendToken(std::string &out, bench_data::Rng &rng, int length)
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
    for (int i = 0; i < length; ++i)
        out += alphabet[rng.below(int(sizeof alphabet - 1))];
}

// About 150 groups: countries by theme, radio, films and series sections.
inline std::string groupName(int g)
{
    static const char *countries[] = {"ES", "MX", "AR", "FR", "DE", "IT", "UK", "US", "PT", "CO"};
    static const char *themes[] = {"Deportes",     "Noticias",        "Cine",    "Infantil", "Música",
                                   "Documentales", "Entretenimiento", "Fútbol",  "Series",   "Regional",
                                   "Cultura",      "Religión",        "Adultos", "Eventos"};
    if (g < 140)
        return std::string(countries[g % 10]) + "| " + themes[g / 10];
    static const char *special[] = {"Radio FM",       "Radios España",    "VOD | Películas 4K",
                                    "VOD | Estrenos", "Series | Netflix", "Series | HBO",
                                    "Anime",          "Novelas",          "Música |FM|",
                                    "Deportes AM"};
    return special[g - 140];
}

enum class Shape { live, radio, movie, series };

inline Shape shapeOf(int g)
{
    if (g == 140 || g == 141 || g == 148 || g == 149)
        return Shape::radio;
    if (g == 142 || g == 143)
        return Shape::movie;
    if (g >= 144 && g <= 147)
        return Shape::series;
    return Shape::live;
}

// The HTTP options a provider gives some channels (#EXTVLCOPT), a handful of values each.
inline const char *userAgent(int k)
{
    static const char *agents[] = {"Mozilla/5.0 (SMART-TV; Linux; Tizen 6.0) AppleWebKit/538.1 (KHTML, like Gecko)",
                                   "VLC/3.0.18 LibVLC/3.0.18", "okhttp/4.9.3",
                                   "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/120.0"};
    return agents[k % 4];
}

inline const char *referrer(int k)
{
    static const char *referrers[] = {"https://portal.example.tv/", "https://www.example-sports.net/live/",
                                      "https://player.example-cdn.com/embed/"};
    return referrers[k % 3];
}

} // namespace detail

// An extended M3U list of `count` entries as UTF-8, about 290 bytes an entry (58 MB for 200,000),
// as providers write them: tvg-id, tvg-name, tvg-logo and group-title on every entry, tvg-chno on
// most; catch-up attributes (catchup, catchup-days and a catchup-source template, shared or with
// the entry's own address) on a third of the channels; #EXTVLCOPT user-agent and referrer lines and
// #EXTGRP lines on some; about 150 groups, UTF-8 names; addresses with a port and a path, 8% of
// them long https ones with tokens of 32 to 300 characters; live, radio, movie and series entries.
inline QByteArray m3u(int count)
{
    using namespace detail;
    const QStringList names = bench_data::channelNames(count);
    bench_data::Rng rng(1234);
    std::string out;
    out.reserve(size_t(count) * 300);
    out += "#EXTM3U x-tvg-url=\"https://epg.example.net/guide.xml.gz\" "
           "url-tvg=\"https://epg.example.net/guide.xml.gz\"\n";
    for (int i = 0; i < count; ++i) {
        // Groups come in runs, as providers write them.
        const int g = (i / 37 + rng.below(3)) % 150;
        const Shape shape = shapeOf(g);
        const std::string group = groupName(g);
        std::string name = names[i].toStdString();
        if (shape == Shape::series)
            name += " S0" + std::to_string(1 + rng.below(9)) + "E" + std::to_string(10 + rng.below(80));
        const int id = 100000 + i;
        const bool longAddress = rng.below(100) < 8;
        out += "#EXTINF:-1 tvg-id=\"ch";
        out += std::to_string(id);
        out += ".es\" tvg-name=\"";
        out += name;
        out += "\" tvg-logo=\"https://img.example.net/logo/";
        appendToken(out, rng, 10);
        out += ".png\" group-title=\"";
        out += group;
        out += '"';
        if (rng.below(10) < 7) {
            out += " tvg-chno=\"";
            out += std::to_string(i + 1);
            out += '"';
        }
        if (shape == Shape::live && rng.below(3) == 0) {
            switch (rng.below(3)) {
            case 0:
                out += " catchup=\"append\" catchup-days=\"3\" catchup-source=\"?utc={utc}&lutc={lutc}\"";
                break;
            case 1:
                out += " catchup=\"shift\" catchup-days=\"7\"";
                break;
            default:
                out += " catchup=\"default\" catchup-days=\"5\" "
                       "catchup-source=\"http://srv.example.tv:8080/timeshift/usr1/pw2/{duration}/"
                       "{Y}-{m}-{d}:{H}-{M}/";
                out += std::to_string(id);
                out += ".ts\"";
                break;
            }
        }
        out += ',';
        out += name;
        out += '\n';
        if (rng.below(10) == 0) {
            out += "#EXTVLCOPT:http-user-agent=";
            out += userAgent(rng.below(4));
            out += '\n';
        }
        if (rng.below(12) == 0) {
            out += "#EXTVLCOPT:http-referrer=";
            out += referrer(rng.below(3));
            out += '\n';
        }
        if (rng.below(25) == 0)
            out += "#EXTGRP:" + group + "\n";
        if (longAddress) {
            out += "https://cdn";
            out += std::to_string(rng.below(20));
            out += ".example-streams.net:8443/hls/";
            appendToken(out, rng, 32 + rng.below(269));
            out += "/index.m3u8?token=";
            appendToken(out, rng, 32);
        } else {
            out += "http://srv.example.tv:8080/";
            switch (shape) {
            case Shape::movie:
                out += "movie/usr1/pw2/" + std::to_string(id) + ".mkv";
                break;
            case Shape::series:
                out += "series/usr1/pw2/" + std::to_string(id) + ".mp4";
                break;
            case Shape::radio:
                out += "usr1/pw2/" + std::to_string(id) + (rng.below(2) ? ".mp3" : ".aac");
                break;
            case Shape::live:
                out += "live/usr1/pw2/" + std::to_string(id) + ".ts";
                break;
            }
        }
        out += '\n';
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}

// An Enigma2 bouquet of `count` http services with #DESCRIPTION lines, and a few tuner services.
inline QByteArray enigma2(int count)
{
    const QStringList names = bench_data::channelNames(count);
    bench_data::Rng rng(99);
    std::string out = "#NAME IPTV Favoritos (TV)\n";
    for (int i = 0; i < count; ++i) {
        if (i % 1000 == 0)
            out += "#NAME " + detail::groupName(i / 1000 % 150) + "\n";
        if (rng.below(50) == 0)
            out += "#SERVICE 1:0:19:7863:41A:1:C00000:0:0:0:\n";
        std::string name = names[i].toStdString();
        out += "#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//line.example-panel.com%3a8080/live/usr1/pw2/";
        out += std::to_string(100000 + i);
        out += ".ts:";
        if (rng.below(3) != 0)
            out += name;
        out += '\n';
        out += "#DESCRIPTION " + name + "\n";
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}

// A JSON list of `count` channel objects in named sections.
inline QByteArray json(int count)
{
    const QStringList names = bench_data::channelNames(count);
    bench_data::Rng rng(5);
    std::string out = "{";
    for (int i = 0; i < count; ++i) {
        if (i % 1000 == 0) {
            if (i > 0)
                out += "],";
            out += "\"" + detail::groupName(i / 1000 % 150) + "\":[";
        } else {
            out += ',';
        }
        out += "{\"name\":\"" + names[i].toStdString() + "\",\"url\":\"http://srv.example.tv:8080/live/u/p/";
        out += std::to_string(100000 + i);
        out += ".ts\",\"logo\":\"https://img.example.net/logo/";
        detail::appendToken(out, rng, 10);
        out += ".png\",\"tvg-id\":\"ch" + std::to_string(i) + ".es\",\"num\":" + std::to_string(i + 1);
        if (rng.below(4) == 0)
            out += ",\"type\":\"movie\",\"rating\":\"7.5\",\"year\":2021,\"plot\":\"Una historia.\"";
        out += '}';
    }
    out += "]}";
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace playlist_bench_data
