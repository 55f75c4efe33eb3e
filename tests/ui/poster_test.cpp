// The card rules (poster heights, years, initials), the film database's poster lookup and the
// fallback sequence of a network poster.
#include "core/models/media_item.h"
#include "core/tmdb/tmdb_service.h"
#include "data/image_loader.h"
#include "ui/app/app_services.h"
#include "ui/widgets/art_image_provider.h"
#include "ui/widgets/media_card_rules.h"
#include "ui/widgets/media_item_list_model.h"
#include "ui/widgets/remote_poster_model.h"

#include "ui_fixture.h"

#include "support/fake_film_database.h"
#include "support/http_test_server.h"
#include "support/qt_printers.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QQuickImageResponse>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using test_support::FakeFilmDatabase;
using test_support::HttpTestServer;
using test_support::MemoryTmdbCacheStore;
using test_support::runTask;
using test_support::TestReply;
using test_support::waitUntil;

namespace {

MediaItem item(MediaKind kind, const QString &name, std::optional<QString> year = std::nullopt)
{
    MediaItemFields f;
    f.id = u"x-1"_s;
    f.streamID = u"1"_s;
    f.name = name;
    f.kind = kind;
    f.year = std::move(year);
    return MediaItem(f);
}

const QString kFightClubPoster = u"https://images.example.test/t/p/w500/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg"_s;

// Beyond the cases of media_card_test.cpp.
TEST(MediaCardRules, YearNeedsFourLeadingDigitsAndAFilmOrSeries)
{
    struct Case
    {
        MediaKind kind;
        const char16_t *name;
        std::optional<QString> year;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {MediaKind::series, u"ES | Dark [4K] 2017", std::nullopt, u"2017"_s},
        {MediaKind::movie, u"Sin año", u"20a9"_s, std::nullopt},
        {MediaKind::movie, u"Origen (2010)", u"201"_s, u"2010"_s},
        {MediaKind::radio, u"Radio 1999", u"1999"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(media_card_rules::yearFor(item(c.kind, QString::fromUtf16(c.name), c.year), nullptr), c.expected);
    }
}

TEST(MediaCardRules, InitialsUpperCasedAndSplitAtSpacesOnly)
{
    struct Case
    {
        const char16_t *name;
        const char16_t *initials;
    };
    const std::vector<Case> cases{
        {u"", u""},
        {u"ñandú azul", u"ÑA"},
        {u"\tuno dos", u"\tD"}, // only spaces separate
        {u" x ", u"X"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(media_card_rules::initialsOf(QString::fromUtf16(c.name)), QString::fromUtf16(c.initials));
    }
}

class FilmDatabaseTest : public ::testing::Test
{
protected:
    FakeFilmDatabase films;
    TmdbService tmdb{films.settings(), std::make_shared<MemoryTmdbCacheStore>(), [] { return false; }};
};

TEST_F(FilmDatabaseTest, PosterLookupOnlyForFilmsAndSeries)
{
    EXPECT_FALSE(media_card_rules::tmdbPoster(item(MediaKind::live, u"Fight Club"_s), &tmdb));
    EXPECT_FALSE(media_card_rules::tmdbPoster(item(MediaKind::radio, u"Fight Club"_s), &tmdb));
    EXPECT_FALSE(media_card_rules::tmdbPoster(item(MediaKind::movie, u"Fight Club"_s), nullptr));

    const media_card_rules::PosterLookup found =
        media_card_rules::tmdbPoster(item(MediaKind::movie, u"Fight Club"_s), &tmdb);
    ASSERT_TRUE(found);
    EXPECT_EQ(runTask(found()), kFightClubPoster);
    const media_card_rules::PosterLookup missing =
        media_card_rules::tmdbPoster(item(MediaKind::movie, u"Nadie"_s), &tmdb);
    ASSERT_TRUE(missing);
    EXPECT_EQ(runTask(missing()), std::nullopt);
    EXPECT_EQ(films.requests("/3/search/movie").size(), 2);
}

TEST_F(FilmDatabaseTest, YearOfACachedRecordWhenTheItemHasNone)
{
    const MediaItem film = item(MediaKind::movie, u"Fight Club"_s);
    EXPECT_EQ(media_card_rules::yearFor(film, &tmdb), std::nullopt);
    ASSERT_TRUE(runTask(tmdb.basic(film)));
    EXPECT_EQ(media_card_rules::yearFor(film, &tmdb), u"1999"_s);
}

// A poster over a real loader and the picture provider, with the film database behind its lookup.
class RemotePosterTest : public FilmDatabaseTest
{
protected:
    RemotePosterTest() { server.route("/missing.jpg", TestReply::withStatus(404)); }

    // A lookup of the film database's poster that counts how often it is started.
    media_card_rules::PosterLookup counted(const MediaItem &film)
    {
        media_card_rules::PosterLookup inner = media_card_rules::tmdbPoster(film, &tmdb);
        return [this, inner] {
            ++lookups;
            return inner();
        };
    }

    std::unique_ptr<RemotePosterModel> poster(const QString &url, media_card_rules::PosterLookup lookup)
    {
        auto model = std::make_unique<RemotePosterModel>();
        model->setServices(&services);
        model->setUrl(url);
        model->setAskAlt(std::move(lookup));
        model->componentComplete();
        return model;
    }

    // Loads a source as an Image would and returns the error text (empty on success).
    QString load(const QString &source)
    {
        const QString prefix = u"image://art/"_s;
        EXPECT_TRUE(source.startsWith(prefix)) << source.toStdString();
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(source.mid(prefix.size()), {}));
        bool finished = false;
        QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
        EXPECT_TRUE(waitUntil([&] { return finished; }));
        return response->errorString();
    }

    HttpTestServer server;
    ImageLoader loader{
        ImageLoaderOptions{.connectTimeout = 2000ms, .headTimeout = 2000ms, .bodySilence = 2000ms}};
    AppServices services{UiServices::Inputs{.images = &loader}};
    ArtImageProvider provider{loader};
    int lookups = 0;
};

TEST_F(RemotePosterTest, BrokenPictureFallsBackThenShowsTheFilmDatabasePoster)
{
    const QString url = server.url(u"/missing.jpg"_s);
    const MediaItem film = item(MediaKind::movie, u"Fight Club"_s);

    auto first = poster(url, counted(film));
    EXPECT_EQ(first->source(), art_image_provider::source(url, loader.generation()));
    EXPECT_FALSE(first->showsFallback());
    EXPECT_EQ(lookups, 0);

    EXPECT_EQ(load(first->source()), u"Carátula no disponible: "_s + url);
    EXPECT_TRUE(loader.hasFailed(url));
    first->pictureFailed(first->source());
    EXPECT_TRUE(first->showsFallback());
    EXPECT_EQ(first->source(), QString());
    ASSERT_TRUE(waitUntil([&] { return !first->alt().isEmpty(); }));
    EXPECT_EQ(first->alt(), kFightClubPoster);
    EXPECT_FALSE(first->showsFallback());
    EXPECT_EQ(first->source(), art_image_provider::source(kFightClubPoster, loader.generation()));

    // Elsewhere the same address is not loaded again: that poster asks by itself at once (and
    // the film database's record is cached by now).
    auto second = poster(url, counted(film));
    EXPECT_TRUE(second->asked());
    EXPECT_NE(second->source(), art_image_provider::source(url, loader.generation()));
    ASSERT_TRUE(waitUntil([&] { return !second->alt().isEmpty(); }));
    EXPECT_EQ(second->alt(), kFightClubPoster);
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ(server.requestCount("/missing.jpg"), 1);

    // A stand-in that fails shows the fallback and asks nothing more.
    second->pictureFailed(second->source());
    EXPECT_TRUE(second->showsFallback());
    test_support::spinFor(20ms);
    EXPECT_EQ(lookups, 2);
}

TEST_F(RemotePosterTest, LookupRunsOnceAndOnlyWithoutAUsablePicture)
{
    const MediaItem film = item(MediaKind::movie, u"Fight Club"_s);

    // No address: asked when first shown.
    auto none = poster(QString(), counted(film));
    EXPECT_TRUE(none->showsFallback());
    ASSERT_TRUE(waitUntil([&] { return !none->alt().isEmpty(); }));
    EXPECT_EQ(lookups, 1);

    // A lookup that finds the broken address itself changes nothing.
    const QString url = server.url(u"/missing.jpg"_s);
    bool answered = false;
    auto same = poster(url, [url, &answered]() -> QCoro::Task<std::optional<QString>> {
        answered = true;
        co_return url;
    });
    same->pictureFailed(same->source());
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    test_support::spinFor(10ms);
    EXPECT_TRUE(same->alt().isEmpty());
    EXPECT_TRUE(same->showsFallback());

    // A new address that already failed shows the fallback and starts no lookup.
    loader.markFailed(url);
    auto changed = poster(server.url(u"/other.jpg"_s), counted(film));
    EXPECT_FALSE(changed->showsFallback());
    changed->setUrl(url);
    EXPECT_TRUE(changed->showsFallback());
    EXPECT_FALSE(changed->asked());
    test_support::spinFor(10ms);
    EXPECT_EQ(lookups, 1);

    // A failure reported for a picture that is no longer asked for is ignored.
    auto shown = poster(server.url(u"/shown.jpg"_s), counted(film));
    shown->pictureFailed(art_image_provider::source(server.url(u"/earlier.jpg"_s), loader.generation()));
    EXPECT_FALSE(shown->showsFallback());
}

TEST_F(RemotePosterTest, AnswerForAnEarlierAddressIsDropped)
{
    bool release = false;
    int finished = 0;
    auto slow = [&]() -> QCoro::Task<std::optional<QString>> {
        while (!release) {
            test_support::Delay pause{5ms};
            co_await pause;
        }
        ++finished;
        co_return u"https://images.example.test/late.jpg"_s;
    };
    auto model = poster(QString(), slow);
    EXPECT_TRUE(model->asked());
    model->setUrl(server.url(u"/new.jpg"_s));
    EXPECT_FALSE(model->asked());
    release = true;
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_TRUE(model->alt().isEmpty());
    EXPECT_EQ(model->source(), art_image_provider::source(server.url(u"/new.jpg"_s), loader.generation()));

    // The poster is gone before the answer: nothing is touched.
    release = false;
    auto gone = poster(QString(), slow);
    gone.reset();
    release = true;
    ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
}

TEST_F(RemotePosterTest, ClearedCachesGiveFailedAddressesANewTry)
{
    const QString url = server.url(u"/missing.jpg"_s);
    auto model = poster(url, {});
    EXPECT_FALSE(load(model->source()).isEmpty());
    model->pictureFailed(model->source());
    EXPECT_TRUE(model->showsFallback());

    runTask(loader.clear());
    EXPECT_FALSE(model->showsFallback());
    EXPECT_EQ(model->source(), art_image_provider::source(url, loader.generation()));
    EXPECT_NE(model->source(), art_image_provider::source(url, loader.generation() - 1));
}

// A grid's model gives every row the picture to draw the same way, with no helper per card: the
// logo until it fails, then the film database's poster, asked for once per item; a channel only
// falls back.
TEST_F(RemotePosterTest, TheGridsModelFallsBackThenShowsTheFilmDatabasePoster)
{
    const QString url = server.url(u"/missing.jpg"_s);
    const auto row = [&](const QString &id, MediaKind kind, const QString &name) {
        MediaItemFields f;
        f.id = id;
        f.streamID = id;
        f.name = name;
        f.kind = kind;
        f.logo = Uri::parse(url);
        return MediaItem(f);
    };
    MediaItemListModel model;
    model.setContext({.tmdb = &tmdb, .images = &loader});
    model.setItems({row(u"movie-1"_s, MediaKind::movie, u"Fight Club"_s),
                    row(u"live-2"_s, MediaKind::live, u"Canal dos"_s)});
    const auto poster = [&](int r) { return model.data(model.index(r), MediaItemListModel::PosterRole).toString(); };
    const auto fallback = [&](int r) {
        return model.data(model.index(r), MediaItemListModel::PosterFallbackRole).toBool();
    };
    const QString logo = art_image_provider::source(url, loader.generation());
    EXPECT_EQ(poster(0), logo);
    EXPECT_FALSE(fallback(0));
    EXPECT_EQ(model.data(model.index(1), MediaItemListModel::InitialsRole).toString(), u"CD"_s);

    // The film's picture fails: its row falls back, then shows the film database's poster.
    EXPECT_FALSE(load(logo).isEmpty());
    model.pictureFailed(0, art_image_provider::source(server.url(u"/earlier.jpg"_s), loader.generation()));
    model.pictureFailed(0, logo);
    EXPECT_TRUE(fallback(0));
    EXPECT_EQ(poster(0), QString());
    ASSERT_TRUE(waitUntil([&] { return model.standInOf(u"movie-1"_s).has_value(); }));
    EXPECT_EQ(poster(0), art_image_provider::source(kFightClubPoster, loader.generation()));
    EXPECT_FALSE(fallback(0));

    // The channel with the same address, known to fail by now, shows its fallback and asks nothing.
    EXPECT_TRUE(fallback(1));
    test_support::spinFor(20ms);
    EXPECT_FALSE(model.standInOf(u"live-2"_s).has_value());
    EXPECT_EQ(films.requests("/3/search/movie").size(), 1);

    // A stand-in that fails shows the fallback and asks nothing more.
    model.pictureFailed(0, poster(0));
    EXPECT_TRUE(fallback(0));
    test_support::spinFor(20ms);
    EXPECT_EQ(films.requests("/3/search/movie").size(), 1);

    // Cleared caches give every address a new try, under new sources.
    runTask(loader.clear());
    EXPECT_EQ(poster(1), art_image_provider::source(url, loader.generation()));
    EXPECT_NE(poster(1), logo);
}

// From QML a poster gets the grid's `item` role and asks the controller's film database service.
TEST(RemotePosterItem, TheGridsItemDecidesWhetherALookupIsMade)
{
    ui_fixture::Screens screens;
    const MediaItem film = item(MediaKind::movie, u"Fight Club"_s);
    const MediaItem channel = item(MediaKind::live, u"Uno"_s);
    MediaItemListModel grid;
    grid.setItems({film, channel});

    struct Case
    {
        int row;
        bool asked;
    };
    for (const Case &c : std::vector<Case>{{0, true}, {1, false}}) {
        SCOPED_TRACE(c.row);
        const QVariant role = grid.data(grid.index(c.row), MediaItemListModel::ItemRole);
        ASSERT_EQ(role.metaType(), QMetaType::fromType<MediaItem>());
        EXPECT_TRUE(role.value<MediaItem>().sharesPayloadWith(c.row == 0 ? film : channel));
        RemotePosterModel poster;
        poster.setServices(screens.services.get());
        poster.setItem(role);
        poster.componentComplete(); // no address: the fallback, and a lookup for films only
        EXPECT_TRUE(poster.showsFallback());
        EXPECT_EQ(poster.asked(), c.asked);
    }
}

} // namespace
