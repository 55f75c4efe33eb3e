#include "core/catalog/library_view.h"

#include "core/util/iso_date.h"
#include "core/util/json_writer.h"

#include "catalog_items.h"
#include "support/user_data_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using catalog_test::ids;
using catalog_test::item;
using catalog_test::Language;
using catalog_test::names;
using catalog_test::split;
using library_view::remainingText;
using test_support::runTask;

namespace {

// Playlist id used by every helper and by resolve(); marks and lines filed under any other id must
// stay out of the result.
const QString P = u"pl-1"_s;

// Builds a movie history line for playlist P, watched at a fixed base plus minute minutes, so a
// larger minute is a newer line. Position and duration default to 0. The url's last segment is the
// id's part after the first dash, e.g. "movie-99" gives ".../99.mkv".
RecentEntry entry(const QString &itemId, const QString &title, int minute, double position = 0,
                  double duration = 0)
{
    RecentEntry e;
    e.playlistID = P;
    e.itemID = itemId;
    e.title = title;
    e.kind = MediaKind::movie;
    // The account's address of the stream the id carries.
    e.url = *Uri::parse(u"http://panel.example.com/movie/u/***/"_s + itemId.section(u'-', 1) + u".mkv"_s);
    e.position = position;
    e.duration = duration;
    e.watchedAt = Instant::fromSeconds(1714594500 + minute * 60);
    return e;
}

// Same as entry() but typed as series, with optional series id, season and episode numbers;
// nullopt makes the resolver fall back to the line's title.
RecentEntry episodeEntry(const QString &itemId, const QString &title, int minute,
                         std::optional<QString> seriesId, std::optional<qint64> season,
                         std::optional<qint64> episode, double position, double duration)
{
    RecentEntry e = entry(itemId, title, minute, position, duration);
    e.kind = MediaKind::series;
    e.seriesItemID = std::move(seriesId);
    e.seasonNumber = season;
    e.episodeNumber = episode;
    return e;
}

// Fixed catalogue of one channel, four movies and five series. Names mix case and accents to
// exercise sorting and title matching. "dup-1" stands in both the movie and series lists.
PlaylistContent catalogue()
{
    PlaylistContent content;
    content.setItems(MediaKind::live, {item({.id = u"live-1"_s, .name = u"Uno TV"_s})});
    content.setItems(
        MediaKind::movie,
        {
            item({.id = u"movie-1"_s,
                  .streamID = u"1"_s,
                  .name = u"b película"_s,
                  .kind = MediaKind::movie,
                  .groupTitle = u"Cine"_s}),
            item({.id = u"movie-2"_s, .streamID = u"2"_s, .name = u"Águila"_s, .kind = MediaKind::movie}),
            item({.id = u"movie-3"_s, .streamID = u"3"_s, .name = u"Zeta"_s, .kind = MediaKind::movie}),
            // The same id as a series further on: the series wins.
            item({.id = u"dup-1"_s, .name = u"As a movie"_s, .kind = MediaKind::movie}),
        });
    content.setItems(MediaKind::series,
                     {
                         item({.id = u"series-7"_s, .name = u"La Serie"_s, .kind = MediaKind::series}),
                         item({.id = u"series-8"_s, .name = u"Otra Serie"_s, .kind = MediaKind::series}),
                         item({.id = u"series-9"_s, .name = u"Betas"_s, .kind = MediaKind::series}),
                         item({.id = u"series-10"_s, .name = u"Ñandú Express"_s, .kind = MediaKind::series}),
                         item({.id = u"dup-1"_s, .name = u"As a series"_s, .kind = MediaKind::series}),
                     });
    return content;
}

class ResolveLibrariesTest : public test_support::UserDataTest
{
protected:
    // Serialises the entries as one JSON array into recents.json and reloads the store through
    // runTask, so lines are read the same way as a real history file before resolve() runs.
    void writeHistory(const QList<RecentEntry> &entries)
    {
        std::string out;
        json::Writer w(out);
        w.beginArray();
        for (const RecentEntry &e : entries)
            e.toJson(w);
        w.endArray();
        dir.writeFile(u"recents.json"_s, QByteArray::fromStdString(out));
        runTask(store->load());
    }

    // Always resolves for P against the fixture's own content, which a test may replace first.
    ResolvedLibraries resolve() const { return library_view::resolveLibraries(*store, P, content); }

    // Spanish interface language for the fixture as a whole; tests needing English set their own
    // Language in a narrower scope.
    const Language spanish{AppLanguage::spanish};
    PlaylistContent content = catalogue();
};

TEST_F(ResolveLibrariesTest, MarkedItemsInTheirListsOrder)
{
    // Toggled in this order. "gone" has no catalogue item and is dropped, while "dup-1" resolves
    // to its series entry.
    for (const auto &id : {u"movie-3"_s, u"gone"_s, u"live-1"_s, u"dup-1"_s, u"movie-1"_s})
        store->toggleFavorite(P, id);
    // A mark under another playlist must not reach P's lists.
    store->toggleFavorite(u"pl-2"_s, u"movie-2"_s);
    for (const auto &id : {u"movie-1"_s, u"series-8"_s, u"gone"_s})
        store->toggleWatchLater(P, id); // each goes to the front

    // Watch-later was toggled movie-1, series-8, gone, each to the front, giving gone, series-8,
    // movie-1; dropping gone leaves series-8 movie-1.
    const ResolvedLibraries r = resolve();
    EXPECT_EQ(ids(r.favorites), split(u"movie-3 live-1 dup-1 movie-1"_s));
    EXPECT_EQ(r.favorites[2].name(), u"As a series");
    EXPECT_EQ(ids(r.watchLater), split(u"series-8 movie-1"_s));
    EXPECT_TRUE(r.continueWatching.isEmpty());
    EXPECT_TRUE(r.seenSeries.isEmpty());
    EXPECT_TRUE(r.seenMovies.isEmpty());

    // A playlist with no marks and no history yields a result equal to a default-constructed one.
    EXPECT_EQ(library_view::resolveLibraries(*store, u"pl-3"_s, content), ResolvedLibraries{});
}

TEST_F(ResolveLibrariesTest, AnEpisodeStandsForItsSeriesOnceLabelledInTheInterfaceLanguage)
{
    // Lines sit at minutes 1, 9, 5, 3 and 2. series-7's two lines collapse into one item placed by
    // its newest (minute 9), so the order is series-7, -8, -9, -10.
    writeHistory({
        // Newest first by time, whatever the order of the file.
        episodeEntry(u"episode-201"_s, u"La Serie · T2E1"_s, 1, u"series-7"_s, 2, 1, 100, 2000),
        episodeEntry(u"episode-205"_s, u"La Serie · T2E5"_s, 9, u"series-7"_s, 2, 5, 1480, 2200),
        // Found through its title: no series id, numbers from the title.
        episodeEntry(u"episode-803"_s, u"otra serie · T1E3"_s, 5, std::nullopt, std::nullopt, 3, 0, 0),
        // A series id that is not in the catalogue falls back to the title as well.
        episodeEntry(u"episode-901"_s, u"BETAS · T4E2"_s, 3, u"series-404"_s, std::nullopt, std::nullopt, 0,
                     7200),
        episodeEntry(u"episode-1002"_s, u"ÑANDÚ EXPRESS · T1E2"_s, 2, std::nullopt, std::nullopt,
                     std::nullopt, 0, 0),
    });
    // Expected labels per language. 1480 of 2200 s leaves 720 s, which is 12 min. 0 of 7200 leaves
    // 2 h. Zero durations add no time part, leaving only season and episode.
    const struct
    {
        AppLanguage language;
        QStringList labels;
    } cases[] = {
        {AppLanguage::spanish,
         {u"Vas por T2E5 · quedan 12 min"_s, u"Vas por T1E3"_s, u"Vas por T4E2 · quedan 2 h"_s,
          u"Vas por T1E2"_s}},
        {AppLanguage::english,
         {u"You are on S2E5 · 12 min left"_s, u"You are on S1E3"_s, u"You are on S4E2 · 2 h left"_s,
          u"You are on S1E2"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.language));
        // Sets the interface language for this iteration; resolve() runs after it, so its labels
        // follow it.
        const Language language(c.language);
        const ResolvedLibraries r = resolve();
        EXPECT_EQ(ids(r.continueWatching), split(u"series-7 series-8 series-9 series-10"_s));
        QStringList labels;
        // An absent group title becomes "-", so a missing label shows up as a mismatch.
        for (const MediaItem &i : r.continueWatching)
            labels.append(i.groupTitle().value_or(u"-"_s));
        EXPECT_EQ(labels, c.labels);
        // The item keeps the catalogue's name; only its group title carries the label.
        EXPECT_EQ(r.continueWatching[0].name(), u"La Serie");
        // In progress counts as seen, listed by name and without the label.
        EXPECT_EQ(names(r.seenSeries),
                  (QStringList{u"Betas"_s, u"La Serie"_s, u"Otra Serie"_s, u"Ñandú Express"_s}));
        EXPECT_FALSE(r.seenSeries[0].groupTitle().has_value());
    }
}

TEST_F(ResolveLibrariesTest, ASeriesWithoutAnythingToSayIsListedAsItIs)
{
    // A season but no episode number, and a position and duration that give no remaining time:
    // nothing to add.
    writeHistory(
        {episodeEntry(u"episode-1"_s, u"Episodio suelto"_s, 1, u"series-8"_s, 1, std::nullopt, 10, 50)});
    const ResolvedLibraries r = resolve();
    ASSERT_EQ(r.continueWatching.size(), 1);
    // With nothing to say, the catalogue's series item comes back exactly as it is.
    EXPECT_EQ(r.continueWatching[0], content.items(MediaKind::series)[1]);
}

TEST_F(ResolveLibrariesTest, LinesWithoutASeries)
{
    // Newest line of all (minute 7), but filed under pl-2, so it must not appear.
    RecentEntry otherPlaylist = entry(u"movie-3"_s, u"Zeta"_s, 7);
    otherPlaylist.playlistID = u"pl-2"_s;
    writeHistory({
        otherPlaylist, entry(u"movie-1"_s, u"b película"_s, 6, 0, 5400), // in the catalogue, with time left
        entry(u"movie-2"_s, u"Águila"_s, 5, 5390, 5400),                 // in the catalogue, nothing to say
        entry(u"movie-99"_s, u"Película perdida"_s, 4, 60, 100),         // gone from the catalogue
        entry(u"movie-1"_s, u"b película"_s, 3, 0, 5400),                // listed already
    });

    const ResolvedLibraries r = resolve();
    // The second movie-1 line (minute 3) adds nothing because that id is already listed.
    EXPECT_EQ(ids(r.continueWatching), split(u"movie-1 movie-2 movie-99"_s));
    // 0 of 5400 s leaves 90 minutes, written as hours plus minutes.
    EXPECT_EQ(r.continueWatching[0].groupTitle(), u"quedan 1 h 30 min"_s);
    EXPECT_EQ(r.continueWatching[0].name(), u"b película");
    // 5390 of 5400 s gives no label, so the catalogue item is returned untouched.
    EXPECT_EQ(r.continueWatching[1], content.items(MediaKind::movie)[1]);
    // movie-99 is not in the catalogue, so the line itself becomes the item; its stream id is the
    // whole item id and its address is the line's url.
    const MediaItem &standIn = r.continueWatching[2];
    EXPECT_EQ(standIn.name(), u"Película perdida");
    EXPECT_EQ(standIn.streamID(), u"movie-99");
    EXPECT_EQ(standIn.groupTitle(), u"quedan 1 min"_s);
    EXPECT_EQ(standIn.directURL()->toString(), u"http://panel.example.com/movie/u/***/99.mkv");
    // Movies in progress are not "seen".
    EXPECT_TRUE(r.seenMovies.isEmpty());
}

// Ids of parsed lists are running numbers: after the provider changed the list, the title holding a
// line's id may be another one. The line then stands for its own title, and the holder has no line.
TEST_F(ResolveLibrariesTest, ALineOfATitleThatHeldTheIdBeforeStandsForItself)
{
    // List-style movie whose stream id is the id's numeric suffix and whose address carries an
    // unmasked token.
    const auto listed = [](const QString &id, const QString &name, const QString &file) {
        return item({.id = id,
                     .streamID = id.section(u'-', 1),
                     .name = name,
                     .kind = MediaKind::movie,
                     .directURL = Uri::parse(u"http://cdn.example.com/cine/"_s + file + u"?token=abc"_s)});
    };
    content.setItems(MediaKind::movie, {listed(u"movie-1"_s, u"Lobo"_s, u"lobo.mp4"_s),
                                        listed(u"movie-2"_s, u"Oso"_s, u"oso.mp4"_s)});
    // History line at 600 of 5400 s, its address kept with the token masked.
    const auto line = [](const QString &id, const QString &title, const QString &file, int minute) {
        RecentEntry e = entry(id, title, minute, 600, 5400);
        // Kept with its secret masked.
        e.url = *Uri::parse(u"http://cdn.example.com/cine/"_s + file + u"?token=***"_s);
        return e;
    };
    writeHistory(
        {line(u"movie-1"_s, u"Lobo"_s, u"lobo.mp4"_s, 3), line(u"movie-2"_s, u"Noche"_s, u"noche.mp4"_s, 2)});

    const ResolvedLibraries r = resolve();
    EXPECT_EQ(names(r.continueWatching), (QStringList{u"Lobo"_s, u"Noche"_s}));
    // Lobo's line matches its catalogue address once both are masked, so the catalogue item, with
    // its unmasked token, is used.
    EXPECT_EQ(r.continueWatching[0].directURL(), content.items(MediaKind::movie)[0].directURL())
        << "the list's own item";
    EXPECT_EQ(r.continueWatching[1].directURL()->toString(),
              u"http://cdn.example.com/cine/noche.mp4?token=***"_s);

    const QList<MediaItem> movies = content.items(MediaKind::movie);
    // historyOf matches on address as well as id: Lobo finds its line at 600, and Oso finds
    // nothing despite holding movie-2.
    ASSERT_TRUE(library_view::historyOf(*store, P, movies[0]));
    EXPECT_EQ(library_view::historyOf(*store, P, movies[0])->position, 600);
    EXPECT_FALSE(library_view::historyOf(*store, P, movies[1])) << "Oso holds Noche's id";
    EXPECT_TRUE(library_view::historyOf(*store, P, r.continueWatching[1])) << "the stand-in is Noche's";
}

TEST_F(ResolveLibrariesTest, SeenListsSortByPlainCodeUnits)
{
    writeHistory({episodeEntry(u"episode-71"_s, u"La Serie · T1E1"_s, 1, u"series-7"_s, 1, 1, 0, 0)});
    // Marks on movies, a series, a channel, an unknown id and the shared "dup-1". The channel and
    // the unknown id appear in neither list, and dup-1 counts as a series.
    for (const auto &id :
         {u"movie-3"_s, u"movie-1"_s, u"movie-2"_s, u"series-9"_s, u"live-1"_s, u"gone"_s, u"dup-1"_s})
        store->setWatched(true, P, id);

    const ResolvedLibraries r = resolve();
    // "Z" before "b" before "Á": code units, not the natural order of the screens.
    EXPECT_EQ(names(r.seenMovies), (QStringList{u"Zeta"_s, u"b película"_s, u"Águila"_s}));
    // Code units again: 'A' < 'B' < 'L'. series-7 is here only through its history line.
    EXPECT_EQ(names(r.seenSeries), (QStringList{u"As a series"_s, u"Betas"_s, u"La Serie"_s}));
}

TEST(RemainingText, MinutesAndHoursLeft)
{
    // NaN, infinite or overflowing position or duration must give no text in either language.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // nullptr means no text. Minutes are rounded and 60 becomes an hour: 3571 s is 59.5 min,
    // giving 1 h, and -600 of 7200 counts 7800 s, giving 2 h 10 min.
    const struct
    {
        double position;
        double duration;
        const char16_t *spanish;
        const char16_t *english;
    } cases[] = {
        {60, 100, u"quedan 1 min", u"1 min left"},
        {75, 100, nullptr, nullptr}, // 25 s left
        {70, 100, nullptr, nullptr}, // exactly 30 s left
        {0, 50, nullptr, nullptr},
        {0, 60, nullptr, nullptr},
        {0, 61, u"quedan 1 min", u"1 min left"},
        {0, 150, u"quedan 3 min", u"3 min left"}, // 2.5 rounds up
        {0, 149, u"quedan 2 min", u"2 min left"},
        {1000, 1720, u"quedan 12 min", u"12 min left"},
        {0, 3569, u"quedan 59 min", u"59 min left"},
        {0, 3571, u"quedan 1 h", u"1 h left"},
        {0, 3900, u"quedan 1 h 5 min", u"1 h 5 min left"},
        {-600, 7200, u"quedan 2 h 10 min", u"2 h 10 min left"},
        {nan, 5400, nullptr, nullptr},
        {0, nan, nullptr, nullptr},
        {0, inf, nullptr, nullptr},
        {-inf, 5400, nullptr, nullptr},
        {0, 1e300, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.duration));
        // Watch time is irrelevant here; only position and duration feed the text.
        const RecentEntry e = entry(u"movie-1"_s, u"x"_s, 0, c.position, c.duration);
        {
            // Block-scoped so the Spanish setting covers only this check before English is set for
            // the same line.
            const Language language(AppLanguage::spanish);
            EXPECT_EQ(remainingText(e),
                      c.spanish ? std::optional(QString::fromUtf16(c.spanish)) : std::nullopt);
        }
        const Language language(AppLanguage::english);
        EXPECT_EQ(remainingText(e), c.english ? std::optional(QString::fromUtf16(c.english)) : std::nullopt);
    }
}

TEST(HistoryItem, StandsInForTheLineByKind)
{
    const struct
    {
        QString itemId;
        MediaKind kind;
        MediaKind expectedKind;
        const char16_t *spanish;
        const char16_t *english;
    } cases[] = {
        {u"episode-55"_s, MediaKind::series, MediaKind::movie, u"Episodio", u"Episode"},
        {u"live-1"_s, MediaKind::live, MediaKind::live, u"TV en vivo", u"Live TV"},
        {u"radio-1"_s, MediaKind::radio, MediaKind::radio, u"Radio", u"Radio"},
        {u"movie-1"_s, MediaKind::movie, MediaKind::movie, u"Películas", u"Movies"},
        {u"series-1"_s, MediaKind::series, MediaKind::series, u"Series", u"Series"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.itemId.toStdString());
        RecentEntry e = entry(c.itemId, u"Título"_s, 0);
        e.kind = c.kind;
        e.logo = Uri::parse(u"http://img.example.com/1.png");
        {
            const Language language(AppLanguage::spanish);
            const MediaItem standIn = library_view::historyItem(e);
            EXPECT_EQ(standIn.id(), c.itemId);
            EXPECT_EQ(standIn.streamID(), c.itemId);
            EXPECT_EQ(standIn.name(), u"Título");
            EXPECT_EQ(standIn.kind(), c.expectedKind);
            EXPECT_EQ(standIn.logo(), e.logo);
            EXPECT_EQ(standIn.directURL(), std::optional(e.url));
            EXPECT_EQ(standIn.groupTitle(), QString::fromUtf16(c.spanish));
        }
        const Language language(AppLanguage::english);
        EXPECT_EQ(library_view::historyItem(e).groupTitle(), QString::fromUtf16(c.english));
    }
    RecentEntry noAddress = entry(u"movie-1"_s, u"x"_s, 0);
    noAddress.url = Uri();
    EXPECT_FALSE(library_view::historyItem(noAddress).directURL().has_value());
}

} // namespace
