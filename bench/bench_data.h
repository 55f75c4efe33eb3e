/*
 * Builds catalogue data from seeded generators: channelNames draws names from fixed word tables,
 * and mediaItems pairs those names by index with movie and live fields drawn from a second
 * generator. Each call starts a fresh Rng from a fixed seed, so the output depends only on count
 * and on the order of draws. Adding or moving a draw changes every later item.
 */
#pragma once

// Deterministic, realistic catalogue data for the benchmarks.

#include "core/models/media_item.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace bench_data {

// A small fast generator so that every run sees the same data.
struct Rng
{
    uint64_t state;
    explicit Rng(uint64_t seed)
        : state(seed)
    {}
    // One xorshift64 step with shifts 13, 7 and 17; the value returned is also the new state.
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Gives next() modulo n, so from 0 to n − 1; n must be positive.
    int below(int n) { return int(next() % uint64_t(n)); }
};

// Channel and title names as large playlists carry them: country prefixes, accents, numbers with
// and without leading zeros, quality tags.
inline QStringList channelNames(int count)
{
    // The table sizes 8, 15 and 7 are repeated as the below() bounds in the loop, so an added
    // entry needs its bound changed with it.
    static const char16_t *prefixes[] = {u"ES: ", u"ES| ", u"MX: ", u"AR: ", u"FR: ", u"", u"VIP ", u"4K "};
    static const char16_t *words[] = {u"Canal",    u"Deportes",     u"Películas", u"Música",
                                      u"Niños",    u"Noticias",     u"Cine",      u"Series",
                                      u"Acción",   u"Documentales", u"Fútbol",    u"Telenovelas",
                                      u"Clásicos", u"Información",  u"Señal"};
    static const char16_t *suffixes[] = {u"", u" HD", u" FHD", u" SD", u" (Backup)", u" 1080p", u" ᴴᴰ"};
    Rng rng(42);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString n = QString::fromUtf16(prefixes[rng.below(8)]);
        n += QString::fromUtf16(words[rng.below(15)]);
        n += u' ';
        const int number = rng.below(2000);
        // One number in four is padded to three digits: 7 becomes 007, while 1234 stays whole.
        if (rng.below(4) == 0)
            n += QString::number(number).rightJustified(3, u'0');
        else
            n += QString::number(number);
        if (rng.below(3) == 0) {
            n += u' ';
            n += QString::fromUtf16(words[rng.below(15)]);
        }
        n += QString::fromUtf16(suffixes[rng.below(7)]);
        names.append(n);
    }
    return names;
}

// Indices 0, 3, 6 and so on are movies and the rest are channels, so 30 items give 10 movies.
// Names come from channelNames by index, and the other fields come from this function's own
// Rng(7).
inline std::vector<MediaItem> mediaItems(int count)
{
    const QStringList names = channelNames(count);
    Rng rng(7);
    std::vector<MediaItem> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        MediaItemFields f;
        const bool movie = i % 3 == 0;
        f.kind = movie ? MediaKind::movie : MediaKind::live;
        f.streamID = QString::number(100000 + i);
        f.id = (movie ? QStringLiteral("movie-") : QStringLiteral("live-")) + f.streamID;
        f.name = names[i];
        f.logo = Uri::parse(QStringLiteral("http://logos.example-cdn.com/picons/%1.png").arg(i));
        f.categoryID = QString::number(rng.below(300));
        f.groupTitle = QStringLiteral("Grupo %1").arg(rng.below(300));
        f.directURL = Uri::parse(QStringLiteral("http://line.example-panel.com:8080/%1/user123/pass456/%2.%3")
                                     .arg(movie ? u"movie" : u"live")
                                     .arg(f.streamID)
                                     .arg(movie ? u"mkv" : u"ts"));
        if (movie) {
            f.containerExtension = QStringLiteral("mkv");
            // Ratings run from 0.0 to 9.9 and years from 1980 to 2024.
            f.rating = rng.below(100) / 10.0;
            f.year = QString::number(1980 + rng.below(45));
            f.addedAt = 1600000000.0 + rng.below(100000000);
            f.plot = QStringLiteral("Una historia de %1 con giros inesperados.").arg(names[i]);
        } else {
            f.epgChannelID = QStringLiteral("ch%1.es").arg(i);
            // The number is one above the index in the whole list, so channel numbers skip the
            // places the movies take.
            f.number = i + 1;
        }
        items.emplace_back(std::move(f));
    }
    return items;
}

} // namespace bench_data
