/*
 * Tests of how CatalogLoader turns a playlist into a catalogue: Xtream panels served from captured
 * answers, lists downloaded over HTTP, files read through an injected reader, and the pure
 * assembly and radio-word rules. The helpers build one Playlist of each kind and pass the password
 * to load separately. Each case runs a load task to the end: runTask gives the catalogue, and
 * errorOf catches the typed error. Where a load must stay pending while the test acts on the
 * server, settle lets the event loop drive it and records its end in a shared Outcome.
 */
#include <gtest/gtest.h>

#include "core/catalog/catalog_loader.h"
#include "core/net/network_error.h"
#include "core/parsers/playlist_parser.h"
#include "core/text/error_text.h"
#include "core/util/address_credentials.h"
#include "core/util/entry_limit.h"
#include "core/util/file_system_error.h"
#include "core/util/out_of_memory.h"
#include "core/xtream/xtream_error.h"
#include "support/fake_xtream_panel.h"
#include "support/interface_language.h"
#include "support/qt_printers.h"
#include "support/record_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QUnhandledException>

#include <QElapsedTimer>
#include <algorithm>

using test_support::FakeXtreamPanel;
using test_support::HttpTestServer;
using test_support::runTask;
using test_support::TempDir;
using test_support::TestReply;

namespace {

// Xtream and downloaded loads must never read a local file, so this reader only records a test
// failure and yields an empty text. A call shows that a load took the file path by mistake.
CatalogLoader::LocalTextReader unusedReader()
{
    return [](QString) -> QCoro::Task<QString> {
        ADD_FAILURE() << "the local file reader was called";
        co_return QString();
    };
}

// The typed server address is kept as given, whole API address included, because cutting it back
// is the loader's job. The password is not stored here; each test passes it to load.
Playlist xtreamPlaylist(const FakeXtreamPanel &panel, const QString &typedServer)
{
    Playlist p;
    p.kind = PlaylistKind::xtream;
    p.serverURL = typedServer;
    p.username = panel.username();
    return p;
}

// The default auto_ lets the parser choose the format; a test passes json to force one reader onto
// text that is not JSON.
Playlist listPlaylist(const QString &address, PlaylistFormat format = PlaylistFormat::auto_)
{
    Playlist p;
    p.kind = PlaylistKind::remoteUrl;
    p.format = format;
    p.sourceURLString = address;
    return p;
}

// A nullopt name is a file playlist with no file chosen; the loader answers it with an
// emptyResponse XtreamError, not a file-system error.
Playlist filePlaylist(std::optional<QString> name)
{
    Playlist p;
    p.kind = PlaylistKind::localFile;
    p.localFileName = std::move(name);
    return p;
}

// Returns the error only if it has type E. Any other exception fails the test and is rethrown, and
// a load that succeeds fails the test and throws. A caller therefore never receives a default-made
// E to compare against.
template <typename E>
E errorOf(QCoro::Task<LoadedCatalog> task)
{
    try {
        runTask(std::move(task));
    } catch (const E &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "unexpected error: " << e.what();
        throw;
    }
    ADD_FAILURE() << "no error";
    throw std::runtime_error("no error");
}

// Keeps the categories' order, so comparing against a list also checks the order the loader gave
// them.
QList<QString> namesOf(const QList<MediaCategory> &categories)
{
    QList<QString> names;
    for (const MediaCategory &c : categories)
        names.append(c.name);
    return names;
}

// Tests compare whole categories, so id, name and kind must all match, and a category's kind
// differs once it joins the radio list.
MediaCategory category(const char16_t *id, const char16_t *name, MediaKind kind)
{
    return MediaCategory{.id = QString::fromUtf16(id), .name = QString::fromUtf16(name), .kind = kind};
}

// Every field comes from the stream id, the way a live stream gets it. For example, "12" gives id
// live-12, number 12 and a logo ending 12.png. The assembly test expects a radio item equal to
// this one except for id and kind, so every other field must pass through unchanged.
MediaItem liveItem(const char16_t *streamId, const char16_t *name, std::optional<QString> categoryId)
{
    MediaItemFields f;
    f.streamID = QString::fromUtf16(streamId);
    f.id = QStringLiteral("live-") + f.streamID;
    f.name = QString::fromUtf16(name);
    f.kind = MediaKind::live;
    f.categoryID = std::move(categoryId);
    f.logo = Uri::parse(QStringLiteral("http://img.example.com/") + f.streamID + QStringLiteral(".png"));
    f.epgChannelID = QStringLiteral("guide.") + f.streamID;
    f.number = f.streamID.toLongLong();
    return MediaItem(std::move(f));
}

// Shared between settle and the test's polling loop. done is set on success and on failure alike;
// error stays null when the load succeeded.
struct Outcome
{
    bool done = false;
    std::exception_ptr error;
};

// Lets a load run under the event loop while the test keeps breaking connections. The shared_ptr
// keeps the Outcome alive for whichever side finishes last.
QCoro::Task<> settle(QCoro::Task<LoadedCatalog> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // Set only after the catch, so the waiting loop ends both when the load succeeds and when it
    // fails.
    outcome->done = true;
}

} // namespace

// What a user sees of four real panels, from their captured answers.
TEST(CatalogLoaderXtream, RealPanels)
{
    // One row for each captured panel. answerItems counts the objects in the live answer; live and
    // radio must add up to it, so picking out radio moves streams between kinds but never drops
    // one.
    const struct
    {
        const char *folder;
        qsizetype answerItems; // objects of the live answer
        qsizetype live, radio, liveCategories;
        QList<QString> radioCategories;
        qsizetype movieCategories, movies, seriesCategories, series;
        const char16_t *firstLiveId, *firstLiveName, *firstRadioId, *firstRadioName;
        const char16_t *biggestKey;
        qint64 biggestCount;
    } panels[] = {
        {"panel-1",
         2607,
         2601,
         6,
         25,
         {QStringLiteral("INDIAN"), QStringLiteral("SPAIN")},
         1,
         0,
         0,
         0,
         u"live-21467",
         u"24/7 COPS (ETV)",
         u"radio-20914",
         u"ES: Telemetro Radio Latino (Direct)",
         u"live|31",
         434},
        {"panel-2",
         4950,
         4916,
         34,
         50,
         {QStringLiteral("MUSIC UK"), QStringLiteral("IRAN"), QStringLiteral("ARABIAN")},
         22,
         1,
         52,
         52,
         u"live-112233",
         u"UK: BBC Red Button 1 (SG)",
         u"radio-36356",
         u"UK: Virgin Radio TV",
         u"live|144",
         418},
        {"panel-3",
         8623,
         8513,
         110,
         83,
         {QStringLiteral("MUSIC CHOICE CHANNELS"), QStringLiteral("RADIO"), QStringLiteral("ARMENIA"),
          QStringLiteral("CARIBBEAN"), QStringLiteral("GREEK"), QStringLiteral("IRAN"),
          QStringLiteral("ITALY"), QStringLiteral("RUSSIA")},
         9,
         360,
         0,
         12,
         u"live-303879",
         u"VIP Sky Sports News FHD",
         u"radio-303830",
         u"MC Radio: 70s",
         u"live|2850",
         890},
        {"panel-4",
         3462,
         2651,
         811,
         36,
         {QStringLiteral("UK"), QStringLiteral("NASCAR"), QStringLiteral("RADIO STATIONS"),
          QStringLiteral("CARIBBEAN")},
         16,
         1669,
         7,
         106,
         u"live-22375",
         u"EVENT 1: UFC FIGHT NIGHT 135 EARLY PRELIMS 8/25 6:30PM EST",
         u"radio-22613",
         u"UK: VIRGIN RADIO",
         u"radio|22",
         808},
    };
    // Each panel gets a fresh fake server, so the request counts at the end of each pass cover
    // only that panel.
    for (const auto &p : panels) {
        SCOPED_TRACE(p.folder);
        FakeXtreamPanel panel;
        panel.serveFolder(QStringLiteral(PALIMOR_TEST_DATA_DIR "/xtream/") + QString::fromLatin1(p.folder));
        // Xtream loading must not touch local files, so any call to this reader fails the test.
        const CatalogLoader loader(unusedReader());
        // Users paste the whole API address; it is cut back to the server.
        const LoadedCatalog catalog = runTask(
            loader.load(xtreamPlaylist(panel, panel.serverUrl() +
                                                  QStringLiteral("/player_api.php?username=x&password=y")),
                        panel.password(), QStringLiteral("DuruTest/1.0")));
        // None of these panels yields warnings, and an Xtream catalogue reports the format auto_
        // rather than a list format.
        const PlaylistContent &c = catalog.content;
        EXPECT_EQ(catalog.format, PlaylistFormat::auto_);
        EXPECT_TRUE(catalog.warnings.isEmpty());

        const QList<MediaItem> live = c.items(MediaKind::live), radio = c.items(MediaKind::radio);
        EXPECT_EQ(live.size(), p.live);
        EXPECT_EQ(radio.size(), p.radio);
        // For example, panel-1 has 2601 live and 6 radio streams, which makes 2607 objects in the
        // live answer.
        EXPECT_EQ(live.size() + radio.size(), p.answerItems); // none lost to a null or oddly typed field
        EXPECT_EQ(c.categories(MediaKind::live).size(), p.liveCategories);
        EXPECT_EQ(namesOf(c.categories(MediaKind::radio)), p.radioCategories);
        EXPECT_EQ(c.categories(MediaKind::movie).size(), p.movieCategories);
        EXPECT_EQ(c.items(MediaKind::movie).size(), p.movies);
        EXPECT_EQ(c.categories(MediaKind::series).size(), p.seriesCategories);
        EXPECT_EQ(c.items(MediaKind::series).size(), p.series);
        ASSERT_FALSE(live.isEmpty());
        ASSERT_FALSE(radio.isEmpty());
        EXPECT_EQ(live[0].id(), QString::fromUtf16(p.firstLiveId));
        EXPECT_EQ(live[0].name(), QString::fromUtf16(p.firstLiveName));
        EXPECT_EQ(radio[0].id(), QString::fromUtf16(p.firstRadioId));
        EXPECT_EQ(radio[0].name(), QString::fromUtf16(p.firstRadioName));
        EXPECT_EQ(radio[0].kind(), MediaKind::radio);
        // The keys of categoryCounts pair a kind with a category id, as the table shows. On
        // panel-4 the biggest category is a radio one.
        EXPECT_EQ(c.categoryCounts().value(QString::fromUtf16(p.biggestKey)), p.biggestCount);
        // The count under the key __todas__ equals the whole list for every kind. This holds even
        // for a kind with no items, such as panel-1's films.
        for (MediaKind kind : enumValues<MediaKind>())
            EXPECT_EQ(c.count(kind, QStringLiteral("__todas__")), c.items(kind).size());
        // Every live category kept has a channel; no channel is in a category that was dropped.
        for (const MediaCategory &cat : c.categories(MediaKind::live))
            EXPECT_GT(c.count(MediaKind::live, cat.id), 0) << cat.name.toStdString();
        // The account request has an empty action and comes first. Seven requests in all means one
        // account request plus the six lists, with no list asked twice.
        EXPECT_EQ(panel.actionsAsked().first(), QString());
        EXPECT_EQ(panel.actionsAsked().size(), 7);
    }
}

TEST(CatalogLoaderXtream, AccountRefusedBeforeAnyListRequest)
{
    const struct
    {
        // Each account answer replaces the panel's reply to the empty action. auth 1 with an
        // Expired or Banned status gives accountDisabled carrying that status, and auth 0 gives
        // authFailed.
        const char *account;
        XtreamError error;
    } cases[] = {
        {R"({"user_info":{"auth":1,"status":"Expired","exp_date":"1500000000"}})",
         XtreamError::accountDisabled(QStringLiteral("Expired"))},
        {R"({"user_info":{"auth":1,"status":"Banned"}})",
         XtreamError::accountDisabled(QStringLiteral("Banned"))},
        {R"({"user_info":{"auth":0}})", XtreamError(XtreamErrorKind::authFailed)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.account);
        FakeXtreamPanel panel;
        panel.serveFolder(QStringLiteral(PALIMOR_TEST_DATA_DIR "/xtream/panel-4"));
        panel.answer(QString(), QByteArray(c.account));
        const CatalogLoader loader(unusedReader());
        EXPECT_EQ(
            errorOf<XtreamError>(loader.load(xtreamPlaylist(panel, panel.serverUrl()), panel.password(), {})),
            c.error);
        // Only the account request was made: a refused account stops the loader before any list is
        // asked for.
        EXPECT_EQ(panel.actionsAsked(), QList<QString>{QString()});
    }

    // A wrong password is refused by the panel itself.
    FakeXtreamPanel panel;
    panel.serveFolder(QStringLiteral(PALIMOR_TEST_DATA_DIR "/xtream/panel-4"));
    const CatalogLoader loader(unusedReader());
    // Here the captured account answer stays in place; a wrong password is refused by the fake
    // panel, and the error kind is the same authFailed.
    EXPECT_EQ(errorOf<XtreamError>(
                  loader.load(xtreamPlaylist(panel, panel.serverUrl()), QStringLiteral("wrong"), {})),
              XtreamError(XtreamErrorKind::authFailed));
    // This counts the single request of the wrong-password load just above, and the blank-address
    // checks below must leave it at one.
    EXPECT_EQ(panel.actionsAsked().size(), 1);

    // A server address that does not normalise makes no request at all.
    Playlist blank = xtreamPlaylist(panel, QStringLiteral("   "));
    // Three spaces do not normalise to a server, so both load and xtreamClient fail with
    // badServerUrl before sending anything.
    EXPECT_EQ(errorOf<XtreamError>(loader.load(blank, panel.password(), {})),
              XtreamError(XtreamErrorKind::badServerUrl));
    // xtreamClient throws from a plain call, while load reports the same error through its task.
    EXPECT_THROW(loader.xtreamClient(blank, panel.password(), {}), XtreamError);
    EXPECT_EQ(panel.actionsAsked().size(), 1);
}

// Films answer 404 after 1.5 s and series answer 500 at once. The 500 is reported, so the loader
// gives the earliest failure in time, not the first list in its own awaiting order.
TEST(CatalogLoaderXtream, ListsRunTogetherAndTheFirstFailureInTimeWins)
{
    FakeXtreamPanel panel;
    panel.serveFolder(QStringLiteral(PALIMOR_TEST_DATA_DIR "/xtream/panel-2"));
    // Films fail late, series (awaited last) fail first.
    TestReply late = TestReply::withStatus(404, "gone");
    late.headDelayMs = 1500;
    panel.answer(QStringLiteral("get_vod_streams"), late);
    panel.answer(QStringLiteral("get_series"), TestReply::withStatus(500, "busy"));
    const CatalogLoader loader(unusedReader());
    EXPECT_EQ(
        errorOf<XtreamError>(loader.load(xtreamPlaylist(panel, panel.serverUrl()), panel.password(), {})),
        XtreamError::http(500));
    // mid(1) drops the account request. Sorting and removing duplicates turns the rest into the
    // set of the six actions, because concurrent requests come in no fixed order and a request may
    // be sent again.
    QList<QString> lists = panel.actionsAsked().mid(1);
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    EXPECT_EQ(lists,
              (QList<QString>{QStringLiteral("get_live_categories"), QStringLiteral("get_live_streams"),
                              QStringLiteral("get_series"), QStringLiteral("get_series_categories"),
                              QStringLiteral("get_vod_categories"), QStringLiteral("get_vod_streams")}));
}

TEST(CatalogLoaderXtream, ListRequestsAreInFlightTogether)
{
    FakeXtreamPanel panel;
    panel.serveFolder(QStringLiteral(PALIMOR_TEST_DATA_DIR "/xtream/panel-1"));
    // A reply that never comes keeps every list request pending, so a request can only reach the
    // server if it did not wait for an earlier one.
    TestReply never;
    never.stallForever = true;
    for (const char *action : {"get_live_categories", "get_live_streams", "get_vod_categories",
                               "get_vod_streams", "get_series_categories", "get_series"})
        panel.answer(QString::fromLatin1(action), never);
    const CatalogLoader loader(unusedReader());
    auto load = loader.load(xtreamPlaylist(panel, panel.serverUrl()), panel.password(), {});
    // No list is answered, so all six can only have been asked if they were sent together.
    QElapsedTimer waited;
    waited.start();
    // Turns the event loop in 20 ms slices for up to 10 s, until the account request and all six
    // lists have arrived.
    while (panel.actionsAsked().size() < 7 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(panel.actionsAsked().size(), 7);
    // Connection failures pass on as they are. (A request on a reused connection is sent again
    // once when that connection breaks, so keep breaking them.)
    auto outcome = std::make_shared<Outcome>();
    // finishing must stay alive while the loop below runs; it records into outcome when the
    // pending load ends.
    auto finishing = settle(std::move(load), outcome);
    waited.restart();
    while (!outcome->done && waited.elapsed() < 10000) {
        // A request on a reused connection is sent again once when that connection breaks.
        // Dropping the connections on every turn makes each stalled request fail for good, so the
        // load ends.
        panel.server().dropConnections();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(outcome->done);
    // A failed connection reaches the caller as NetworkError; the loader does not turn it into an
    // XtreamError.
    EXPECT_THROW(std::rethrow_exception(outcome->error), NetworkError);
}

// Five live streams test the radio rule. One is in a category named Radios, and one has FM in its
// name inside a news category. One has no category but FM in its name, one is plain news, and one
// names a category id that no list holds.
TEST(CatalogAssembly, RadioStationsPickedOutOfTheLiveStreams)
{
    const MediaItem fromRadios = liveItem(u"10", u"Los 40", QStringLiteral("1"));
    const MediaItem fm = liveItem(u"11", u"Onda Local FM", QStringLiteral("2"));
    const MediaItem news = liveItem(u"12", u"Canal 24 Horas", QStringLiteral("2"));
    const MediaItem rock = liveItem(u"13", u"Rock FM", std::nullopt);
    const MediaItem unknown = liveItem(u"14", u"Cine", QStringLiteral("99"));
    MediaItemFields filmFields;
    filmFields.id = QStringLiteral("movie-5");
    filmFields.streamID = QStringLiteral("5");
    filmFields.kind = MediaKind::movie;
    filmFields.categoryID = QStringLiteral("5");
    const MediaItem film(filmFields);

    // The arguments are, in order: live streams, live categories, movie categories, movies,
    // series, and series categories.
    const PlaylistContent c = catalog_loader::assembleXtream(
        {fromRadios, fm, news, rock, unknown},
        {category(u"1", u"Radios", MediaKind::live), category(u"2", u"Noticias", MediaKind::live),
         category(u"3", u"Vacía", MediaKind::live)},
        {category(u"5", u"Estrenos", MediaKind::movie), category(u"6", u"Sin películas", MediaKind::movie)},
        {film}, {}, {category(u"7", u"Dramas", MediaKind::series)});

    // The live list keeps the remaining streams in input order. A stream whose category id 99 is
    // in no category list is kept and counted under 99, not dropped.
    EXPECT_EQ(c.items(MediaKind::live), (QList<MediaItem>{news, unknown}));
    const QList<MediaItem> radio = c.items(MediaKind::radio);
    ASSERT_EQ(radio.size(), 3);
    // A radio item is the live item with only its id prefix and kind changed. For example, stream
    // 11 goes from live-11 to radio-11, with name, logo and number kept.
    const MediaItem originals[] = {fromRadios, fm, rock};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        MediaItemFields expected = originals[i].fields();
        expected.id = QStringLiteral("radio-") + expected.streamID;
        expected.kind = MediaKind::radio;
        EXPECT_EQ(radio[i], MediaItem(expected));
    }
    // The category that turned entirely to radio leaves the live list; one with channels left
    // stays there and joins the radio list too; one without channels goes.
    EXPECT_EQ(c.categories(MediaKind::live),
              QList<MediaCategory>{category(u"2", u"Noticias", MediaKind::live)});
    // Radio categories keep the id and name of the live category and only change kind. Category 3
    // has no stream and is dropped. The movie category without films is kept, because only live
    // categories are pruned.
    EXPECT_EQ(c.categories(MediaKind::radio),
              (QList<MediaCategory>{category(u"1", u"Radios", MediaKind::radio),
                                    category(u"2", u"Noticias", MediaKind::radio)}));
    EXPECT_EQ(namesOf(c.categories(MediaKind::movie)),
              (QList<QString>{QStringLiteral("Estrenos"), QStringLiteral("Sin películas")}));
    EXPECT_EQ(namesOf(c.categories(MediaKind::series)), QList<QString>{QStringLiteral("Dramas")});
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("2")), 1);
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("99")), 1);
    EXPECT_EQ(c.count(MediaKind::radio, QStringLiteral("1")), 1);
    EXPECT_EQ(c.count(MediaKind::radio, QStringLiteral("2")), 1);
    // The stream without a category is still counted in the whole radio list, which makes three.
    EXPECT_EQ(c.count(MediaKind::radio, QStringLiteral("__todas__")), 3);
    EXPECT_EQ(c.count(MediaKind::movie, QStringLiteral("5")), 1);
    EXPECT_EQ(c.count(MediaKind::series, QStringLiteral("__todas__")), 0);
    // The assembly stamps the catalogue with an update time later than the fixed instant given
    // here.
    EXPECT_GT(c.updatedAt(), Instant::fromSeconds(1700000000));
}

// Cases of looksLikeRadio(category, item), where either text may match. fm and am count only as
// whole ASCII words, in any case: a digit, a letter or an underscore next to them spoils the
// match, while a bar, a space or a non-ASCII letter ends the word. radio still matches with
// letters after it, as in Radios and RADIOLÉ. Two empty texts are not radio.
TEST(CatalogAssembly, RadioWords)
{
    const struct
    {
        const char16_t *category;
        const char16_t *item;
        bool radio;
    } cases[] = {
        {u"Radios", u"Los 40", true},
        {u"Noticias", u"Onda Local FM", true},
        {u"", u"RADIOLÉ", true},
        {u"MUSIC", u"Kiss fm", true},
        {u"Deportes AM", u"Partido", true},
        {u"", u"I am legend", true},
        {u"", u"fm|Rock", true},
        {u"", u"Señal\u00e9fm", true}, // a letter outside ASCII is no word character
        {u"", u"FMX Deportes", false},
        {u"", u"Cámara", false},
        {u"", u"Hamburg TV", false},
        {u"", u"canal_fm", false},
        {u"", u"Fm4", false},
        {u"Películas", u"Amélie", true}, // "é" ends the ASCII word "am"
        {u"", u"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.item).toStdString());
        EXPECT_EQ(catalog_loader::looksLikeRadio(QString::fromUtf16(c.category), QString::fromUtf16(c.item)),
                  c.radio);
    }
}

// Categories come out as Grupo 2 before Grupo 10, which is neither their first appearance nor
// plain text order, so the numbers in names are compared as numbers. Ids are grp- with the
// lowercased name and a hyphen for the space. The .mp4 and .mp3 entries become a movie and a radio
// item.
TEST(CatalogLoaderFiles, DownloadedListGroupsAndCounts)
{
    HttpTestServer server;
    server.route("/list.m3u",
                 TestReply::text("#EXTM3U\n"
                                 "#EXTINF:-1 group-title=\"Grupo 10\",Uno\nhttp://h/1.ts\n"
                                 "#EXTINF:-1 group-title=\"Grupo 2\",Dos\nhttp://h/2.ts\n"
                                 "#EXTINF:-1 group-title=\"Grupo 10\",Tres\nhttp://h/3.ts\n"
                                 "#EXTINF:-1 group-title=\"Grupo 10\",Cuatro\nhttp://h/4.ts\n"
                                 "#EXTINF:-1 group-title=\"Grupo 2\",Una película\nhttp://h/5.mp4\n"
                                 "#EXTINF:-1 group-title=\"Grupo 10\",Radio uno\nhttp://h/6.mp3\n"));
    const CatalogLoader loader(unusedReader());
    // The leading spaces of the stored address are trimmed before the request, and the given user
    // agent is sent as is.
    const LoadedCatalog catalog =
        runTask(loader.load(listPlaylist(QStringLiteral("  ") + server.url(QStringLiteral("/list.m3u"))), {},
                            QStringLiteral("UA/2")));
    // The format was left as auto_, and the loader reports the format the text turned out to have.
    EXPECT_EQ(catalog.format, PlaylistFormat::m3u);
    EXPECT_TRUE(catalog.warnings.isEmpty());
    const PlaylistContent &c = catalog.content;
    EXPECT_EQ(c.categories(MediaKind::live),
              (QList<MediaCategory>{category(u"grp-grupo-2", u"Grupo 2", MediaKind::live),
                                    category(u"grp-grupo-10", u"Grupo 10", MediaKind::live)}));
    EXPECT_EQ(c.categories(MediaKind::movie),
              QList<MediaCategory>{category(u"grp-grupo-2", u"Grupo 2", MediaKind::movie)});
    EXPECT_EQ(c.categories(MediaKind::radio),
              QList<MediaCategory>{category(u"grp-grupo-10", u"Grupo 10", MediaKind::radio)});
    EXPECT_TRUE(c.categories(MediaKind::series).isEmpty());
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("grp-grupo-10")), 3);
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("grp-grupo-2")), 1);
    EXPECT_EQ(c.count(MediaKind::live, QStringLiteral("__todas__")), 4);
    QList<QString> liveNames;
    for (const MediaItem &item : c.items(MediaKind::live))
        liveNames.append(item.name());
    EXPECT_EQ(liveNames, (QList<QString>{QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres"),
                                         QStringLiteral("Cuatro")}));
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), QByteArray("UA/2"));
}

// The stored address masks the password as ***, and load puts the given one back. A password
// holding a plus, a space and an ampersand reaches the server intact, so it is encoded for the
// query.
TEST(CatalogLoaderFiles, MaskedListAddressGetsItsPasswordBack)
{
    HttpTestServer server;
    server.route("/get.php", TestReply::text("#EXTM3U\n#EXTINF:-1,Uno\nhttp://h/1.ts\n"));
    const CatalogLoader loader(unusedReader());
    const QString stored = server.url(QStringLiteral("/get.php?username=ana&password=***&type=m3u_plus"));
    const LoadedCatalog catalog = runTask(loader.load(listPlaylist(stored), QStringLiteral("s3cr+t &"), {}));
    EXPECT_EQ(catalog.content.totalItems(), 1);
    EXPECT_EQ(server.requests().at(0).queryValue(QStringLiteral("password")), QStringLiteral("s3cr+t &"));
    EXPECT_EQ(server.requests().at(0).queryValue(QStringLiteral("username")), QStringLiteral("ana"));
}

// The list's password reaches the catalogue only masked, wherever an item's address holds it.
TEST(CatalogLoaderFiles, ItemsOfAListWithAPasswordKeepItMasked)
{
    // The password pw/9 is served encoded as pw%2F9, both as a path segment and as a query value.
    // The last address has a segment pw, which is not the password, so it stays as served.
    const QStringList served = {
        QStringLiteral("http://h.example.com:8080/ana/pw%2F9/101"),
        QStringLiteral("http://h.example.com:8080/timeshift/ana/pw%2F9/60/2024-05-01:20-00/102.ts"),
        QStringLiteral("http://cdn.example.com/canal.m3u8?auth=pw%2F9"),
        QStringLiteral("http://cdn.example.com/otro/pw/103.ts"),
    };
    const QStringList kept = {
        QStringLiteral("http://h.example.com:8080/ana/***/101"),
        QStringLiteral("http://h.example.com:8080/timeshift/ana/***/60/2024-05-01:20-00/102.ts"),
        QStringLiteral("http://cdn.example.com/canal.m3u8?auth=***"),
        QStringLiteral("http://cdn.example.com/otro/pw/103.ts"),
    };
    QByteArray text = "#EXTM3U\n";
    for (const QString &address : served)
        text += "#EXTINF:-1,Canal\n" + address.toUtf8() + "\n";
    HttpTestServer server;
    server.route("/get.php", TestReply::text(text));
    const CatalogLoader loader(unusedReader());
    const QString stored = server.url(QStringLiteral("/get.php?username=ana&password=***"));
    const LoadedCatalog catalog = runTask(loader.load(listPlaylist(stored), QStringLiteral("pw/9"), {}));
    QStringList addresses;
    for (const MediaItem &item : catalog.content.items(MediaKind::live))
        addresses.append(item.directURL()->toString());
    EXPECT_EQ(addresses, kept);
    // Completing each kept address with the password gives back the served address exactly, so
    // masking loses nothing.
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(address_credentials::complete(*Uri::parse(addresses[i]), QStringLiteral("pw/9")).toString(),
                  served[i]);
    }
}

// An address with no scheme, a blank one, one that starts with two slashes and one with a space in
// the host all fail as badServerUrl, and none of them sends a request.
TEST(CatalogLoaderFiles, FailuresAndTextsNoReaderUnderstands)
{
    HttpTestServer server;
    server.route("/missing.m3u", TestReply::withStatus(404, "gone"));
    server.route("/words.txt", TestReply::text("hola, esto no es una lista\n"));
    const CatalogLoader loader(unusedReader());
    for (const QString &address :
         {QStringLiteral("example.com/list.m3u"), QStringLiteral("  "),
          QStringLiteral("//example.com/list.m3u"), QStringLiteral("http://bad host/x")}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(errorOf<XtreamError>(loader.load(listPlaylist(address), {}, {})),
                  XtreamError(XtreamErrorKind::badServerUrl));
    }
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(
        errorOf<XtreamError>(loader.load(listPlaylist(server.url(QStringLiteral("/missing.m3u"))), {}, {})),
        XtreamError::http(404));

    // Text that the forced JSON reader does not understand is no error: the catalogue is empty,
    // with the same warnings and format that playlist_parser gives for that text.
    const LoadedCatalog words = runTask(
        loader.load(listPlaylist(server.url(QStringLiteral("/words.txt")), PlaylistFormat::json), {}, {}));
    EXPECT_TRUE(words.content.isEmpty());
    EXPECT_FALSE(words.warnings.isEmpty());
    const PlaylistParseResult parsed =
        playlist_parser::parse(QStringLiteral("hola, esto no es una lista\n"), PlaylistFormat::json);
    EXPECT_EQ(words.warnings, parsed.warnings);
    EXPECT_EQ(words.format, parsed.format);
    for (MediaKind kind : enumValues<MediaKind>())
        EXPECT_EQ(words.content.count(kind, QStringLiteral("__todas__")), 0);
}

// The file with a byte-order mark decodes as UTF-8, and its group name keeps its ñ. The file
// holding a byte that is not valid UTF-8 fails with the reason other.
TEST(CatalogLoaderFiles, StoredFilesFromTheDataFolder)
{
    TempDir root;
    QDir(root.path()).mkdir(QStringLiteral("data"));
    const QString folder = root.filePath(QStringLiteral("data"));
    root.writeFile(QStringLiteral("data/lista.m3u"),
                   "\xef\xbb\xbf#EXTM3U\n#EXTINF:-1 group-title=\"Espa\xc3\xb1"
                   "a\",La 1\nhttp://h/1.ts\n");
    root.writeFile(QStringLiteral("data/latin1.m3u"), "#EXTM3U\n#EXTINF:-1,Espa\xf1"
                                                      "a\nhttp://h/1.ts\n");
    root.writeFile(QStringLiteral("secret.m3u"), "#EXTM3U\n#EXTINF:-1,Fuera\nhttp://h/1.ts\n");
    // There are 6000 entries in five groups (i % 5). The assertion makes sure the text is over the
    // in-place limit, so the large-list path is the one tested.
    QByteArray big = "#EXTM3U\n";
    for (int i = 0; i < 6000; ++i)
        big += "#EXTINF:-1 group-title=\"G" + QByteArray::number(i % 5) + "\",Canal " +
               QByteArray::number(i) + "\nhttp://h/" + QByteArray::number(i) + ".ts\n";
    root.writeFile(QStringLiteral("data/grande.m3u"), big);
    ASSERT_GT(big.size(), catalog_loader::kInPlaceTextLimit);

    const CatalogLoader loader(catalog_loader::dataFolderReader(folder));
    const LoadedCatalog small = runTask(loader.load(filePlaylist(QStringLiteral("lista.m3u")), {}, {}));
    ASSERT_EQ(small.content.items(MediaKind::live).size(), 1);
    EXPECT_EQ(small.content.categories(MediaKind::live).at(0).name, QStringLiteral("España"));
    const LoadedCatalog large = runTask(loader.load(filePlaylist(QStringLiteral("grande.m3u")), {}, {}));
    EXPECT_EQ(large.content.items(MediaKind::live).size(), 6000);
    EXPECT_EQ(large.content.categories(MediaKind::live).size(), 5);

    // A file playlist with no name is refused as emptyResponse before the reader is asked.
    EXPECT_EQ(errorOf<XtreamError>(loader.load(filePlaylist(std::nullopt), {}, {})),
              XtreamError(XtreamErrorKind::emptyResponse));
    // Any name that climbs out of the data folder or goes into a subfolder is accessDenied, a
    // missing file is notFound, and each message is non-empty and never shows the folder's full
    // path.
    const struct
    {
        const char16_t *name;
        FileSystemError::Reason reason;
    } failures[] = {
        {u"latin1.m3u", FileSystemError::Reason::other},
        {u"gone.m3u", FileSystemError::Reason::notFound},
        {u"../secret.m3u", FileSystemError::Reason::accessDenied},
        {u"..", FileSystemError::Reason::accessDenied},
        {u"sub/lista.m3u", FileSystemError::Reason::accessDenied},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(QString::fromUtf16(f.name).toStdString());
        const FileSystemError e =
            errorOf<FileSystemError>(loader.load(filePlaylist(QString::fromUtf16(f.name)), {}, {}));
        EXPECT_EQ(e.reason, f.reason);
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_FALSE(e.message().contains(root.path()));
    }
    // An absolute path to a file outside the data folder is refused in the same way as a relative
    // climb.
    EXPECT_EQ(errorOf<FileSystemError>(
                  loader.load(filePlaylist(root.filePath(QStringLiteral("secret.m3u"))), {}, {}))
                  .reason,
              FileSystemError::Reason::accessDenied);

    // The reader is whatever start-up hands over.
    const CatalogLoader injected([](QString name) -> QCoro::Task<QString> {
        // The reader gets the stored file name; echoing it into the list shows that the name
        // reached the reader unchanged.
        co_return QStringLiteral("#EXTM3U\n#EXTINF:-1,") + name + QStringLiteral("\nhttp://h/1.ts\n");
    });
    const LoadedCatalog fromInjected = runTask(injected.load(filePlaylist(QStringLiteral("x.m3u")), {}, {}));
    EXPECT_EQ(fromInjected.content.items(MediaKind::live).at(0).name(), QStringLiteral("x.m3u"));
}

// Memory running out while a list is read (in place, or on a worker whose future wraps the
// failure) reaches the caller as the one typed error the messages know.
TEST(CatalogLoaderFiles, RunningOutOfMemoryIsTypedWhereverItHappens)
{
    // One failure is a bare bad_alloc; the other is a QUnhandledException wrapping one, as a
    // worker's future delivers it. Both must come out as OutOfMemoryError.
    const std::exception_ptr failures[] = {
        std::make_exception_ptr(std::bad_alloc()),
        std::make_exception_ptr(QUnhandledException(std::make_exception_ptr(std::bad_alloc()))),
    };
    for (const std::exception_ptr &failure : failures) {
        const CatalogLoader loader([failure](QString) -> QCoro::Task<QString> {
            // The reader fails on its first run; the co_return after it only makes the lambda a
            // coroutine.
            std::rethrow_exception(failure);
            co_return QString();
        });
        // errorOf fails the test unless the error has type OutOfMemoryError; the returned value
        // itself is not needed.
        errorOf<OutOfMemoryError>(loader.load(filePlaylist(QStringLiteral("lista.m3u")), {}, {}));
    }
}

// A list of more entries than a catalogue may hold is refused once they are counted, before its
// items are made: the shortest entries would make several times more items per megabyte than a
// real list, and memory with them. (The JSON reader's limit is tested with the reader.)
TEST(CatalogLoaderFiles, ListsBeyondTheEntryLimitAreRefused)
{
    // One entry over kMaxEntries, each of the shortest form, so the count alone is what exceeds
    // the limit.
    const QByteArray text =
        "#EXTM3U\n" + QByteArray("#EXTINF:-1,a\nhttp://h/1\n").repeated(entry_limit::kMaxEntries + 1);
    const CatalogLoader loader([text = QString::fromUtf8(text)](QString) -> QCoro::Task<QString> {
        co_return text;
    });
    try {
        // runTask is given up to two minutes, as the text holds over kMaxEntries entries to count.
        runTask(loader.load(filePlaylist(QStringLiteral("lista.m3u")), {}, {}), std::chrono::minutes(2));
        ADD_FAILURE() << "no error";
    } catch (const TooManyEntriesError &e) {
        EXPECT_EQ(e.limit, entry_limit::kMaxEntries);
        // The Spanish interface language holds only for this scope, so the message is checked in
        // Spanish without changing the other tests.
        const test_support::InterfaceLanguage spanish(AppLanguage::spanish);
        EXPECT_EQ(error_text::errorText(e),
                  QStringLiteral("La lista tiene más de 2 millones de entradas: es demasiado grande para cargarla."));
    }
}
