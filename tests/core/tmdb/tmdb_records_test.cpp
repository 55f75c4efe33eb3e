/*
 * Tests the JSON form of TmdbTitle, TmdbEpisode and TmdbPerson, and the text of TmdbError. Records
 * are written with json_write::encode and read with fromJson. The round trips must give back equal
 * records. Keys follow field order, and optional keys appear only when set. Reading accepts values
 * of the wrong type. It keeps what it can use and drops or defaults the rest. TrailerCandidates
 * picks between the list of trailer keys and the single key.
 */
#include "core/models/json_write.h"
#include "core/tmdb/tmdb_episode.h"
#include "core/tmdb/tmdb_error.h"
#include "core/tmdb/tmdb_person.h"
#include "core/tmdb/tmdb_title.h"
#include "core/util/json.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

json::Object object(const char *text)
{
    // Throws for text that does not parse as a JSON object, so the test fails at once.
    auto v = json::parse(QByteArray(text));
    if (!v || !v->is_object())
        throw std::runtime_error("not an object");
    return std::move(v->get_object());
}

template <typename Record>
Record roundTrip(const Record &r)
{
    // Encodes and then reads back, so equality with the input shows that no field was lost or
    // changed.
    return Record::fromJson(object(json_write::encode(r).constData()));
}

TmdbTitle everyField()
{
    TmdbTitle t;
    t.id = 550;
    t.isSeries = true;
    t.title = QStringLiteral("El club de la pelea");
    t.overview = QStringLiteral("Un oficinista insomne…");
    t.tagline = QStringLiteral("Mischief. Mayhem. Soap.");
    t.backdrop = Uri::parse(u"https://images.example.test/t/p/w1280/b.jpg");
    t.poster = Uri::parse(u"https://images.example.test/t/p/w500/p.jpg");
    t.genres = {QStringLiteral("Drama"), QStringLiteral("Suspense")};
    t.runtime = 139;
    t.year = QStringLiteral("1999");
    t.rating = 8.433;
    TmdbPerson norton;
    norton.id = 819;
    norton.name = QStringLiteral("Edward Norton");
    norton.character = QStringLiteral("The Narrator");
    norton.photo = Uri::parse(u"https://images.example.test/t/p/w185/n.jpg");
    // One cast member has every field; the other is built by named(), with only a name.
    t.cast = {norton, TmdbPerson::named(QStringLiteral("Helena Bonham Carter"))};
    t.directors = {QStringLiteral("David Fincher")};
    t.complete = true;
    t.voteCount = 26279;
    t.trailerKey = QStringLiteral("O-b2VfmmbyA");
    t.trailerKeys = QList<QString>{QStringLiteral("O-b2VfmmbyA"), QStringLiteral("qtRKdVHc-cE")};
    t.detailsVersion = 3;
    return t;
}

TEST(TmdbRecords, WrittenAndReadBackTheyAreEqual)
{
    const TmdbTitle full = everyField();
    EXPECT_EQ(roundTrip(full), full);
    // A record with nothing set must round-trip as well.
    EXPECT_EQ(roundTrip(TmdbTitle{}), TmdbTitle{});

    TmdbEpisode e;
    e.number = 3;
    e.name = QStringLiteral("Pasado y presente");
    e.overview = QStringLiteral("…");
    e.still = Uri::parse(u"https://images.example.test/t/p/w300/s.jpg");
    e.runtime = 52;
    EXPECT_EQ(roundTrip(e), e);
    EXPECT_EQ(roundTrip(TmdbEpisode{}), TmdbEpisode{});
}

TEST(TmdbRecords, KeysFollowTheFieldOrderAndOptionalOnesOnlyWhenSet)
{
    TmdbTitle basic;
    basic.id = 7;
    basic.title = QStringLiteral("Dune");
    basic.year = QStringLiteral("2021");
    // Unset optional fields are left out, but empty lists and false flags are still written.
    EXPECT_EQ(json_write::encode(basic),
              QByteArray(R"({"id":7,"isSeries":false,"title":"Dune","genres":[],"year":"2021","cast":[],)"
                         R"("directors":[],"complete":false})"));
    EXPECT_EQ(json_write::encode(TmdbPerson::named(QStringLiteral("Ana"))),
              QByteArray(R"({"id":0,"name":"Ana"})"));
    // An episode with nothing set writes only its number.
    EXPECT_EQ(json_write::encode(TmdbEpisode{}), QByteArray(R"({"number":0})"));
}

TEST(TmdbRecords, ReadingIsLenient)
{
    // The id given as the string "12" is read as the number 12.
    const TmdbTitle sparse = TmdbTitle::fromJson(object(R"({"id":"12","title":"Solo"})"));
    TmdbTitle expected;
    expected.id = 12;
    expected.title = QStringLiteral("Solo");
    EXPECT_EQ(sparse, expected);

    const TmdbTitle odd = TmdbTitle::fromJson(
        object(R"({"genres":["Drama",18,null,"Crimen"],"directors":"Fincher","isSeries":"sí","complete":1,)"
               R"("cast":[{"name":"A"},"B",{"id":2}],"rating":"7,5","overview":"  ","trailerKeys":[],)"
               R"("trailerKey":"k1","runtime":"121 min","poster":""})"));
    // Genres that are not strings are dropped one by one.
    EXPECT_EQ(odd.genres, (QList<QString>{QStringLiteral("Drama"), QStringLiteral("Crimen")}));
    // Directors given as a single string, not a list, give an empty list.
    EXPECT_TRUE(odd.directors.isEmpty());
    EXPECT_TRUE(odd.isSeries);
    EXPECT_TRUE(odd.complete);
    // One of the three cast entries is dropped, and the second one kept has no name.
    ASSERT_EQ(odd.cast.size(), 2);
    EXPECT_EQ(odd.cast[1].name, QString());
    // "7,5", with a decimal comma, is read as 7.5.
    EXPECT_EQ(odd.rating, 7.5);
    // An overview made only of blanks counts as absent, as do "121 min" for runtime and an empty
    // poster.
    EXPECT_FALSE(odd.overview);
    EXPECT_FALSE(odd.runtime);
    EXPECT_FALSE(odd.poster);
    // An empty list of keys is kept as such; the single key stands in for it.
    ASSERT_TRUE(odd.trailerKeys);
    EXPECT_TRUE(odd.trailerKeys->isEmpty());
    EXPECT_EQ(odd.trailerCandidates(), QList<QString>{QStringLiteral("k1")});

    // A trailerKeys value that is not a list is ignored.
    EXPECT_FALSE(TmdbTitle::fromJson(object(R"({"trailerKeys":"k1"})")).trailerKeys);
    EXPECT_FALSE(TmdbTitle::fromJson(object(R"({"isSeries":"maybe"})")).isSeries);
    // Not finite: a file could not hold it.
    EXPECT_FALSE(TmdbTitle::fromJson(object(R"({"rating":"1e400"})")).rating);

    // A blank character counts as absent, and a missing name becomes empty.
    const TmdbPerson person = TmdbPerson::fromJson(object(R"({"id":3,"character":"   "})"));
    EXPECT_EQ(person.name, QString());
    EXPECT_FALSE(person.character);
    // An episode without a number gets 0.
    EXPECT_EQ(TmdbEpisode::fromJson(object(R"({"name":"Piloto"})")).number, 0);
}

TEST(TmdbRecords, TrailerCandidates)
{
    TmdbTitle t;
    EXPECT_TRUE(t.trailerCandidates().isEmpty());
    t.trailerKey = QStringLiteral("a");
    EXPECT_EQ(t.trailerCandidates(), QList<QString>{QStringLiteral("a")});
    // Once set, the list of keys wins over the single key.
    t.trailerKeys = QList<QString>{QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(t.trailerCandidates(), (QList<QString>{QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(TmdbRecords, ErrorText)
{
    EXPECT_EQ(TmdbError::http(404).toString(), QStringLiteral("TmdbError(TmdbErrorKind.http, 404)"));
    // The status number is printed even when it is 0.
    EXPECT_EQ(TmdbError::http(0).toString(), QStringLiteral("TmdbError(TmdbErrorKind.http, 0)"));
    EXPECT_EQ(TmdbError::badKey().toString(), QStringLiteral("TmdbError(TmdbErrorKind.badKey)"));
    // what() gives the same text as toString().
    EXPECT_STREQ(TmdbError::badKey().what(), "TmdbError(TmdbErrorKind.badKey)");
}

} // namespace
