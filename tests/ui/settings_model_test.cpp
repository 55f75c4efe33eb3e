/*
 * Tests SettingsModel against a Screens fixture opened on a one-movie catalogue with Spanish
 * stored as the language. Each setter is checked twice: on the model's own getters and on the
 * AppSettings that the data store holds, so the page is shown to write through to the store and
 * not just to itself. The cases cover switches, enum choices given as ints the way QML sends them,
 * language switching, slider rounding and clamping, cache-minute stepping, user-agent trimming,
 * clearing recents and the version check against a local HTTP server.
 */
#include "ui/settings/settings_model.h"

#include "ui_fixture.h"

#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ui_fixture;
using test_support::waitUntil;

namespace {

struct Settings : ::testing::Test
{
    // The catalogue is opened and the harness is left idle before the language is stored. Services
    // are attached last, so the model first reads a store that already holds Spanish.
    void SetUp() override
    {
        screens.open(catalogueOf({{MediaKind::movie, u"Una"_s}}));
        screens.harness.waitIdle();
        screens.storeLanguage(AppLanguage::spanish);
        model.setServices(screens.services.get());
    }
    // Lets pending work finish before the members are destroyed in reverse declaration order:
    // model, then screens, then the language guard.
    void TearDown() override { screens.harness.waitIdle(); }

    // Reads the settings from the data store rather than the model, so every check shows that the
    // value reached storage.
    const AppSettings &stored() { return screens.data().settings(); }

    // Declared first so that it is destroyed last, after the screens and the model that use the
    // language.
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    SettingsModel model;
};

// Collects the "label" key of each entry map. An entry that is not a map gives an empty string,
// because toMap returns an empty map.
QStringList labels(const QVariantList &entries)
{
    QStringList out;
    for (const QVariant &e : entries)
        out.append(e.toMap().value(u"label"_s).toString());
    return out;
}

TEST_F(Settings, EachSwitchAndChoiceStoresItsField)
{
    // At least one emission is required, not exactly one, so a setter may emit changed more than
    // once.
    QSignalSpy changed(&model, &SettingsModel::changed);
    model.setAutoplay(false);
    EXPECT_FALSE(stored().autoplay);
    EXPECT_FALSE(model.autoplay());
    EXPECT_GE(changed.count(), 1) << "the rows follow the controller";

    model.setAllowInsecureFallback(false);
    EXPECT_FALSE(stored().allowInsecureFallback);
    model.setShowSignalMeter(false);
    EXPECT_FALSE(stored().showSignalMeter);

    EXPECT_EQ(model.liveFormatDetail(), u"Recomendado. Llega en trozos por HTTP, así que aguanta mejor los cortes breves de la conexión."_s);
    // The enum is passed as an int, the way QML calls the setter; the detail text follows the new
    // choice at once.
    model.setLiveFormat(int(LiveFormat::ts));
    EXPECT_EQ(stored().liveFormat, LiveFormat::ts);
    EXPECT_EQ(model.liveFormatDetail(), u"Úsalo si tu proveedor no entrega HLS."_s);
    EXPECT_EQ(labels(model.liveFormats()), (QStringList{u"HLS (.m3u8)"_s, u"MPEG-TS (.ts)"_s}));

    model.setAppearance(int(AppearanceMode::dark));
    EXPECT_EQ(stored().appearance, AppearanceMode::dark);
    model.setDarkPalette(int(DarkPaletteKind::black));
    EXPECT_EQ(stored().darkPalette, DarkPaletteKind::black);
    model.setRatingScale(int(RatingScale::five));
    EXPECT_EQ(stored().ratingScale, RatingScale::five);
    // 17 is past every AppearanceMode value, so the stored dark choice stays.
    model.setAppearance(17);
    EXPECT_EQ(stored().appearance, AppearanceMode::dark) << "a value out of range changes nothing";
    EXPECT_EQ(labels(model.appearances()), (QStringList{u"Automático"_s, u"Claro"_s, u"Oscuro"_s}));
    EXPECT_EQ(labels(model.darkPalettes()), (QStringList{u"Noche"_s, u"Negro"_s}));
    EXPECT_EQ(labels(model.ratingScales()), (QStringList{u"Sobre 10"_s, u"5 estrellas"_s}));

    // Every other field stays as it was.
    AppSettings expected;
    // A default AppSettings with only the fields touched here set, plus the Spanish language from
    // SetUp; equality proves that no other field moved.
    expected.language = AppLanguage::spanish;
    expected.autoplay = false;
    expected.allowInsecureFallback = false;
    expected.showSignalMeter = false;
    expected.liveFormat = LiveFormat::ts;
    expected.appearance = AppearanceMode::dark;
    expected.darkPalette = DarkPaletteKind::black;
    expected.ratingScale = RatingScale::five;
    EXPECT_EQ(stored(), expected);
}

TEST_F(Settings, TheLanguageSwitchesTheWholePageAtOnce)
{
    EXPECT_EQ(labels(model.languages()), (QStringList{u"Automático"_s, u"Español"_s, u"English"_s}));
    model.setLanguage(int(AppLanguage::english));
    EXPECT_EQ(stored().language, AppLanguage::english);
    // The interface language follows the stored choice at once, and the detail text switches with
    // it.
    EXPECT_EQ(Localized::current(), AppLanguage::english);
    EXPECT_EQ(model.languageDetail(), u"The whole app in English."_s);
    EXPECT_EQ(labels(model.languages()), (QStringList{u"Automatic"_s, u"Español"_s, u"English"_s}))
        << "the languages' own names stay";
    EXPECT_EQ(model.liveFormatDetail(), u"Recommended. It arrives in segments over HTTP, so it copes better with brief drops in the connection."_s);
    model.setLanguage(int(AppLanguage::spanish));
    EXPECT_EQ(model.languageDetail(), u"Toda la app en español."_s);
    // On a Spanish system, following it stays in Spanish.
    const QString systemLanguage = Localized::systemLanguageCode();
    // Forces the system language to "es" so that the system choice resolves to Spanish. The saved
    // code is restored afterward, and EXPECT does not abort, so the restore runs even when the
    // check fails.
    Localized::setSystemLanguageCode(u"es");
    model.setLanguage(int(AppLanguage::system));
    EXPECT_EQ(model.languageDetail(), u"Sigue el idioma del sistema."_s);
    Localized::setSystemLanguageCode(systemLanguage);
}

TEST_F(Settings, SlidersStoreMultiplesOfFiveWithinTheirRange)
{
    struct Case
    {
        double stored;
        double position;
        const char *label;
    };
    // Each case gives the stored seconds, the slider position on a 120-second scale and the label.
    // 2 shows at position 5; 47.6 keeps its position but its label rounds to 48; 500 pins the
    // slider at 120 while the label keeps 500.
    const Case cases[] = {{2, 5, "2 s"}, {30, 30, "30 s"}, {47.6, 47.6, "48 s"}, {500, 120, "500 s"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_DOUBLE_EQ(SettingsModel::sliderPosition(c.stored, 120), c.position);
        EXPECT_EQ(SettingsModel::secondsLabel(c.stored), QString::fromUtf8(c.label));
    }
    // Moving the slider stores the nearest multiple of five within 5..120: 3→5, 12.4→10, 12.6→15,
    // 119→120, 400→120.
    const std::pair<double, double> moves[] = {{3, 5}, {12.4, 10}, {12.6, 15}, {119, 120}, {400, 120}};
    for (const auto &[moved, kept] : moves) {
        SCOPED_TRACE(moved);
        model.setVodBufferSeconds(moved);
        EXPECT_DOUBLE_EQ(stored().vodBufferSeconds, kept);
    }
    // The next-episode lead has its own ceiling: 181 is stored as 180.
    model.setNextEpisodeLeadSeconds(181);
    EXPECT_DOUBLE_EQ(stored().nextEpisodeLeadSeconds, 180);
    EXPECT_EQ(model.nextEpisodeLeadLabel(), u"180 s"_s);
}

TEST_F(Settings, TheCatalogueRefreshStepsByAQuarterOfAnHourWithinItsRange)
{
    QList<qint64> down;
    // Walks down from 180 in quarter-hour steps: 180, 165 … 15. From 15 the step gives 5, which
    // ends the loop unrecorded, so the last entry is 15.
    for (qint64 m = 180; m > 5; m = SettingsModel::steppedCacheMinutes(m, -1))
        down.append(m);
    EXPECT_EQ(down.mid(0, 3), (QList<qint64>{180, 165, 150}));
    EXPECT_EQ(down.last(), 15);
    EXPECT_EQ(SettingsModel::steppedCacheMinutes(15, -1), 5);
    // One step up from the 5-minute floor goes to 20, and from 1430 it stops at the 1440 ceiling.
    EXPECT_EQ(SettingsModel::steppedCacheMinutes(5, 1), 20);
    EXPECT_EQ(SettingsModel::steppedCacheMinutes(1430, 1), 1440);

    // The value is set through the harness rather than the model; the model's text and its
    // can-lower and can-raise flags follow the stored value.
    screens.harness.setCacheMinutes(15);
    EXPECT_EQ(model.cacheMinutesText(), u"15 min"_s);
    model.stepCacheMinutes(-1);
    EXPECT_EQ(stored().cacheMinutes, 5);
    EXPECT_FALSE(model.canLowerCacheMinutes());
    // A second step down at the 5-minute floor leaves the value unchanged.
    model.stepCacheMinutes(-1);
    EXPECT_EQ(stored().cacheMinutes, 5);
    model.stepCacheMinutes(1);
    EXPECT_EQ(stored().cacheMinutes, 20);
    screens.harness.setCacheMinutes(1440);
    EXPECT_FALSE(model.canRaiseCacheMinutes());
    EXPECT_TRUE(model.canLowerCacheMinutes());
}

TEST_F(Settings, TheUserAgentIsStoredTrimmedOrElseTheDefault)
{
    model.submitUserAgent(u"  Kodi/20  "_s);
    EXPECT_EQ(stored().userAgent, u"Kodi/20"_s);
    // A blank entry trims to nothing, so the default user agent is stored in its place.
    model.submitUserAgent(u"   "_s);
    EXPECT_EQ(stored().userAgent, u"VLC/3.0.20 LibVLC/3.0.20"_s);
    // Leaving the field also trims, so the padded default is stored as the plain default.
    model.leaveUserAgent(u" VLC/3.0.20 LibVLC/3.0.20 "_s);
    EXPECT_EQ(stored().userAgent, u"VLC/3.0.20 LibVLC/3.0.20"_s);
    model.leaveUserAgent(u"Otro/1"_s);
    EXPECT_EQ(stored().userAgent, u"Otro/1"_s);
}

TEST_F(Settings, ClearingTheHistoryTakesTheSelectedPlaylistsOnly)
{
    PlaybackRequest request;
    request.playlistID = screens.playlistId();
    request.itemID = u"movie-0"_s;
    request.title = u"Una"_s;
    request.kind = MediaKind::movie;
    request.url = *Uri::parse(u"http://127.0.0.1:9/a.mp4"_s);
    screens.data().recordProgress(request, 100, 1000);
    // The same item is recorded under a second playlist ID, giving two recents that differ only by
    // playlist.
    request.playlistID = u"otra"_s;
    screens.data().recordProgress(request, 100, 1000);
    ASSERT_EQ(screens.data().recents().size(), 2);
    // Only the entry of the playlist the screens opened is removed; the other playlist's entry
    // stays.
    model.clearRecents();
    ASSERT_EQ(screens.data().recents().size(), 1);
    EXPECT_EQ(screens.data().recents().constFirst().playlistID, u"otra"_s);
}

TEST_F(Settings, VersionAndUpdateCheck)
{
    EXPECT_EQ(model.versionText(), u"2.3.0 (compilación 41)"_s);

    test_support::HttpTestServer server;
    // The update checker is pointed at the local test server and given the linux platform.
    screens.updates.setWebServiceBase(server.url(u"/"_s));
    screens.updates.setPlatform(u"linux"_s);
    QSignalSpy messages(&model, &SettingsModel::message);
    // checking must be true straight after the call and turn false once the reply is handled, or
    // the wait fails.
    const auto check = [&] {
        model.checkUpdates();
        EXPECT_TRUE(model.checking());
        EXPECT_TRUE(waitUntil([&] { return !model.checking(); }));
    };

    // The same version and build as the running one (2.3.0, build 41) gives the up-to-date
    // message.
    server.route("/v1/version",
                 test_support::TestReply::text(R"({"version":"2.3.0","build":41,"minimo":1})"));
    check();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), u"Tienes la última versión de Palimor."_s);

    // A 503 reply gives the connection failure message, as a second signal.
    server.route("/v1/version", test_support::TestReply::withStatus(503));
    check();
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.at(1).at(0).toString(),
              u"No se pudo comprobar. Revisa tu conexión a internet e inténtalo de nuevo."_s);

    // Build 42 is newer than 41: no message is emitted, and the notice is set on the updates
    // service instead.
    server.route("/v1/version",
                 test_support::TestReply::text(R"({"version":"2.4.0","build":42,"minimo":1})"));
    check();
    EXPECT_EQ(messages.count(), 2) << "a newer version shows as the shell's dialog, not here";
    EXPECT_TRUE(screens.updates.notice());
}

} // namespace
