/*
 * Checks how XtreamClient turns panel answers into account, series, movie and short-guide records,
 * and how its base64 and date-time helpers behave on their own. Each test sets up a
 * FakeXtreamPanel with a canned JSON body per action, builds a fresh client against it with
 * clientFor, and runs the client's task to completion with runTask. A failed answer shows up as a
 * thrown XtreamError, as with the account and series requests, or as an empty or absent result, as
 * with movie details and the short guide. Several tests also read the panel's recorded requests to
 * pin the query parameters the client sent.
 */
#include <gtest/gtest.h>

#include "core/xtream/xtream_client.h"
#include "core/xtream/xtream_error.h"
#include "support/fake_xtream_panel.h"
#include "support/qt_printers.h"
#include "support/record_printers.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QRegularExpression>

using test_support::FakeXtreamPanel;
using test_support::runTask;
using test_support::TestReply;

namespace {

// Builds a new client aimed at the panel's own URL and account. The normalized URL optional is
// dereferenced unchecked, so the fake panel's URL must always normalize.
XtreamClient clientFor(const FakeXtreamPanel &panel)
{
    return XtreamClient(XtreamCredentials{.server = *XtreamClient::normalizedServerUrl(panel.serverUrl()),
                                          .username = panel.username(),
                                          .password = panel.password()},
                        QStringLiteral("DuruTest/1.0"));
}

// Turns a UTC wall-clock time into an Instant, so expected guide times can be written the way the
// panel's texts show them.
Instant utc(int y, int mo, int d, int h, int mi, int s)
{
    return Instant::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
}

} // namespace

TEST(XtreamAccount, ReadsTheCapturedAnswerOfARealPanel)
{
    FakeXtreamPanel panel;
    // Serves a captured answer of a real panel from the test data folder rather than an inline
    // body.
    panel.serveFolder(QStringLiteral(PALIMOR_TEST_DATA_DIR "/xtream/panel-2"));
    // The real panel gives every number as a text.
    EXPECT_EQ(runTask(clientFor(panel).accountInfo()),
              (XtreamAccountInfo{
                  .status = QStringLiteral("Active"),
                  .expiresAt = Instant::fromSeconds(1550619710),
                  .isTrial = false,
                  .activeConnections = 0,
                  .maxConnections = 2,
                  .allowedFormats = {QStringLiteral("m3u8"), QStringLiteral("ts"), QStringLiteral("rtmp")}}));
    // The account request sends no action parameter, so the panel records a single null action.
    EXPECT_EQ(panel.actionsAsked(), QList<QString>{QString()});
}

// Table of raw user_info bodies, each paired with either the record it must give or the error it
// must throw; exactly one of info and error is set per row.
TEST(XtreamAccount, AnswersAndTheirOutcome)
{
    const struct
    {
        const char *answer;
        std::optional<XtreamAccountInfo> info;
        std::optional<XtreamError> error;
    } cases[] = {
        {R"({"user_info":{"auth":1,"status":"Active","exp_date":"1700000000","is_trial":"1","active_cons":2,
             "max_connections":"4","allowed_output_formats":["m3u8","ts",5]}})",
         XtreamAccountInfo{.status = QStringLiteral("Active"),
                           .expiresAt = Instant::fromSeconds(1700000000),
                           .isTrial = true,
                           .activeConnections = 2,
                           .maxConnections = 4,
                           .allowedFormats = {QStringLiteral("m3u8"), QStringLiteral("ts")}},
         std::nullopt},
        {R"({"user_info":{"auth":"1","status":"ACTIVO","exp_date":1700000000.5,"allowed_output_formats":"m3u8"}})",
         XtreamAccountInfo{.status = QStringLiteral("ACTIVO"),
                           .expiresAt = Instant::fromMillis(1700000000500)},
         std::nullopt},
        {R"({"user_info":{"auth":true,"status":"Active","exp_date":0}})",
         XtreamAccountInfo{.status = QStringLiteral("Active")}, std::nullopt},
        {R"({"user_info":{"auth":1,"status":"Active","exp_date":null}})",
         XtreamAccountInfo{.status = QStringLiteral("Active")}, std::nullopt},
        {R"({"user_info":{"auth":1,"status":"Active","exp_date":"1e400"}})",
         XtreamAccountInfo{.status = QStringLiteral("Active")}, std::nullopt},
        {R"({"user_info":{"auth":1,"status":"Expired"}})", std::nullopt,
         XtreamError::accountDisabled(QStringLiteral("Expired"))},
        {R"({"user_info":{"auth":1,"status":" Active "}})", std::nullopt,
         XtreamError::accountDisabled(QStringLiteral(" Active "))},
        {R"({"user_info":{"auth":1}})", std::nullopt,
         XtreamError::accountDisabled(QStringLiteral("Desconocido"))},
        {R"({"user_info":{"auth":0,"status":"Active"}})", std::nullopt,
         XtreamError(XtreamErrorKind::authFailed)},
        {R"({"user_info":{"status":"Active"}})", std::nullopt, XtreamError(XtreamErrorKind::authFailed)},
        {R"({"user_info":[{"auth":1}]})", std::nullopt, XtreamError(XtreamErrorKind::authFailed)},
        {R"({"server_info":{}})", std::nullopt, XtreamError(XtreamErrorKind::authFailed)},
        {R"([{"user_info":{"auth":1,"status":"Active"}}])", std::nullopt,
         XtreamError(XtreamErrorKind::decoding)},
        {"<html>Forbidden</html>", std::nullopt, XtreamError(XtreamErrorKind::decoding)},
    };
    FakeXtreamPanel panel;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // The null action key is the one the account request hits.
        panel.answer(QString(), QByteArray(c.answer));
        // Whichever way the call ends, the row must expect that outcome. The ASSERT stops the
        // whole test at the first row that got the wrong kind of outcome.
        try {
            const XtreamAccountInfo info = runTask(clientFor(panel).accountInfo());
            ASSERT_TRUE(c.info.has_value());
            EXPECT_EQ(info, *c.info);
        } catch (const XtreamError &e) {
            ASSERT_TRUE(c.error.has_value()) << e.what();
            EXPECT_EQ(e, *c.error);
        }
    }
}

// A single series answer that mixes valid and broken shapes of seasons, episodes and info, to pin
// how each is merged, dropped or filled in.
TEST(XtreamSeriesInfo, SeasonsFromEveryShapeOfEpisodes)
{
    FakeXtreamPanel panel;
    panel.answer(QStringLiteral("get_series_info"), R"({
        "seasons":[{"season_number":1,"name":"Primera"},{"season_number":"2","name":"  "},
                   {"name":"sin número"},{"season_number":1,"name":" La primera "},"x"],
        "info":{"name":"Serie","plot":" Trama ","cast":"","director":"Dir","genre":"Drama","releaseDate":"2005",
                "rating":"8,5","backdrop_path":["http://img.example.com/b.jpg"],"cover":"http://img.example.com/c.jpg"},
        "episodes":{
            "2":[{"id":"21","episode_num":"1","title":"Vuelta","season":2,"container_extension":"mkv"}],
            "1":[{"id":"13","episode_num":3,"title":"  ","info":{"plot":"P3","duration_secs":"1500",
                  "movie_image":"","cover_big":"http://img.example.com/13.jpg"}},
                 {"id":"11","episode_num":1,"title":" Piloto ","info":{"movie_image":"http://img.example.com/11.jpg"}},
                 {"id":"10","episode_num":1,"title":"Piloto bis","container_extension":""},
                 "no es un episodio"],
            "01":[{"id":"12","episode_num":2,"title":"Dos"}],
            "notes":"no es una lista"
        }})");
    const XtreamSeriesInfo info = runTask(clientFor(panel).seriesInfo(QStringLiteral("12")));
    const auto request = panel.server().requests().at(0);
    // The series id travels as the series_id query parameter.
    EXPECT_EQ(request.queryValue(QStringLiteral("series_id")), QStringLiteral("12"));

    // Seasons come from the episode groups, not from the seasons list. The groups "1" and "01"
    // both give number 1 and merge, "2" gives the second season, and the non-list "notes" group is
    // skipped. The seasons-list entry without a number, and the plain string in that list, add no
    // season.
    ASSERT_EQ(info.seasons.size(), 2);
    const Season &first = info.seasons[0];
    EXPECT_EQ(first.id, QStringLiteral("s-1"));
    // Two seasons-list entries carry number 1. The later one's trimmed name wins over the earlier
    // "Primera".
    EXPECT_EQ(first.name, QStringLiteral("La primera"));
    QList<QString> ids;
    for (const Episode &e : first.episodes)
        ids.append(e.episodeID);
    // Sorted by number, equal numbers in their order; the "01" group merged after the "1" group.
    EXPECT_EQ(ids, (QList<QString>{QStringLiteral("11"), QStringLiteral("10"), QStringLiteral("12"),
                                   QStringLiteral("13")}));
    // The title is trimmed and a missing container extension defaults to "mp4". The still comes
    // from movie_image.
    EXPECT_EQ(first.episodes[0], (Episode{.id = QStringLiteral("ep-11"),
                                          .episodeID = QStringLiteral("11"),
                                          .title = QStringLiteral("Piloto"),
                                          .seasonNumber = 1,
                                          .episodeNumber = 1,
                                          .containerExtension = QStringLiteral("mp4"),
                                          .still = Uri::parse(u"http://img.example.com/11.jpg")}));
    // An empty container_extension also falls back to "mp4", not just a missing one.
    EXPECT_EQ(first.episodes[1].containerExtension, QStringLiteral("mp4"));
    // A blank title becomes a numbered generic title with genericTitle set. An empty movie_image
    // lets cover_big serve as the still, and a duration given as text is read as a number.
    EXPECT_EQ(first.episodes[3], (Episode{.id = QStringLiteral("ep-13"),
                                          .episodeID = QStringLiteral("13"),
                                          .title = QStringLiteral("Episodio 3"),
                                          .genericTitle = true,
                                          .seasonNumber = 1,
                                          .episodeNumber = 3,
                                          .containerExtension = QStringLiteral("mp4"),
                                          .plot = QStringLiteral("P3"),
                                          .durationSeconds = 1500,
                                          .still = Uri::parse(u"http://img.example.com/13.jpg")}));
    const Season &second = info.seasons[1];
    EXPECT_EQ(second.number, 2);
    // A season whose listed name is only blanks gets a name built from its number.
    EXPECT_EQ(second.name, QStringLiteral("Temporada 2"));
    ASSERT_EQ(second.episodes.size(), 1);
    EXPECT_EQ(second.episodes[0].containerExtension, QStringLiteral("mkv"));

    ASSERT_TRUE(info.details.has_value());
    // The plot is trimmed and the empty cast is left out. The rating "8,5" is read with a comma
    // decimal, the year comes from releaseDate, and the backdrop is the first element of its
    // array.
    EXPECT_EQ(*info.details, (SeriesDetails{.plot = QStringLiteral("Trama"),
                                            .director = QStringLiteral("Dir"),
                                            .genre = QStringLiteral("Drama"),
                                            .year = QStringLiteral("2005"),
                                            .rating = 8.5,
                                            .backdrop = Uri::parse(u"http://img.example.com/b.jpg"),
                                            .cover = Uri::parse(u"http://img.example.com/c.jpg")}));
}

TEST(XtreamSeriesInfo, SeasonNumbersOfListsAndOddKeys)
{
    const struct
    {
        const char *answer;
        // Each pair holds the season's number and the season number of its first episode, or 0
        // when the season has no episodes.
        QList<std::pair<qint64, qint64>> seasons; // number, episodes' season number of the first
    } cases[] = {
        // A list: positions count from 1, the element that is not a list included.
        {R"({"episodes":[{"id":"x"},[{"id":"1","episode_num":1}]]})", {{2, 2}}},
        {R"({"episodes":[[{"id":"1"}],[],[{"id":"3","season":7}]]})", {{1, 1}, {2, 0}, {3, 7}}},
        // A key that is no number: the season of its first episode, else 1.
        {R"({"episodes":{"S1":[{"id":"1","season":"4"},{"id":"2"}]}})", {{4, 4}}},
        {R"({"episodes":{"S1":[{"id":"1"}]}})", {{1, 1}}},
        {R"({"episodes":{"S1":[]}})", {{1, 0}}},
        {R"({"episodes":"none"})", {}},
        {R"({})", {}},
    };
    // One panel is reused, and each row replaces the get_series_info body before the next request.
    FakeXtreamPanel panel;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        panel.answer(QStringLiteral("get_series_info"), QByteArray(c.answer));
        const XtreamSeriesInfo info = runTask(clientFor(panel).seriesInfo(QStringLiteral("1")));
        // None of these bodies has an info object, so no details are produced.
        EXPECT_FALSE(info.details.has_value());
        QList<std::pair<qint64, qint64>> seen;
        for (const Season &s : info.seasons)
            seen.append({s.number, s.episodes.isEmpty() ? 0 : s.episodes[0].seasonNumber});
        EXPECT_EQ(seen, c.seasons);
    }

    // A top-level array is not a series object at all, and the client throws a decoding error
    // instead of returning an empty series.
    panel.answer(QStringLiteral("get_series_info"), R"([{"episodes":{}}])");
    try {
        runTask(clientFor(panel).seriesInfo(QStringLiteral("1")));
        // Reached only if the request above returned normally.
        ADD_FAILURE() << "no error";
    } catch (const XtreamError &e) {
        EXPECT_EQ(e, XtreamError(XtreamErrorKind::decoding));
    }
}

TEST(XtreamMovieDetails, InfoPageOrNothing)
{
    FakeXtreamPanel panel;
    // The name here keeps its blanks, unlike series titles. movie_image is null, so cover_big must
    // supply the logo, and the blank director must be dropped.
    panel.answer(QStringLiteral("get_vod_info"), R"({
        "info":{"name":" Película ","cover_big":"http://img.example.com/big.jpg","movie_image":null,
                "rating":"7,2","description":"Sinopsis","releasedate":"2018-07-19","cast":"A","director":" ",
                "genre":"Acción","duration_secs":"7260","backdrop_path":["http://img.example.com/bd.jpg"]},
        "movie_data":{"stream_id":130529,"container_extension":"mkv","category_id":"324"}})");
    const auto movie = runTask(clientFor(panel).movieDetails(QStringLiteral("130529")));
    // Movie details are asked for by the vod_id query parameter.
    EXPECT_EQ(panel.server().requests().at(0).queryValue(QStringLiteral("vod_id")), QStringLiteral("130529"));
    // The record id carries a "movie-" prefix on the stream id. The fields set after construction
    // are the ones the info page fills in.
    MediaItemFields f{.id = QStringLiteral("movie-130529"),
                      .streamID = QStringLiteral("130529"),
                      .name = QStringLiteral(" Película "),
                      .kind = MediaKind::movie};
    f.logo = Uri::parse(u"http://img.example.com/big.jpg");
    f.containerExtension = QStringLiteral("mkv");
    // As with series, the rating text "7,2" is read with a comma as the decimal mark.
    f.rating = 7.2;
    f.plot = QStringLiteral("Sinopsis");
    f.year = QStringLiteral("2018-07-19");
    f.cast = QStringLiteral("A");
    f.genre = QStringLiteral("Acción");
    f.durationSeconds = 7260;
    f.backdrop = Uri::parse(u"http://img.example.com/bd.jpg");
    EXPECT_EQ(movie, MediaItem(f));

    // An info that is an array, a top-level array, a missing info, and a body that is not JSON all
    // give no movie rather than an error.
    for (const char *answer :
         {R"({"info":[],"movie_data":{}})", R"([])", R"({"movie_data":{}})", "not json"}) {
        SCOPED_TRACE(answer);
        panel.answer(QStringLiteral("get_vod_info"), QByteArray(answer));
        EXPECT_EQ(runTask(clientFor(panel).movieDetails(QStringLiteral("1"))), std::nullopt);
    }
}

TEST(XtreamShortEpg, EntriesWithTheirTimesAndDecodedTexts)
{
    FakeXtreamPanel panel;
    // Entries cover every time source and every way of being dropped. An entry with equal start
    // and end, one with its end before its start, one with no start, one whose start text uses a
    // "T" separator, and a non-object element are all dropped.
    panel.answer(QStringLiteral("get_short_epg"), R"({"epg_listings":[
        {"id":"b","title":"Tm90aWNpYXMgZGUgbGFzIDk=","description":"UmVzdW1lbiBkZWwgZMOtYQ==",
         "start":"2024-05-01 21:00:00","end":"2024-05-01 22:00:00","start_timestamp":"1714597200",
         "stop_timestamp":"1714600800"},
        {"id":"a","title":"Q2FtcGXDs24=","description":"","start_timestamp":"0","start":"2024-05-01 20:00:00",
         "stop_timestamp":1714597200},
        {"id":"same","title":"Igual","start":"2024-05-01 20:00:00","end":"2024-05-01 20:00:00"},
        {"id":"inverted","title":"Al revés","start_timestamp":1714600800,"stop_timestamp":1714597200},
        {"id":"nostart","title":"Sin inicio","end":"2024-05-01 20:00:00"},
        {"id":"badtext","title":"Mal","start":"2024-05-01T20:00:00","end":"2024-05-01 21:00:00"},
        {"title":"Noticias","description":"  Directo  ","start":"2024-05-01 23:00:00","end":"2024-05-02 00:30:00"},
        {"id":7,"title":"","start":"2024-05-02 01:00:00","end":"2024-05-02 02:00:00"},
        "no es un objeto"
    ]})");
    // The second argument is sent as the limit parameter.
    const QList<EpgEntry> entries = runTask(clientFor(panel).shortEpg(QStringLiteral("303879"), 12));
    const auto request = panel.server().requests().at(0);
    EXPECT_EQ(request.queryValue(QStringLiteral("stream_id")), QStringLiteral("303879"));
    EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QStringLiteral("12"));
    // The test pins the exact tail and order of the query string, so reordering parameters breaks
    // it.
    EXPECT_TRUE(request.query.endsWith("&action=get_short_epg&limit=12&stream_id=303879"));

    // Four entries survive, sorted by start time, so "a" comes before "b" although the panel
    // listed "b" first. "a" has a zero start_timestamp and so falls back to its start text. Its
    // end comes from stop_timestamp alone, since it has no end text.
    ASSERT_EQ(entries.size(), 4);
    // An empty description gives a null details string.
    EXPECT_EQ(entries[0], (EpgEntry{.id = QStringLiteral("a"),
                                    .title = QStringLiteral("Campeón"),
                                    .details = QString(),
                                    .start = utc(2024, 5, 1, 20, 0, 0),
                                    .end = utc(2024, 5, 1, 21, 0, 0)}));
    EXPECT_EQ(entries[1], (EpgEntry{.id = QStringLiteral("b"),
                                    .title = QStringLiteral("Noticias de las 9"),
                                    .details = QStringLiteral("Resumen del día"),
                                    .start = utc(2024, 5, 1, 21, 0, 0),
                                    .end = utc(2024, 5, 1, 22, 0, 0)}));
    // A plain title does not decode to UTF-8 and stays as it came; an entry without an id gets one.
    EXPECT_EQ(entries[2].title, QStringLiteral("Noticias"));
    // Details are trimmed after the same decode attempt.
    EXPECT_EQ(entries[2].details, QStringLiteral("Directo"));
    // The generated id is 36 lowercase hex digits and dashes, the text form of a UUID.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}$")).match(entries[2].id).hasMatch());
    // A numeric id is kept as its decimal text.
    EXPECT_EQ(entries[3].id, QStringLiteral("7"));
    // An empty title is replaced by a fixed placeholder.
    EXPECT_EQ(entries[3].title, QStringLiteral("Sin título"));

    // A top-level array, an epg_listings that is an object, and HTML all give an empty list, never
    // an exception.
    for (const char *answer : {R"([])", R"({"epg_listings":{}})", "<html></html>"}) {
        SCOPED_TRACE(answer);
        panel.answer(QStringLiteral("get_short_epg"), QByteArray(answer));
        EXPECT_TRUE(runTask(clientFor(panel).shortEpg(QStringLiteral("1"), 12)).isEmpty());
    }
}

// Each row maps an input text to its expected decoded text, or to no result when the decoder must
// refuse.
TEST(XtreamGuideTexts, Base64Decoding)
{
    const struct
    {
        const char16_t *text;
        const char16_t *decoded; // nullptr: none
    } cases[] = {
        {u"Q2FtcGXDs24=", u"Campeón"},
        {u"Q2FtcGXDs24", u"Campeón"},        // padding added
        {u" Q2Ft\r\ncGXDs24= ", u"Campeón"}, // blanks and line breaks dropped
        {u"QQ", u"A"},
        {u"Noticias", nullptr}, // decodes, but not to UTF-8
        {u"Q===", nullptr},     // a lone character cannot stand for a byte
        {u"QQ==QQ==", nullptr}, // padding before the end
        {u"Q=Q=", nullptr},
        {u"////", nullptr},
        {u"", nullptr},
        {u"   ", nullptr},
        {u"\u30cb\u30e5\u30fc\u30b9", nullptr}, // nothing of the alphabet in it: not the empty text
        {u"¡¡!!", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // A result is given only when the input is well-formed base64 whose bytes are valid UTF-8.
        // Empty input and input made only of blanks give no result, not an empty text.
        const auto decoded = xtream_client::decodeBase64Text(QString::fromUtf16(c.text));
        if (c.decoded)
            EXPECT_EQ(decoded, QString::fromUtf16(c.decoded));
        else
            EXPECT_EQ(decoded, std::nullopt);
    }
}

// Only the exact "yyyy-MM-dd HH:mm:ss" form, read as UTC, is accepted. Surrounding whitespace is
// ignored, and dates before 1970 and real leap days parse.
TEST(XtreamGuideTexts, UtcDateTimes)
{
    const struct
    {
        const char16_t *text;
        std::optional<Instant> time;
    } cases[] = {
        {u"2024-05-01 20:00:00", utc(2024, 5, 1, 20, 0, 0)},
        {u" 1999-12-31 23:59:59\n", utc(1999, 12, 31, 23, 59, 59)},
        {u"1960-02-29 06:07:08", utc(1960, 2, 29, 6, 7, 8)},
        {u"2024-05-01T20:00:00", std::nullopt},
        {u"2024-05-01 20:00:00Z", std::nullopt},
        {u"2024-05-01 20:00", std::nullopt},
        {u"2024-5-01 20:00:00", std::nullopt},
        {u"2023-02-29 10:00:00", std::nullopt},
        {u"2024-13-01 10:00:00", std::nullopt},
        {u"2024-05-01 24:00:00", std::nullopt},
        {u"2024-05-01 20:60:00", std::nullopt},
        {u"\u0662\u0660\u0662\u0664-05-01 20:00:00", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // Rejected forms include a "T" separator, a zone suffix, missing seconds, a one-digit
        // month, impossible calendar or clock values, non-ASCII digits, and the empty text.
        EXPECT_EQ(xtream_client::parseUtcDateTime(QString::fromUtf16(c.text)), c.time);
    }
}
