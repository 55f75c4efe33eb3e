#include <gtest/gtest.h>

#include "core/net/http_client.h"
#include "core/net/network_error.h"
#include "core/net/piece_channel.h"
#include "core/util/address_credentials.h"
#include "core/util/entry_limit.h"
#include "core/xtream/xtream_client.h"
#include "core/xtream/xtream_error.h"
#include "support/fake_xtream_panel.h"
#include "support/qt_printers.h"
#include "support/record_printers.h"
#include "support/run_task.h"

using namespace std::chrono_literals;
using test_support::FakeXtreamPanel;
using test_support::runTask;
using test_support::TestReply;

namespace {

XtreamClient clientFor(const QString &server, const QString &user = QStringLiteral("demo user"),
                       const QString &password = QStringLiteral("p+a&s/s w%"),
                       std::chrono::milliseconds timeout = 5s)
{
    auto normalized = XtreamClient::normalizedServerUrl(server);
    if (!normalized)
        throw std::runtime_error("test server address does not normalise");
    return XtreamClient(XtreamCredentials{.server = *normalized, .username = user, .password = password},
                        QStringLiteral("DuruTest/1.0"), {}, timeout);
}

XtreamClient clientFor(const FakeXtreamPanel &panel, std::chrono::milliseconds timeout = 5s)
{
    return clientFor(panel.serverUrl(), panel.username(), panel.password(), timeout);
}

template <typename T>
XtreamError xtreamErrorOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const XtreamError &e) {
        return e;
    }
    throw std::runtime_error("the task did not fail with an XtreamError");
}

} // namespace

TEST(XtreamServerAddress, NormalisesWhatUsersType)
{
    const struct
    {
        const char16_t *typed;
        const char16_t *normalized; // nullptr: none
    } cases[] = {
        {u"panel.example.com:8080", u"http://panel.example.com:8080"},
        {u"  http://panel.example.com/player_api.php?username=a&password=b  ", u"http://panel.example.com"},
        {u"https://panel.example.com/duru/", u"https://panel.example.com/duru"},
        {u"HTTPS://Panel.Example.com:443/panel/get.php", u"https://panel.example.com:443/panel"},
        {u"http://panel.example.com/a/b///#top", u"http://panel.example.com/a/b"},
        {u"http://user:pw@panel.example.com/", u"http://user:pw@panel.example.com"},
        {u"http://@panel.example.com", u"http://panel.example.com"},
        {u"http://[::1]:8080/x/", u"http://[::1]:8080/x"},
        {u"\u00a0\ufeffpanel.example.com\t", u"http://panel.example.com"},
        {u"   ", nullptr},
        {u"", nullptr},
        {u"http://", nullptr},
        {u"http:///player_api.php", nullptr},
        {u"http://bad host:80", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        const auto uri = XtreamClient::normalizedServerUrl(QString::fromUtf16(c.typed));
        if (!c.normalized) {
            EXPECT_FALSE(uri.has_value());
            continue;
        }
        ASSERT_TRUE(uri.has_value());
        EXPECT_EQ(uri->toString(), QString::fromUtf16(c.normalized));
        EXPECT_FALSE(uri->hasQuery());
    }
}

TEST(XtreamApiAddress, QueryInOrderAndFormEncoded)
{
    const XtreamClient client = clientFor(QStringLiteral("http://panel.example.com/duru/"));
    const QString prefix = QStringLiteral(
        "http://panel.example.com/duru/player_api.php?username=demo+user&password=p%2Ba%26s%2Fs+w%25");
    EXPECT_EQ(client.apiUrl(std::nullopt), prefix);
    EXPECT_EQ(client.apiUrl(QStringLiteral("get_series_info"),
                            {{QStringLiteral("series_id"), QStringLiteral("12")}}),
              prefix + QStringLiteral("&action=get_series_info&series_id=12"));
    // Extra parameters sorted by name, whatever order they come in.
    EXPECT_EQ(
        client.apiUrl(QStringLiteral("get_short_epg"), {{QStringLiteral("stream_id"), QStringLiteral("9 9")},
                                                        {QStringLiteral("limit"), QStringLiteral("12")}}),
        prefix + QStringLiteral("&action=get_short_epg&limit=12&stream_id=9+9"));

    // Credentials made elsewhere may keep a trailing "/": one is dropped.
    const XtreamClient raw(XtreamCredentials{.server = *Uri::parse(u"http://h:81/"),
                                             .username = QStringLiteral("\u00f1"),
                                             .password = QStringLiteral("a=b")},
                           {});
    EXPECT_EQ(raw.apiUrl(std::nullopt),
              QStringLiteral("http://h:81/player_api.php?username=%C3%B1&password=a%3Db"));
}

TEST(XtreamStreamAddress, SegmentsEscapedAndExtensionsDefaulted)
{
    const XtreamClient client = clientFor(QStringLiteral("https://panel.example.com:8443/duru"));
    const QString base = QStringLiteral("https://panel.example.com:8443/duru/");
    const QString credentials = QStringLiteral("/demo%20user/p%2Ba%26s%2Fs%20w%25/");
    const struct
    {
        Uri uri;
        QString expected;
    } cases[] = {
        {client.liveUrl(u"1234", LiveFormat::hls),
         base + QStringLiteral("live") + credentials + QStringLiteral("1234.m3u8")},
        {client.liveUrl(u"1234", LiveFormat::ts),
         base + QStringLiteral("live") + credentials + QStringLiteral("1234.ts")},
        {client.movieUrl(u"77", QStringLiteral(" mkv ")),
         base + QStringLiteral("movie") + credentials + QStringLiteral("77.mkv")},
        {client.movieUrl(u"77", std::nullopt),
         base + QStringLiteral("movie") + credentials + QStringLiteral("77.mp4")},
        {client.movieUrl(u"77", QStringLiteral("  ")),
         base + QStringLiteral("movie") + credentials + QStringLiteral("77.mp4")},
        {client.episodeUrl(u"5/6", QStringLiteral("avi")),
         base + QStringLiteral("series") + credentials + QStringLiteral("5%2F6.avi")},
        {client.episodeUrl(u"8", std::nullopt),
         base + QStringLiteral("series") + credentials + QStringLiteral("8.mp4")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.uri.toString(), c.expected);
        EXPECT_FALSE(c.uri.hasQuery());
        // The masking helper finds the password where this client puts it.
        EXPECT_EQ(address_credentials::passwordIn(c.uri), QStringLiteral("p+a&s/s w%"));
    }
    const XtreamClient bare =
        clientFor(QStringLiteral("panel.example.com"), QStringLiteral("u"), QStringLiteral("p"));
    EXPECT_EQ(bare.liveUrl(u"1", LiveFormat::hls).toString(),
              QStringLiteral("http://panel.example.com/live/u/p/1.m3u8"));
}

TEST(XtreamRequests, CredentialsAndHeadersReachThePanel)
{
    FakeXtreamPanel panel(QStringLiteral("demo user"), QStringLiteral("p+a&s/s w%"), "/duru");
    panel.answer(QStringLiteral("get_live_categories"),
                 R"([{"category_id":"1","category_name":"Noticias"}])");
    const auto categories = runTask(clientFor(panel).categories(MediaKind::radio));
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0],
              (MediaCategory{
                  .id = QStringLiteral("1"), .name = QStringLiteral("Noticias"), .kind = MediaKind::radio}));
    const auto request = panel.server().requests().at(0);
    EXPECT_EQ(request.path, QByteArray("/duru/player_api.php"));
    EXPECT_EQ(request.header("User-Agent"), QByteArray("DuruTest/1.0"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
}

TEST(XtreamRequests, FailuresAndAnswersThatAreNotLists)
{
    FakeXtreamPanel panel;
    const struct
    {
        const char *name;
        TestReply reply;
        std::optional<XtreamError> error; // none: an empty list
    } cases[] = {
        {"2xx with empty body", TestReply::withStatus(204), XtreamError(XtreamErrorKind::emptyResponse)},
        {"200 with empty body", TestReply::text(""), XtreamError(XtreamErrorKind::emptyResponse)},
        {"401", TestReply::withStatus(401, "denied"), XtreamError::http(401)},
        {"500 with JSON", TestReply::withStatus(500, "[]"), XtreamError::http(500)},
        {"HTML page with 200", TestReply::text("<html><body>Suspended</body></html>", "text/html"),
         std::nullopt},
        {"panel error object", TestReply::text(R"({"user_info":{"auth":0}})"), std::nullopt},
        {"truncated JSON", TestReply::text(R"([{"stream_id":1,"name":"A"},{"stre)"), std::nullopt},
        {"list of non-objects", TestReply::text(R"([1, "x", null, [{"stream_id":2}]])"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        panel.answer(QStringLiteral("get_live_streams"), c.reply);
        if (c.error) {
            EXPECT_EQ(xtreamErrorOf(clientFor(panel).liveStreams()), *c.error);
        } else {
            EXPECT_TRUE(runTask(clientFor(panel).liveStreams()).isEmpty());
        }
    }

    TestReply silent;
    silent.stallForever = true;
    panel.answer(QStringLiteral("get_vod_streams"), silent);
    EXPECT_THROW(runTask(clientFor(panel, 200ms).movies()), TimeoutError);
}

TEST(XtreamLists, LooselyTypedFieldsCostOnlyThemselves)
{
    FakeXtreamPanel panel;
    panel.answer(QStringLiteral("get_live_categories"), R"([
        {"category_id":"1","category_name":"  Noticias "},
        {"category_id":null,"category_name":"sin id"},
        {"category_id":"","category_name":"id vacío"},
        {"category_id":2,"category_name":null},
        "basura", [1]
    ])");
    panel.answer(QStringLiteral("get_live_streams"), R"([
        {"num":"5","name":"  Canal Uno ","stream_id":1234,"stream_icon":"http://img.example.com/1.png",
         "epg_channel_id":"uno.es","category_id":"1","tv_archive_duration":"3"},
        {"name":"sin id"},
        {"stream_id":"","name":"id vacío"},
        {"stream_id":"77","name":null,"category_id":null,"stream_icon":"","epg_channel_id":null,"num":null},
        {"stream_id":"78","name":"  ","category_id":" 2 ","stream_icon":"::not an address","num":"x"},
        42, null
    ])");
    panel.answer(QStringLiteral("get_vod_streams"), R"([
        {"num":1,"name":"Película A","stream_id":"10","stream_icon":"https://img.example.com/a.jpg","rating":"6,5",
         "added":"1535126376","category_id":"3","container_extension":" mkv ","year":"","releaseDate":"2018-01-02",
         "plot":"  ","genre":"Drama"},
        {"stream_id":11,"rating":7,"year":2019,"added":null,"container_extension":null,"category_id":["3"]}
    ])");
    panel.answer(QStringLiteral("get_series"), R"([
        {"num":1,"name":"Serie X","series_id":5,"cover":"http://img.example.com/c.jpg","plot":"Trama",
         "cast":"A, B","director":"","genre":"Crimen","releaseDate":"2005-09-22","last_modified":"1530461599",
         "rating":"8.2","backdrop_path":["","ftp://x/y.jpg","HTTPS://img.example.com/b.jpg"],"category_id":"9",
         "stream_type":null},
        {"series_id":"6","backdrop_path":"/relative.jpg","category_id":null}
    ])");
    const XtreamClient client = clientFor(panel);

    EXPECT_EQ(
        runTask(client.categories(MediaKind::live)),
        (QList<MediaCategory>{
            {.id = QStringLiteral("1"), .name = QStringLiteral("Noticias"), .kind = MediaKind::live},
            {.id = QStringLiteral("2"), .name = QStringLiteral("Sin nombre"), .kind = MediaKind::live}}));

    MediaItemFields uno{.id = QStringLiteral("live-1234"),
                        .streamID = QStringLiteral("1234"),
                        .name = QStringLiteral("Canal Uno"),
                        .kind = MediaKind::live};
    uno.logo = Uri::parse(u"http://img.example.com/1.png");
    uno.categoryID = QStringLiteral("1");
    uno.epgChannelID = QStringLiteral("uno.es");
    uno.number = 5;
    MediaItemFields bare{.id = QStringLiteral("live-77"),
                         .streamID = QStringLiteral("77"),
                         .name = QStringLiteral("Canal"),
                         .kind = MediaKind::live};
    MediaItemFields blank{.id = QStringLiteral("live-78"),
                          .streamID = QStringLiteral("78"),
                          .name = QString(),
                          .kind = MediaKind::live};
    blank.categoryID = QStringLiteral("2");
    EXPECT_EQ(runTask(client.liveStreams()),
              (QList<MediaItem>{MediaItem(uno), MediaItem(bare), MediaItem(blank)}));

    MediaItemFields a{.id = QStringLiteral("movie-10"),
                      .streamID = QStringLiteral("10"),
                      .name = QStringLiteral("Película A"),
                      .kind = MediaKind::movie};
    a.logo = Uri::parse(u"https://img.example.com/a.jpg");
    a.categoryID = QStringLiteral("3");
    a.containerExtension = QStringLiteral("mkv");
    a.number = 1;
    a.rating = 6.5;
    a.year = QStringLiteral("2018-01-02");
    a.genre = QStringLiteral("Drama");
    a.addedAt = 1535126376;
    MediaItemFields b{.id = QStringLiteral("movie-11"),
                      .streamID = QStringLiteral("11"),
                      .name = QStringLiteral("Película"),
                      .kind = MediaKind::movie};
    b.rating = 7;
    b.year = QStringLiteral("2019");
    EXPECT_EQ(runTask(client.movies()), (QList<MediaItem>{MediaItem(a), MediaItem(b)}));

    MediaItemFields x{.id = QStringLiteral("series-5"),
                      .streamID = QStringLiteral("5"),
                      .name = QStringLiteral("Serie X"),
                      .kind = MediaKind::series};
    x.logo = Uri::parse(u"http://img.example.com/c.jpg");
    x.categoryID = QStringLiteral("9");
    x.number = 1;
    x.rating = 8.2;
    x.plot = QStringLiteral("Trama");
    x.year = QStringLiteral("2005-09-22");
    x.cast = QStringLiteral("A, B");
    x.genre = QStringLiteral("Crimen");
    x.addedAt = 1530461599;
    x.backdrop = Uri::parse(u"HTTPS://img.example.com/b.jpg");
    MediaItemFields six{.id = QStringLiteral("series-6"),
                        .streamID = QStringLiteral("6"),
                        .name = QStringLiteral("Serie"),
                        .kind = MediaKind::series};
    EXPECT_EQ(runTask(client.series()), (QList<MediaItem>{MediaItem(x), MediaItem(six)}));
}

namespace {

QByteArray channels(int count)
{
    QByteArray big = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            big += ',';
        big += R"({"num":)" + QByteArray::number(i + 1) + R"(,"name":"Canal )" + QByteArray::number(i) +
               R"( \u00d1","stream_id":)" + QByteArray::number(1000 + i) +
               R"(,"stream_icon":"http:\/\/img.example.com\/)" + QByteArray::number(i) +
               R"(.png","epg_channel_id":null,"category_id":")" + QByteArray::number(i % 7) + R"("})";
    }
    big += ']';
    return big;
}

} // namespace

TEST(XtreamLists, LargeAnswersReadWhileTheyArrive)
{
    FakeXtreamPanel panel;
    const QByteArray big = channels(6000);
    ASSERT_GT(big.size(), 3 * XtreamClient::kInPlaceLimit);
    // Whole, in slow pieces (the reader waits for each), and chunked without a length.
    TestReply slow = TestReply::text({});
    for (qsizetype at = 0; at < big.size(); at += 100000)
        slow.pieces.append({20, big.mid(at, 100000)});
    TestReply chunked = TestReply::text(big);
    chunked.chunked = true;
    const struct
    {
        const char *name;
        TestReply reply;
    } cases[] = {{"whole", TestReply::text(big)}, {"slow pieces", slow}, {"chunked", chunked}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        panel.answer(QStringLiteral("get_live_streams"), c.reply);
        const QList<MediaItem> items = runTask(clientFor(panel).liveStreams());
        ASSERT_EQ(items.size(), 6000);
        for (int i : {0, 2999, 5999}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i].id(), QStringLiteral("live-") + QString::number(1000 + i));
            EXPECT_EQ(items[i].name(), QStringLiteral("Canal ") + QString::number(i) + QStringLiteral(" Ñ"));
            EXPECT_EQ(items[i].logo()->toString(), QStringLiteral("http://img.example.com/%1.png").arg(i));
            EXPECT_EQ(items[i].categoryID(), QString::number(i % 7));
            EXPECT_EQ(items[i].number(), i + 1);
        }
    }

    // A large answer that breaks off is no list at all, not the part that came.
    panel.answer(QStringLiteral("get_live_streams"), TestReply::text(big.left(big.size() - 100)));
    EXPECT_TRUE(runTask(clientFor(panel).liveStreams()).isEmpty());
    panel.answer(QStringLiteral("get_live_streams"), TestReply::text(big + "]"));
    EXPECT_TRUE(runTask(clientFor(panel).liveStreams()).isEmpty());
}

TEST(XtreamLists, ReaderBehindTheDownloadHoldsItBack)
{
    // Several times what the reader may fall behind by: the download waits for it and every
    // element still arrives, in order.
    FakeXtreamPanel panel;
    const QByteArray big = channels(30000);
    ASSERT_GT(big.size(), 4 * PieceChannel::kDefaultCapacity);
    panel.answer(QStringLiteral("get_live_streams"), TestReply::text(big));
    const QList<MediaItem> items = runTask(clientFor(panel).liveStreams());
    ASSERT_EQ(items.size(), 30000);
    EXPECT_EQ(items.back().id(), QStringLiteral("live-30999"));

    // A reader that stops early (the answer is no list) does not leave the download waiting.
    const QByteArray notAList = R"({"error":")" + QByteArray(big.size(), 'x') + R"("})";
    panel.answer(QStringLiteral("get_live_streams"), TestReply::text(notAList));
    EXPECT_TRUE(runTask(clientFor(panel).liveStreams()).isEmpty());
}

TEST(XtreamLists, ConnectionLostInTheMiddleOfALargeAnswer)
{
    FakeXtreamPanel panel;
    const QByteArray big = channels(6000);
    // The head promises the whole list; half of it comes, then the connection closes.
    const QByteArray half = big.left(big.size() / 2);
    TestReply cut;
    cut.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
              QByteArray::number(big.size()) + "\r\n\r\n" + half;
    panel.answer(QStringLiteral("get_live_streams"), cut);
    EXPECT_THROW(runTask(clientFor(panel).liveStreams()), NetworkError);
    // The reader that was waiting for the rest has let go: the next list reads normally.
    panel.answer(QStringLiteral("get_live_streams"), TestReply::text(big));
    EXPECT_EQ(runTask(clientFor(panel).liveStreams()).size(), 6000);
}

// A hostile panel: answers that never end, expand without end or barely come stop with the
// engine's error for each, lists and other answers alike, and a list answer that turns out to be no
// list stops the transfer at once however long it would go on.
TEST(XtreamRequests, HostileAnswersStop)
{
    enum class Outcome { tooLarge, tooSlow, noList, tooMany };
    // Well above what the engine and the reader's channel hold before the reader has its say.
    const BodyLimits lists{.maxBytes = 8 * 1024 * 1024, .minimumBytes = 16 * 1024, .window = 150ms};
    const BodyLimits answers{.maxBytes = 256 * 1024, .minimumBytes = 16 * 1024, .window = 150ms};
    const QByteArray big = channels(70000);
    ASSERT_GT(big.size(), lists.maxBytes);
    const struct
    {
        const char *name;
        const char *action; // "": the account check
        TestReply reply;
        Outcome outcome;
    } cases[] = {
        {"list larger than its limit", "get_live_streams", TestReply::text(big), Outcome::tooLarge},
        // Without the stop, the limit would end it as too large.
        {"endless answer that is no list", "get_live_streams", TestReply::endless(), Outcome::noList},
        // Stopped by its count of entries, long before its bytes reach the limit: the shortest
        // entries would make far more items per megabyte than memory allows.
        {"endless list of short entries", "get_live_streams", TestReply::endlessList(R"({"stream_id":7,"name":"a"})"),
         Outcome::tooMany},
        {"list that barely comes", "get_vod_streams", TestReply::trickle("[", 20, 100), Outcome::tooSlow},
        {"endless account answer", "", TestReply::endless(), Outcome::tooLarge},
        {"expanding account answer", "", TestReply::gzipBomb(4 * answers.maxBytes), Outcome::tooLarge},
        {"series information that barely comes", "get_series_info", TestReply::trickle("{", 20, 100),
         Outcome::tooSlow},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeXtreamPanel panel;
        panel.answer(QString::fromLatin1(c.action), c.reply);
        const auto normalized = XtreamClient::normalizedServerUrl(panel.serverUrl());
        const XtreamClient client(
            XtreamCredentials{.server = *normalized, .username = panel.username(), .password = panel.password()},
            {}, {}, 5s, XtreamLimits{.lists = lists, .answers = answers});
        const auto run = [&] {
            if (QByteArrayView(c.action) == "get_live_streams" && c.outcome == Outcome::tooMany)
                return runTask(client.liveStreams(std::make_shared<EntryBudget>(20'000))).size();
            if (QByteArrayView(c.action) == "get_live_streams")
                return runTask(client.liveStreams()).size();
            if (QByteArrayView(c.action) == "get_vod_streams")
                return runTask(client.movies()).size();
            if (QByteArrayView(c.action) == "get_series_info")
                return runTask(client.seriesInfo(QStringLiteral("7"))).seasons.size();
            runTask(client.accountInfo());
            return qsizetype(-1);
        };
        switch (c.outcome) {
        case Outcome::tooLarge:
            EXPECT_THROW(run(), BodyTooLargeError);
            break;
        case Outcome::tooSlow:
            try {
                run();
                ADD_FAILURE() << "no error";
            } catch (const TimeoutError &e) {
                EXPECT_EQ(e.phase, TimeoutError::Phase::slow);
            }
            break;
        case Outcome::noList:
            EXPECT_EQ(run(), 0);
            break;
        case Outcome::tooMany:
            try {
                run();
                ADD_FAILURE() << "no error";
            } catch (const TooManyEntriesError &e) {
                EXPECT_EQ(e.limit, 20'000);
            }
            break;
        }
    }
}
