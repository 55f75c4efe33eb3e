/*
 * Checks how an episode's shown title is built from the panel's title, the series name and an
 * optional film database record, and how an episode's plot, duration and length text are filled
 * in. The helpers episode and named make the two kinds of record that the tables vary, and each
 * table runs one function per row under a trace of that row, so a failing row names itself.
 * display cleans the title and, when nothing real is left, falls back to the word it is given with
 * the episode number. The WithTmdb variants take the record's name only for a generic title, and
 * own gives the cleaned title or nothing.
 */
#include "core/text/episode_title.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a panel episode in season 1 whose title and number vary per case; the number is what a
// generic title falls back to, as in "Episodio 3".
Episode episode(const QString &title, qint64 number = 3)
{
    Episode e;
    e.id = QStringLiteral("881");
    e.episodeID = QStringLiteral("881");
    e.title = title;
    e.seasonNumber = 1;
    e.episodeNumber = number;
    return e;
}

// A film database episode numbered 4 that carries only a name, matching the number 4 the episodes
// get in the tests that use it.
TmdbEpisode named(const QString &name)
{
    TmdbEpisode t;
    t.number = 4;
    t.name = name;
    return t;
}

// Each row's expected text comes from taking the series name, a season-and-episode tag and a year
// out of the title, trimming the edges, and replacing a result that is empty or generic with the
// interface word and the row's number.
TEST(EpisodeTitle, CleanTitles)
{
    struct Case
    {
        const char16_t *series;
        const char16_t *title;
        qint64 number;
        const char16_t *shown;
    };
    // Case and accents do not matter when the series name is matched, as "Élite" against "ELITE"
    // and "  La Casa   " against "la casa" show, and the series' own year is ignored, as with
    // "Dark (2017)". The "Serie  1x05" row keeps both blanks around the removed year, so only the
    // edges are trimmed.
    const std::vector<Case> cases{
        {u"Dark (2017)", u"Dark - S01E03 - Pasado y presente", 3, u"Pasado y presente"},
        // The series name goes only as a whole word.
        {u"Dark", u"Darkness Falls", 3, u"Darkness Falls"},
        {u"Dark", u"Dark2 Origen", 3, u"Dark2 Origen"},
        {u"Dark", u"Dark", 3, u"Episodio 3"},
        // An apostrophe, an underscore and a combining mark belong to the word.
        {u"Dark", u"Dark's Secret", 3, u"Dark's Secret"},
        {u"Dark", u"Dark\u2019s Secret", 3, u"Dark\u2019s Secret"},
        {u"Dark", u"Dark_Matter", 3, u"Dark_Matter"},
        {u"Jose", u"Jose\u0301 y el mar", 3, u"Jose\u0301 y el mar"},
        {u"Élite", u"ELITE: El comienzo", 1, u"El comienzo"},
        {u"  La Casa   ", u"la casa · s2 e10 · Fin", 10, u"Fin"},
        {u"", u"Episodio 4", 4, u"Episodio 4"},
        {u"Narcos", u"Capítulo 7", 7, u"Episodio 7"},
        {u"Narcos", u"CAPÍTULO 7", 7, u"Episodio 7"},
        {u"Narcos", u"episode07", 7, u"Episodio 7"},
        // Only the S-and-E form is a tag; the year goes.
        {u"Otra", u"Serie (2019) 1x05", 5, u"Serie  1x05"},
        {u"Otra", u"   ", 2, u"Episodio 2"},
        {u"Otra", u"S01E02", 2, u"Episodio 2"},
        {u"Otra", u"— Título —", 2, u"Título"},
        {u"Otra", u"Episodio 2: El viaje", 2, u"Episodio 2: El viaje"},
        // What is left once the edges go is generic too.
        {u"Dark", u"Dark - Episodio 3", 3, u"Episodio 3"},
        {u"Otra", u"Capítulo 2 -", 2, u"Episodio 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.title).toStdString());
        // The interface word is passed as "Episodio", so each generic result in the table reads
        // "Episodio" followed by that row's number.
        EXPECT_EQ(episode_title::display(episode(QString::fromUtf16(c.title), c.number),
                                         QStringLiteral("Episodio"), QString::fromUtf16(c.series)),
                  QString::fromUtf16(c.shown));
    }
    // An empty title with another word shows that the fallback uses the word it is given, here
    // "Episode 9", rather than a fixed one.
    EXPECT_EQ(
        episode_title::display(episode(QString(), 9), QStringLiteral("Episode"), QStringLiteral("Dark")),
        QStringLiteral("Episode 9"));
}

// A record's name replaces only a generic panel title, and only when the name is not generic
// itself: "Episode 4" and "Capítulo 4" are refused, while the lower-case "episodio 4" is taken.
TEST(EpisodeTitle, AGenericTitleTakesTheFilmDatabaseName)
{
    struct Case
    {
        const char *what;
        const char16_t *title;
        std::optional<TmdbEpisode> tmdb;
        const char16_t *shown;
    };
    // A record with no name and no record at all both leave the generic title in place.
    const std::vector<Case> cases{
        {"a real name", u"Episodio 4", named(QStringLiteral("El regreso")), u"El regreso"},
        {"a generic name", u"Episodio 4", named(QStringLiteral("Episode 4")), u"Episodio 4"},
        {"a generic Spanish name", u"Episodio 4", named(QStringLiteral("Capítulo 4")), u"Episodio 4"},
        {"generic only as written", u"Episodio 4", named(QStringLiteral("episodio 4")), u"episodio 4"},
        {"no name", u"Episodio 4", TmdbEpisode{}, u"Episodio 4"},
        {"no record", u"Episodio 4", std::nullopt, u"Episodio 4"},
        {"the panel's own title stays", u"Pasado y presente", named(QStringLiteral("El regreso")),
         u"Pasado y presente"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(episode_title::displayWithTmdb(episode(QString::fromUtf16(c.title), 4),
                                                 QStringLiteral("Episodio"), QStringLiteral("Dark"), c.tmdb),
                  QString::fromUtf16(c.shown));
    }
}

// Whether a title is generic does not depend on the interface's word for an episode: the reader
// marks the titles it made up, and the cleaning finds the rest.
TEST(EpisodeTitle, GenericTitlesWhateverTheLanguage)
{
    // madeUp sets the episode's genericTitle flag, and own is what episode_title::own must return,
    // empty for each generic title.
    struct Case
    {
        const char *what;
        const char16_t *title;
        bool madeUp;
        std::optional<QString> own;
    };
    // A flagged title counts as generic even when it reads like a real one, as "Sin título" does,
    // while unflagged titles such as "Episode 4" or "Dark - Episodio 2" are found generic by the
    // cleaning.
    const std::vector<Case> cases{
        {"made up by the reader", u"Episodio 4", true, std::nullopt},
        {"made up, whatever it reads", u"Sin título", true, std::nullopt},
        {"the panel's own episode word", u"Episode 4", false, std::nullopt},
        {"another number", u"Dark - Episodio 2", false, std::nullopt},
        {"a title of its own", u"El regreso", false, QStringLiteral("El regreso")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Episode e = episode(QString::fromUtf16(c.title), 4);
        e.genericTitle = c.madeUp;
        EXPECT_EQ(episode_title::own(e, QStringLiteral("Dark")), c.own);
        // Running display with both words shows the word decides only the fallback text: each
        // generic row gives the word passed with the number 4, and the real title gives itself.
        for (const QString &word : {QStringLiteral("Episodio"), QStringLiteral("Episode")})
            EXPECT_EQ(episode_title::display(e, word, QStringLiteral("Dark")),
                      c.own.value_or(word + QStringLiteral(" 4")));
        // With a record, its name fills in for each generic title, while a title of the episode's
        // own wins over it.
        EXPECT_EQ(episode_title::ownWithTmdb(e, QStringLiteral("Dark"), named(QStringLiteral("La llegada"))),
                  c.own.value_or(QStringLiteral("La llegada")));
    }
}

// enriched takes the plot and the runtime from the record only where the episode's own are missing
// or blank, and never changes the title.
TEST(EpisodeTitle, EnrichedFillsOnlyWhatIsMissing)
{
    TmdbEpisode tmdb;
    tmdb.overview = QStringLiteral("Sinopsis de TMDB");
    tmdb.runtime = 45;

    // An episode with its own plot and duration comes back equal to itself, with a record or
    // without one.
    Episode own = episode(QStringLiteral("Uno"));
    own.plot = QStringLiteral("Trama propia");
    own.durationSeconds = 3000;
    EXPECT_EQ(episode_title::enriched(own, tmdb), own);
    EXPECT_EQ(episode_title::enriched(own, std::nullopt), own);

    Episode blank = episode(QStringLiteral("Dos"));
    // A plot of spaces and a no-break space counts as missing, so the record's overview replaces
    // it.
    blank.plot = QStringLiteral("  \u00A0");
    const Episode filled = episode_title::enriched(blank, tmdb);
    EXPECT_EQ(filled.plot, QStringLiteral("Sinopsis de TMDB"));
    // The record's runtime is in minutes: 45 becomes 45 × 60 = 2700 seconds.
    EXPECT_EQ(filled.durationSeconds, 2700.0);
    EXPECT_EQ(filled.title, blank.title);

    // A zero runtime and a missing overview give nothing to fill in, so both fields stay empty.
    tmdb.runtime = 0;
    tmdb.overview.reset();
    const Episode unchanged = episode_title::enriched(episode(QStringLiteral("Tres")), tmdb);
    EXPECT_FALSE(unchanged.durationSeconds);
    EXPECT_FALSE(unchanged.plot);
}

// No value, a negative one or up to 60 seconds shows nothing; past that the seconds round to whole
// minutes, half up, so 89 s is 1 min and 90 s is 2 min. 3570 s is 59.5 minutes, which rounds to 60
// and reads "1 h", and 5430 s is 90.5 minutes, which rounds to 91 and reads "1 h 31 min".
TEST(EpisodeTitle, Durations)
{
    const std::vector<std::pair<std::optional<double>, const char16_t *>> cases{
        {std::nullopt, nullptr},
        {0, nullptr},
        {60, nullptr},
        {61, u"1 min"},
        {89, u"1 min"},
        {90, u"2 min"},
        {3570, u"1 h"} /* 59.5 minutes */,
        {3600, u"1 h"},
        {5430, u"1 h 31 min"},
        {7200, u"2 h"},
        {-5, nullptr},
    };
    for (const auto &[seconds, text] : cases) {
        // A missing value shows in the trace as -1.
        SCOPED_TRACE(seconds.value_or(-1));
        EXPECT_EQ(episode_title::duration(seconds),
                  text ? std::optional<QString>(QString::fromUtf16(text)) : std::nullopt);
    }
}

} // namespace
