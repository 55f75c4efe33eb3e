// The section grid and the home page over a 200,000-item catalogue: 20k channels, 150k movies
// and 30k series, with a user who has 500 favourites and 200 history lines.
#include "bench_data.h"
#include "bench_support.h"

#include "core/catalog/home_feed.h"
#include "core/catalog/item_list_index.h"
#include "core/catalog/library_view.h"
#include "core/catalog/visible_items.h"
#include "core/data/directory_json_files.h"
#include "core/data/memory_secret_backend.h"
#include "core/data/user_data.h"
#include "core/util/natural_sort.h"

#include "support/run_task.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sums the bytes glibc reports as handed out: uordblks covers chunks in the arena and hblkhd
// covers blocks given their own mmap. The difference between two calls is the heap a step added.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// There are 20 openings and 24 endings, and 7 prefixes of which three are empty, so three titles
// in seven have no prefix. These sizes are the bounds that title() passes to below().
const char16_t *const kTitleStarts[] = {u"La casa",   u"El último",   u"Noche de",     u"Corazón",
                                        u"Misión",    u"The Dark",    u"Los hijos de", u"El secreto de",
                                        u"Regreso a", u"Camino a",    u"La sombra de", u"El silencio de",
                                        u"Operación", u"Más allá de", u"Lobos de",     u"La chica del",
                                        u"Rey de",    u"Tierra de",   u"El jardín de", u"La guerra de"};
const char16_t *const kTitleEnds[] = {
    u"papel",      u"los sueños", u"invierno",    u"fuego",     u"la montaña", u"acero",
    u"Madrid",     u"la noche",   u"verano",      u"los lobos", u"cristal",    u"sangre",
    u"medianoche", u"Roma",       u"la ciudad",   u"tormenta",  u"valiente",   u"imposible",
    u"olvidados",  u"oscura",     u"la frontera", u"Brooklyn",  u"Tokio",      u"Berlín"};
const char16_t *const kPrefixes[] = {u"", u"", u"", u"ES: ", u"4K ", u"LAT: ", u"VOSE "};
// There are 19 genres. categories() names its ordinary categories after them in turn, so
// kGenres[10], Terror, names the categories with indices 10, 29, 48 and so on.
const char16_t *const kGenres[] = {
    u"Drama",           u"Comedia",  u"Acción",   u"Aventura", u"Animación",     u"Crimen",   u"Documental",
    u"Familia",         u"Fantasía", u"Historia", u"Terror",   u"Música",        u"Misterio", u"Romance",
    u"Ciencia ficción", u"Suspense", u"Bélica",   u"Western",  u"Película de TV"};
// Panels write one or two genres, sometimes three, mostly with commas.
const char16_t *const kSeparators[] = {u", ", u", ", u", ", u" / "};

// Builds a prefix, an opening and an ending, adds a sequel number from 2 to 5 in one title of
// three, then a year from 1960 to 2025, as in ES: La casa papel 3 (1984).
QString title(bench_data::Rng &rng)
{
    QString t = QString::fromUtf16(kPrefixes[rng.below(7)]);
    t += QString::fromUtf16(kTitleStarts[rng.below(20)]);
    t += u' ';
    t += QString::fromUtf16(kTitleEnds[rng.below(24)]);
    if (rng.below(3) == 0)
        t += u' ' + QString::number(rng.below(4) + 2);
    t += u" ("_s + QString::number(1960 + rng.below(66)) + u')';
    return t;
}

QString genre(bench_data::Rng &rng)
{
    QString g = QString::fromUtf16(kGenres[rng.below(19)]);
    // Uses at most two draws. Half the titles keep one genre; of the rest, seven in ten get one
    // more and three in ten get two more, which is about 35 % and 15 % overall. A genre may repeat
    // within a title.
    const int extra = rng.below(10) < 5 ? 0 : rng.below(10) < 7 ? 1 : 2;
    // One separator is drawn per title, so all of a title's genres are joined the same way.
    const QString separator = QString::fromUtf16(kSeparators[rng.below(4)]);
    for (int k = 0; k < extra; ++k)
        g += separator + QString::fromUtf16(kGenres[rng.below(19)]);
    return g;
}

// The first three categories are the premiere ones, named with this year and the last; the rest
// are ES: <genre> <index>. Ids are 1000 × (int(kind) + 1) plus the index, so the kinds stay apart
// while count stays under 1,000.
QList<MediaCategory> categories(MediaKind kind, int count, int year)
{
    QList<MediaCategory> out;
    const QString y = QString::number(year);
    const QString last = QString::number(year - 1);
    const QStringList special =
        kind == MediaKind::series
            ? QStringList{u"Series "_s + y, u"Series "_s + last, u"Netflix"_s}
            : QStringList{u"Estrenos cine "_s + y, u"ESTRENOS "_s + y, u"Estrenos "_s + last};
    for (int i = 0; i < count; ++i) {
        const QString name =
            i < special.size() ? special[i]
                               : u"ES: "_s + QString::fromUtf16(kGenres[i % 19]) + u' ' + QString::number(i);
        out.append(MediaCategory{{}, QString::number(1000 * (int(kind) + 1) + i), name, kind});
    }
    return out;
}

// Every item draws from one Rng in a fixed order. The logo, rating and genre are skipped one time
// in 10, 5 and 8, and a skip saves draws, so changing any branch moves every later item.
QList<MediaItem> onDemand(MediaKind kind, int count, const QList<MediaCategory> &cats, uint64_t seed)
{
    bench_data::Rng rng(seed);
    const QString prefix = kind == MediaKind::series ? u"series-"_s : u"movie-"_s;
    QList<MediaItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        MediaItemFields f;
        f.streamID = QString::number(10000 + i);
        f.id = prefix + f.streamID;
        f.name = title(rng);
        f.kind = kind;
        if (rng.below(10))
            f.logo = Uri::parse(u"http://img.example-cdn.com/t/p/w300/"_s + f.streamID + u".jpg"_s);
        // The premiere categories hold a few hundred items each.
        f.categoryID = cats[rng.below(60) == 0 ? rng.below(3) : rng.below(int(cats.size()))].id;
        if (rng.below(5))
            f.rating = rng.below(100) / 10.0;
        if (rng.below(8))
            f.genre = genre(rng);
        // The year has its own draw, so it need not match the year inside the title.
        f.year = QString::number(1960 + rng.below(66));
        f.addedAt = 1500000000.0 + rng.below(250000000);
        if (kind == MediaKind::movie)
            f.containerExtension = u"mkv"_s;
        items.append(MediaItem(std::move(f)));
    }
    return items;
}

// mediaItems makes every third item a movie, so 30,000 items hold 10,000 movies and exactly 20,000
// channels for a count of 20,000. The size check drops any surplus.
QList<MediaItem> channels(int count)
{
    QList<MediaItem> items;
    for (const MediaItem &i : bench_data::mediaItems(count * 3 / 2)) {
        if (i.kind() == MediaKind::live && items.size() < count)
            items.append(i);
    }
    return items;
}

struct Catalogue
{
    PlaylistContent content;
    QList<MediaItem> all; // every item in one list: the largest list a grid can be given
    // foldedAll[i] is the folded name of all[i], and foldedMovies[i] is that of the i-th movie.
    // filterVisible gets each of them with its matching list, so both orders must stay as built.
    QStringList foldedAll;
    QStringList foldedMovies;

    Catalogue()
    {
        const int year = QDate::currentDate().year();
        const auto movieCats = categories(MediaKind::movie, 200, year);
        const auto seriesCats = categories(MediaKind::series, 80, year);
        // Only movies and series get category lists. The channels keep the category ids mediaItems
        // drew, with no categories set behind them.
        content.setItems(MediaKind::live, channels(20000));
        content.setItems(MediaKind::movie, onDemand(MediaKind::movie, 150000, movieCats, 11));
        content.setItems(MediaKind::series, onDemand(MediaKind::series, 30000, seriesCats, 23));
        content.setCategories(MediaKind::movie, movieCats);
        content.setCategories(MediaKind::series, seriesCats);
        content.rebuildCounts();
        for (MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series})
            all += content.items(kind);
        for (const MediaItem &i : all)
            foldedAll.append(natural_sort::foldText(i.name()));
        for (const MediaItem &i : content.items(MediaKind::movie))
            foldedMovies.append(natural_sort::foldText(i.name()));
    }
};

const Catalogue &catalogue()
{
    // Built on the first call, outside any timed loop, and never freed.
    static const Catalogue *c = new Catalogue;
    return *c;
}

// The playlist id that every record of the user is filed under and that every library call asks
// for.
const QString kPlaylist = u"pl"_s;

// 500 favourites, 100 to watch later, 300 watched, 200 history lines (movies and episodes, some
// of them gone from the catalogue).
struct User
{
    // dir is declared before store, and members are built in declaration order, so dir.path()
    // exists when store is made from it.
    QTemporaryDir dir;
    UserData store{std::make_shared<DirectoryJsonFiles>(dir.path()),
                   std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>())};

    // Ids are drawn at random, so a draw can hit the same item twice. The counters therefore read
    // the libraries as they come out, not these loop counts.
    User()
    {
        const Catalogue &c = catalogue();
        const QList<MediaItem> movies = c.content.items(MediaKind::movie);
        const QList<MediaItem> series = c.content.items(MediaKind::series);
        const QList<MediaItem> live = c.content.items(MediaKind::live);
        bench_data::Rng rng(5);
        for (int i = 0; i < 500; ++i) {
            // i % 5 sends 100 favourites to channels, 100 to series and 300 to movies.
            const QList<MediaItem> &from = i % 5 == 0 ? live : i % 5 == 1 ? series : movies;
            store.toggleFavorite(kPlaylist, from[rng.below(int(from.size()))].id());
        }
        for (int i = 0; i < 100; ++i)
            store.toggleWatchLater(kPlaylist, movies[rng.below(int(movies.size()))].id());
        for (int i = 0; i < 300; ++i) {
            // One line in three is a series, which makes 100 series and 200 movies.
            const QList<MediaItem> &from = i % 3 == 0 ? series : movies;
            store.setWatched(true, kPlaylist, from[rng.below(int(from.size()))].id());
        }
        for (int i = 0; i < 200; ++i) {
            PlaybackRequest r;
            r.playlistID = kPlaylist;
            if (i % 2 == 0) {
                const MediaItem &m = movies[rng.below(int(movies.size()))];
                r.kind = MediaKind::movie;
                // Even lines are movies. Every twentieth line, 10 of the 100, names an id that no
                // item has.
                r.itemID = i % 20 == 0 ? u"movie-gone-%1"_s.arg(i) : m.id();
                r.title = m.name();
            } else {
                const MediaItem &s = series[rng.below(int(series.size()))];
                const int season = 1 + rng.below(5);
                const int episode = 1 + rng.below(12);
                r.kind = MediaKind::series;
                r.itemID = u"episode-%1"_s.arg(900000 + i);
                r.title = s.name() + u" · T%1E%2"_s.arg(season).arg(episode);
                // Of the 100 odd lines, the 67 not divisible by 3 carry the series, season and
                // episode. The other 33 have only the title, built as name · T<season>E<episode>.
                if (i % 3) { // the rest are found by their title
                    r.seriesItemID = s.id();
                    r.seasonNumber = season;
                    r.episodeNumber = episode;
                }
            }
            r.url = *Uri::parse(u"http://line.example-panel.com:8080/movie/u/p/"_s + r.itemID + u".mkv"_s);
            // Positions run from 60 to 3,059 seconds of a 5,400-second runtime.
            store.recordProgress(r, 60 + rng.below(3000), 5400);
        }
        // The constructor waits for the flush, so the store is settled before any timed call reads
        // it.
        test_support::runTask(store.flush(), std::chrono::minutes(1));
    }
};

User &user()
{
    static User *u = new User;
    return *u;
}

// The two calls every change of the user's data runs.
HomeFeed librariesAndFeed(const UserData &data, const PlaylistContent &content, ResolvedLibraries &libraries)
{
    // resolveLibraries runs first because its continueWatching list feeds the exclusion set. Both
    // watched items and items being continued are left out of the feed.
    libraries = library_view::resolveLibraries(data, kPlaylist, content);
    QSet<QString> excluded;
    for (const QString &id : data.watchedIds(kPlaylist))
        excluded.insert(id);
    for (const MediaItem &i : libraries.continueWatching)
        excluded.insert(i.id());
    return HomeFeed::build(content, excluded, {}, libraries.seenMovies, libraries.seenSeries);
}

VisibleResult search(const QList<MediaItem> &items, const QStringList &folded, const QString &text,
                     const visible_items::BlockTest &blocked = {})
{
    // Passes __todas__ as the section's category, no genre, and text as the search. folded must
    // line up index for index with items.
    return visible_items::filterVisible(items, u"__todas__"_s, folded, std::nullopt, {}, blocked, {}, text);
}

// Both words come from the title pieces, La casa and oscura, so titles holding both exist.
const QString kTwoWords = u"casa oscura"_s;

void BM_FilterVisibleTwoWords200k(benchmark::State &state)
{
    const Catalogue &c = catalogue();
    qsizetype total = 0;
    for (auto _ : state) {
        const VisibleResult r = search(c.all, c.foldedAll, kTwoWords);
        // Keeps the match total from the last round for the counter, and DoNotOptimize keeps the
        // result from being dropped.
        total = r.total;
        benchmark::DoNotOptimize(r.items.constData());
    }
    state.counters["matches"] = double(total);
}
BENCHMARK(BM_FilterVisibleTwoWords200k)->Unit(benchmark::kMillisecond);

void BM_FilterVisibleTwoWordsMovies150k(benchmark::State &state)
{
    const Catalogue &c = catalogue();
    // A copy of the movie list is taken once, outside the timing, to pair with foldedMovies.
    const QList<MediaItem> movies = c.content.items(MediaKind::movie);
    qsizetype total = 0;
    for (auto _ : state) {
        const VisibleResult r = search(movies, c.foldedMovies, kTwoWords);
        total = r.total;
        benchmark::DoNotOptimize(r.items.constData());
    }
    state.counters["matches"] = double(total);
}
BENCHMARK(BM_FilterVisibleTwoWordsMovies150k)->Unit(benchmark::kMillisecond);

// With the parental lock on: the block test runs on every item before the search.
void BM_FilterVisibleTwoWordsBlocked200k(benchmark::State &state)
{
    const Catalogue &c = catalogue();
    // The ids are in the form categories() gives. Items with no category are never blocked, and
    // the test runs on each item.
    const QSet<QString> blockedCategories{u"3005"_s, u"3010"_s, u"4004"_s};
    const visible_items::BlockTest blocked = [&](const MediaItem &i) {
        return i.categoryID() && blockedCategories.contains(*i.categoryID());
    };
    for (auto _ : state) {
        const VisibleResult r = search(c.all, c.foldedAll, kTwoWords, blocked);
        benchmark::DoNotOptimize(r.items.constData());
    }
}
BENCHMARK(BM_FilterVisibleTwoWordsBlocked200k)->Unit(benchmark::kMillisecond);

// A whole section without a search: 150k pass, 900 are handed over.
void BM_FilterVisibleAllMovies150k(benchmark::State &state)
{
    const Catalogue &c = catalogue();
    const QList<MediaItem> movies = c.content.items(MediaKind::movie);
    for (auto _ : state) {
        const VisibleResult r = search(movies, c.foldedMovies, {});
        benchmark::DoNotOptimize(r.items.constData());
    }
}
BENCHMARK(BM_FilterVisibleAllMovies150k)->Unit(benchmark::kMillisecond);

void BM_FilterVisibleGenre150k(benchmark::State &state)
{
    const Catalogue &c = catalogue();
    const QList<MediaItem> movies = c.content.items(MediaKind::movie);
    // These ids end in 10 and 29, the indices that categories() names after kGenres[10], Terror.
    // Both the genre text and these ids are handed to the filter.
    const QSet<QString> genreCategories{u"3010"_s, u"3029"_s};
    for (auto _ : state) {
        const VisibleResult r = visible_items::filterVisible(movies, u"__todas__"_s, c.foldedMovies,
                                                            u"Terror"_s, genreCategories, {}, {}, {});
        benchmark::DoNotOptimize(r.items.constData());
    }
}
BENCHMARK(BM_FilterVisibleGenre150k)->Unit(benchmark::kMillisecond);

void BM_LibrariesAndHomeFeed200k(benchmark::State &state)
{
    bench_support::app();
    const Catalogue &c = catalogue();
    User &u = user();
    ResolvedLibraries libraries;
    HomeFeed feed;
    for (auto _ : state) {
        // Each round rebuilds the libraries and the feed from the user's store; the counters
        // report the last round.
        feed = librariesAndFeed(u.store, c.content, libraries);
        benchmark::DoNotOptimize(feed.newestMovies.constData());
    }
    state.counters["continue"] = double(libraries.continueWatching.size());
    state.counters["favorites"] = double(libraries.favorites.size());
    state.counters["seenSeries"] = double(libraries.seenSeries.size());
    state.counters["premieres"] = double(feed.premiereMovies.size() + feed.premiereSeries.size());
    state.counters["suggested"] = double(feed.suggestedMovies.size() + feed.suggestedSeries.size());
}
BENCHMARK(BM_LibrariesAndHomeFeed200k)->Unit(benchmark::kMillisecond);

// A freshly loaded catalogue: the first calls (the libraries, the home feed, a search and a genre
// filter of the movies) derive what they keep for the live, movie and series lists; the heap
// that takes stays while the catalogue does.
void BM_FirstCallsOnANewCatalogue200k(benchmark::State &state)
{
    bench_support::app();
    const Catalogue &c = catalogue();
    User &u = user();
    size_t heap = 0;
    size_t accounted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PlaylistContent fresh; // the same items in new lists
        for (MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
            const QList<MediaItem> old = c.content.items(kind);
            // The range constructor copies into new storage instead of sharing the old list's
            // data, so nothing derived for the old lists is reused.
            fresh.setItems(kind, QList<MediaItem>(old.begin(), old.end()));
            fresh.setCategories(kind, c.content.categories(kind));
        }
        // Taken from fresh, so the search and the genre filter run on the new list.
        const QList<MediaItem> movies = fresh.items(MediaKind::movie);
        const size_t keptBefore = ItemListIndex::keptBytes(); // also lets the last round's go
        // Read after the copies are made, so only what the first calls add is counted.
        const size_t before = heapInUse();
        state.ResumeTiming();

        ResolvedLibraries libraries;
        const HomeFeed feed = librariesAndFeed(u.store, fresh, libraries);
        const VisibleResult r = search(movies, c.foldedMovies, kTwoWords);
        const VisibleResult g =
            visible_items::filterVisible(movies, u"__todas__"_s, c.foldedMovies, u"Terror"_s, {}, {}, {}, {});
        benchmark::DoNotOptimize(r.items.constData());
        benchmark::DoNotOptimize(g.items.constData());
        benchmark::DoNotOptimize(feed.newestMovies.constData());

        state.PauseTiming();
        // heap is the whole growth caused by the calls, and accounted is the part that
        // ItemListIndex::keptBytes reports. Comparing the two shows how much of that growth the
        // index counts.
        heap = heapInUse() - before;
        accounted = ItemListIndex::keptBytes() - keptBefore;
        state.ResumeTiming();
    }
    state.counters["index_heap_MB"] = double(heap) / 1e6;
    state.counters["index_accounted_MB"] = double(accounted) / 1e6;
}
BENCHMARK(BM_FirstCallsOnANewCatalogue200k)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
