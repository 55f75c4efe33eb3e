// What the player page reads out (clock, quality, signal health) and its settings sheet's panels,
// marks and choices, against a scripted engine.
#include "ui/base/keyed_rows_model.h"
#include "ui/player/player_page_model.h"
#include "ui/player/player_readouts.h"
#include "ui/player/player_sheet_model.h"

#include "scripted_player.h"

#include "support/interface_language.h"
#include "support/run_task.h"
#include "support/wait_until.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace scripted;

using namespace Qt::StringLiterals;

namespace {

// Each duration is matched to its clock text. Below an hour the form is mm:ss; from 3600 s an hour
// field appears ("1:00:00"). Parts of a second are dropped, not rounded (59 999 ms gives "00:59",
// 3725.9 s gives "1:02:05"). A negative time shows as zero, and the hour field grows past two
// digits ("100:00:01").
TEST(PlayerReadouts, Clock)
{
    struct Case
    {
        std::chrono::milliseconds duration;
        const char *text;
    };
    const std::vector<Case> cases = {
        {0ms, "00:00"},          {59'999ms, "00:59"},          {61s, "01:01"},     {3599s, "59:59"},
        {3600s, "1:00:00"},      {3725'900ms, "1:02:05"},      {36'000s, "10:00:00"}, {-5s, "00:00"},
        {100h + 1s, "100:00:01"},
    };
    for (const Case &c : cases) {
        // Tags a failure with the raw millisecond count, so the failing row can be found in the
        // table.
        SCOPED_TRACE(c.duration.count());
        EXPECT_EQ(player_readouts::clock(c.duration), QString::fromUtf8(c.text));
    }
}

// Bitrate defaults to unknown. The quality panel then shows the height alone ("720p") without a
// rate.
QualityOption quality(const char *id, qint64 height, std::optional<qint64> bitrate = std::nullopt)
{
    return QualityOption{.id = QString::fromUtf8(id), .height = height, .bitrate = bitrate};
}

TEST(PlayerReadouts, QualityValue)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    // Two offered resolutions, so the automatic choice exists. Only the 1080 one carries a
    // bitrate.
    const QList<QualityOption> two = {quality("2", 1080, 4'500'000), quality("1", 720)};
    struct Case
    {
        const char *name;
        QList<QualityOption> qualities;
        std::optional<QString> chosen;
        std::optional<qint64> height;
        const char *text;
    };
    // With two offered and none chosen, the text is the automatic label plus the playing height. A
    // chosen id that is still offered shows its own height (720p) even while 1080 plays. A chosen
    // id that is no longer offered ("9") falls back to automatic. With nothing offered, only the
    // height shows. With nothing known, the text is empty.
    const std::vector<Case> cases = {
        {"two offered, none chosen", two, std::nullopt, 1080, "Automática · 1080p"},
        {"one resolution", {}, std::nullopt, 720, "720p"},
        {"chosen", two, u"1"_s, 1080, "720p"},
        {"chosen, not offered any more", two, u"9"_s, 1080, "Automática · 1080p"},
        {"offered, picture not known yet", two, std::nullopt, std::nullopt, "Automática"},
        {"nothing known", {}, std::nullopt, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlayer engine;
        engine.setTracks(c.qualities, c.chosen, {}, {}, u"auto"_s, u"auto"_s);
        // The width is derived at 16:9 (height 1080 gives 1920), so the engine reports a full size
        // whenever a height is given. Both stay unknown otherwise.
        engine.setVideoSize(c.height ? std::optional<qint64>(*c.height * 16 / 9) : std::nullopt, c.height);
        EXPECT_EQ(player_readouts::qualityValue(engine), QString::fromUtf8(c.text));
    }
}

// Turns the rows into "label: value" strings, so a whole list is compared in one assertion and a
// mismatch prints readably.
QStringList rowsOf(const QList<player_readouts::HealthRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(r.label + u": "_s + r.value);
    return out;
}

TEST(PlayerReadouts, HealthRows)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    ScriptedPlayer engine;
    // Thirty minutes into a film with 34 seconds read ahead: the buffered position is 1834 s.
    engine.setVideoSize(1920, 1080);
    engine.setTracks({quality("2", 1080), quality("1", 720)}, std::nullopt, {}, {}, u"auto"_s, u"auto"_s);
    // The position passed below is 1800 s, so 34.7 s lie ahead of it; the buffer row shows "34 s"
    // (truncated). The audio bitrate of 127 600 b/s is shown rounded as "128 kb/s".
    engine.setBuffered(1834'700ms);
    engine.setAudioBitrate(127'600);
    EXPECT_EQ(rowsOf(player_readouts::healthRows(engine, PlaybackStatus::playing, 1800s)),
              (QStringList{u"Motor: libmpv"_s, u"Estado: Reproduciendo"_s, u"Resolución: 1920 × 1080"_s,
                           u"Calidad: Automática · 1080p"_s, u"Búfer: 34 s"_s, u"Audio: 128 kb/s"_s}));

    // Nothing known yet; the cache behind the position (after a seek back) counts as none.
    ScriptedPlayer empty;
    // The buffered end (10 s) lies before the position (25 s). The buffer row clamps to "0 s"
    // instead of going negative. With no audio bitrate known, there is no Audio row, so the list
    // has five entries.
    empty.setBuffered(10s);
    EXPECT_EQ(rowsOf(player_readouts::healthRows(empty, PlaybackStatus::loading, 25s)),
              (QStringList{u"Motor: libmpv"_s, u"Estado: Conectando…"_s, u"Resolución: —"_s, u"Calidad: —"_s,
                           u"Búfer: 0 s"_s}));
    // Index 2 is the resolution row. A zero width with a known height still counts as unknown and
    // shows the dash.
    empty.setVideoSize(0, 480);
    EXPECT_EQ(player_readouts::healthRows(empty, PlaybackStatus::idle, 0s)[2].value, u"—"_s);
}

TEST(PlayerReadouts, StatusNames)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    const QStringList names = {u"—"_s,       u"Conectando…"_s, u"Reproduciendo"_s, u"En pausa"_s,
                               u"Cargando…"_s, u"Terminado"_s,   u"Error"_s};
    // Casts each index to PlaybackStatus. This depends on the enumerators running from 0 in the
    // same order as the names above.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(player_readouts::statusName(PlaybackStatus(i)), names[i]);
    // The later language object takes over while it lives, so the same call now answers in
    // English.
    test_support::InterfaceLanguage english(AppLanguage::english);
    EXPECT_EQ(player_readouts::statusName(PlaybackStatus::paused), u"Paused"_s);
}

// The sheet ----------------------------------------------------------------------------------------

class PlayerSheet : public ::testing::Test
{
protected:
    // The page makes its engine through makeEngine. The lambda keeps a non-owning pointer to it,
    // so each test can script the engine the page owns.
    void SetUp() override
    {
        PlayerPageModel::Deps deps;
        deps.makeEngine = [this] {
            auto made = std::make_unique<ScriptedPlayer>();
            engine = made.get();
            return made;
        };
        // All three timings are an hour, which keeps the page's timed behaviour out of these
        // tests. The last test shortens the first one on purpose.
        deps.timing = {1h, 1h, 1h};
        PlayerEntry entry;
        entry.title = u"Película"_s;
        entry.source = sourceAt(u"http://vod.test/film.mkv"_s);
        page = std::make_unique<PlayerPageModel>(PlayerPageParams{entry, std::nullopt, 60}, std::move(deps));
        // After start, the engine pointer is filled in (tests dereference it straight away). The
        // sheet is then taken from the page.
        page->start(nullptr);
        sheet = page->settings();
    }

    // "title = value" per row of the panel shown, "✓" before a marked choice.
    QStringList shown() const
    {
        QStringList out;
        // Renders the current panel through the same keyed rows the view reads. Each test can then
        // compare a whole panel as a string list.
        for (const QVariantMap &row : sheet->rows()->rows()) {
            const QString kind = row.value(u"kind"_s).toString();
            QString text = row.value(u"title"_s).toString();
            // A choice that is not selected, and any other row kind, falls through and shows its
            // title alone.
            if (kind == u"nav")
                text += u" = "_s + row.value(u"value"_s).toString();
            else if (kind == u"choice" && row.value(u"selected"_s).toBool())
                text = u"✓ "_s + text;
            else if (kind == u"header")
                text = u"← "_s + text;
            else if (kind == u"divider")
                text = u"—"_s;
            else if (kind == u"info")
                text += u" / "_s + row.value(u"detail"_s).toString();
            out.append(text);
        }
        return out;
    }
    // Returns the index of the first row with that title. A missing title records a non-fatal
    // failure and returns -1, which open then hands to choose.
    int rowNamed(const QString &title) const
    {
        const QList<QVariantMap> &rows = sheet->rows()->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].value(u"title"_s).toString() == title)
                return i;
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return -1;
    }
    // Acts as a tap on a row by its title. The same call opens a panel from the main panel and
    // makes a choice inside one.
    void open(const QString &row)
    {
        sheet->choose(rowNamed(row));
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    // A QPointer becomes null when the engine it watches is destroyed, as happens when a test
    // replaces the page.
    QPointer<ScriptedPlayer> engine;
    std::unique_ptr<PlayerPageModel> page;
    // Taken from the page and not owned here. It is not refreshed when a test builds a new page.
    PlayerSheetModel *sheet = nullptr;
};

TEST_F(PlayerSheet, MainPanelBeforeAnyChoice)
{
    engine->setVideoSize(1280, 720);
    engine->setTracks({}, std::nullopt, {MediaTrack{.id = u"1"_s, .title = u"spa"_s}}, {}, u"auto"_s, u"auto"_s);
    // settingsOpened rebuilds the main panel from the engine's current state. Every change to the
    // script is followed by another call before the rows are read.
    page->settingsOpened();
    EXPECT_EQ(sheet->panel(), PlayerSheetModel::Panel::main);
    // Main panel order is quality, audio, subtitles, fit, a divider, health, then cast. With no
    // subtitle tracks and the automatic selection, the subtitle value is empty, and the fit starts
    // on Ajustar.
    EXPECT_EQ(shown(), (QStringList{u"Calidad = 720p"_s, u"Audio = spa"_s, u"Subtítulos = "_s,
                                    u"Encaje de la imagen = Ajustar"_s, u"—"_s, u"Ver la salud de la señal"_s,
                                    u"Transmitir a la TV"_s}));

    // Without audio tracks there is no audio row.
    engine->setTracks({}, std::nullopt, {}, {}, u"auto"_s, u"auto"_s);
    page->settingsOpened();
    EXPECT_EQ(shown().mid(0, 2), (QStringList{u"Calidad = 720p"_s, u"Subtítulos = "_s}));
}

// The open panel speaks the language the interface changes to, without being opened again.
TEST_F(PlayerSheet, TheOpenPanelFollowsTheInterfacesLanguage)
{
    engine->setVideoSize(1280, 720);
    page->settingsOpened();
    open(u"Encaje de la imagen"_s);
    // ASSERT here, so later checks never index into a panel that failed to open.
    ASSERT_EQ(shown()[0], u"← Encaje de la imagen"_s);
    {
        // The panel is not reopened. Only the language changes, and the header is re-rendered in
        // English while the panel stays on fit.
        test_support::InterfaceLanguage english(AppLanguage::english);
        EXPECT_EQ(sheet->panel(), PlayerSheetModel::Panel::fit);
        EXPECT_EQ(shown()[0], u"← Picture fit"_s);
    }
    // Once the English object goes out of scope, Spanish is back and the same header follows it.
    EXPECT_EQ(shown()[0], u"← Encaje de la imagen"_s);
}

TEST_F(PlayerSheet, QualityPanel)
{
    // One resolution: the panel only informs.
    engine->setVideoSize(1280, 720);
    page->settingsOpened();
    open(u"Calidad"_s);
    EXPECT_EQ(shown(), (QStringList{u"← Calidad"_s, u"Calidad única: 720p / Esta emisión trae una sola resolución, "
                                                   u"así que no hay otra que elegir."_s}));
    // With no picture size at all, the informative row drops the height and its title ends before
    // the detail separator.
    engine->setVideoSize(std::nullopt, std::nullopt);
    page->settingsOpened();
    open(u"Calidad"_s);
    EXPECT_TRUE(shown()[1].startsWith(u"Calidad única / "_s));

    // Two resolutions: automatic is marked until a quality is chosen.
    engine->setVideoSize(1920, 1080);
    engine->setTracks({quality("3", 1080, 4'500'000), quality("2", 720)}, std::nullopt, {}, {}, u"auto"_s, u"auto"_s);
    page->settingsOpened();
    EXPECT_EQ(shown()[0], u"Calidad = Automática · 1080p"_s);
    open(u"Calidad"_s);
    // The 1080 row appends its bitrate of 4 500 000 b/s as "4,5 Mb/s", with the Spanish decimal
    // comma. The 720 row has no bitrate and no suffix.
    EXPECT_EQ(shown(), (QStringList{u"← Calidad"_s, u"✓ Automática"_s, u"1080p · 4,5 Mb/s"_s, u"720p"_s}));
    QSignalSpy closing(sheet, &PlayerSheetModel::closeRequested);
    // A quality choice is passed to the engine as its id and closes the sheet in the same step.
    open(u"720p"_s);
    EXPECT_EQ(engine->qualityChoices, QList<std::optional<QString>>{u"2"_s});
    EXPECT_EQ(closing.size(), 1);

    // The engine now reports "2" as chosen, so both the main row's value and the panel's mark
    // follow it.
    engine->setTracks({quality("3", 1080, 4'500'000), quality("2", 720)}, u"2"_s, {}, {}, u"auto"_s, u"auto"_s);
    page->settingsOpened();
    EXPECT_EQ(shown()[0], u"Calidad = 720p"_s);
    open(u"Calidad"_s);
    EXPECT_EQ(shown(), (QStringList{u"← Calidad"_s, u"Automática"_s, u"1080p · 4,5 Mb/s"_s, u"✓ 720p"_s}));
    open(u"Automática"_s);
    // Choosing automatic is passed as nullopt, not as an id.
    EXPECT_EQ(engine->qualityChoices.last(), std::nullopt);
}

TEST_F(PlayerSheet, AudioAndSubtitlePanels)
{
    // This local named spanish is a track; it hides the fixture's language member inside this
    // test.
    const MediaTrack spanish{.id = u"1"_s, .title = u"spa"_s};
    const MediaTrack director{.id = u"2"_s, .title = u"Director"_s};
    const MediaTrack subs{.id = u"5"_s, .title = u"Español"_s};
    // One audio track, none selected yet: that track is marked and named.
    engine->setTracks({}, std::nullopt, {spanish}, {subs}, u"auto"_s, u"auto"_s);
    page->settingsOpened();
    open(u"Audio"_s);
    EXPECT_EQ(shown(), (QStringList{u"← Audio"_s, u"✓ spa"_s}));
    // Two tracks, none selected: no value, no mark.
    engine->setTracks({}, std::nullopt, {spanish, director}, {subs}, u"auto"_s, u"auto"_s);
    page->settingsOpened();
    EXPECT_EQ(shown()[1], u"Audio = "_s);
    open(u"Audio"_s);
    EXPECT_EQ(shown(), (QStringList{u"← Audio"_s, u"spa"_s, u"Director"_s}));
    // The choice goes to the engine as the track's id. The sheet shows it only after the engine
    // reports "2" as selected.
    open(u"Director"_s);
    EXPECT_EQ(engine->audioChoices, QStringList{u"2"_s});
    engine->setTracks({}, std::nullopt, {spanish, director}, {subs}, u"2"_s, u"auto"_s);
    page->settingsOpened();
    EXPECT_EQ(shown()[1], u"Audio = Director"_s);

    // Subtitles start on automatic: "off" is not marked until chosen.
    open(u"Subtítulos"_s);
    EXPECT_EQ(shown(), (QStringList{u"← Subtítulos"_s, u"Desactivados"_s, u"Español"_s}));
    open(u"Desactivados"_s);
    // "Off" is passed as nullopt. The mark appears only once the engine reports "no" as its
    // subtitle selection.
    EXPECT_EQ(engine->subtitleChoices, QList<std::optional<QString>>{std::nullopt});
    engine->setTracks({}, std::nullopt, {spanish, director}, {subs}, u"2"_s, u"no"_s);
    page->settingsOpened();
    EXPECT_EQ(shown()[2], u"Subtítulos = Desactivados"_s);
    open(u"Subtítulos"_s);
    EXPECT_EQ(shown(), (QStringList{u"← Subtítulos"_s, u"✓ Desactivados"_s, u"Español"_s}));
    open(u"Español"_s);
    // Choosing a subtitle sends that track's id ("5").
    EXPECT_EQ(engine->subtitleChoices.last(), u"5"_s);
    engine->setTracks({}, std::nullopt, {spanish, director}, {subs}, u"2"_s, u"5"_s);
    page->settingsOpened();
    EXPECT_EQ(shown()[2], u"Subtítulos = Español"_s);
}

TEST_F(PlayerSheet, FitPanelAndTheHeaderGoesBack)
{
    page->settingsOpened();
    open(u"Encaje de la imagen"_s);
    EXPECT_EQ(shown(), (QStringList{u"← Encaje de la imagen"_s, u"✓ Ajustar"_s, u"Llenar"_s, u"Estirar"_s}));
    QSignalSpy closing(sheet, &PlayerSheetModel::closeRequested);
    // Row 0 of any sub-panel is its header; choosing it returns to the main panel.
    sheet->choose(0);
    EXPECT_EQ(sheet->panel(), PlayerSheetModel::Panel::main);
    EXPECT_EQ(closing.size(), 0) << "the header goes back without closing";

    open(u"Encaje de la imagen"_s);
    open(u"Llenar"_s);
    EXPECT_EQ(closing.size(), 1);
    // The fit is applied both to the engine and to the page's own state.
    EXPECT_EQ(engine->fits, QList<VideoFit>{VideoFit::fill});
    EXPECT_EQ(page->fit(), VideoFit::fill);
    page->settingsOpened();
    // Index 2 is the fit row here because, without audio tracks, there is no audio row before it.
    EXPECT_EQ(shown()[2], u"Encaje de la imagen = Llenar"_s);
}

TEST_F(PlayerSheet, HealthAndCastRows)
{
    QSignalSpy closing(sheet, &PlayerSheetModel::closeRequested);
    QSignalSpy messages(page.get(), &PlayerPageModel::message);
    page->settingsOpened();
    open(u"Ver la salud de la señal"_s);
    EXPECT_TRUE(page->healthVisible());
    EXPECT_EQ(closing.size(), 1);
    EXPECT_FALSE(page->healthRows().isEmpty());
    page->settingsOpened();
    // The health row's title follows the page's healthVisible, so once health shows, the same row
    // offers to hide it.
    open(u"Ocultar la salud de la señal"_s);
    EXPECT_FALSE(page->healthVisible());

    page->settingsOpened();
    open(u"Transmitir a la TV"_s);
    // Three closes in total: showing health, hiding it, and the cast choice.
    EXPECT_EQ(closing.size(), 3);
    ASSERT_EQ(messages.size(), 1);
    // Cast only posts this message on a device that cannot cast. It leaves health hidden and the
    // picture's fit untouched.
    EXPECT_EQ(messages[0][0].toString(), u"Este aparato no puede transmitir a la TV (hace falta Google Cast)."_s);
    EXPECT_FALSE(page->healthVisible());
    EXPECT_TRUE(engine->fits.isEmpty());
}

// Without a page: the sheet shows the fit and health it is given, asks the page for them through
// signals and leaves them as they are until told otherwise.
TEST(PlayerSheetAlone, ShowsItsInputsAndSignalsTheChoicesForItsPage)
{
    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    ScriptedPlayer engine;
    PlayerSheetModel sheet;
    QSignalSpy closing(&sheet, &PlayerSheetModel::closeRequested);
    QSignalSpy health(&sheet, &PlayerSheetModel::healthToggled);
    QSignalSpy cast(&sheet, &PlayerSheetModel::castChosen);
    QSignalSpy fits(&sheet, &PlayerSheetModel::fitChosen);
    // Both helpers read the current panel's rows, so they follow any panel change made by choose.
    auto titleAt = [&](int row) { return sheet.rows()->rows().at(row).value(u"title"_s).toString(); };
    auto valueAt = [&](int row) { return sheet.rows()->rows().at(row).value(u"value"_s).toString(); };

    // No engine yet: the panels that read it are empty, the rest shows.
    sheet.reset();
    EXPECT_EQ(titleAt(0), u"Calidad"_s);
    EXPECT_EQ(valueAt(0), QString());
    sheet.choose(0);
    EXPECT_EQ(sheet.rows()->rows().size(), 1) << "only the header";
    sheet.choose(0);

    sheet.setEngine(&engine);
    sheet.setFit(VideoFit::stretch);
    sheet.setHealthVisible(true);
    engine.setVideoSize(1280, 720);
    // With no audio tracks, the main rows are quality 0, subtitles 1, fit 2, divider 3, health 4,
    // cast 5. The indices used below depend on that order.
    sheet.reset();
    EXPECT_EQ(valueAt(0), u"720p"_s);
    EXPECT_EQ(valueAt(2), u"Estirar"_s);
    EXPECT_EQ(titleAt(4), u"Ocultar la salud de la señal"_s);

    // The sheet only signals; it does not flip healthVisible itself. The row keeps its title until
    // someone calls setHealthVisible.
    sheet.choose(4);
    EXPECT_EQ(health.size(), 1);
    EXPECT_EQ(closing.size(), 1);
    EXPECT_EQ(titleAt(4), u"Ocultar la salud de la señal"_s) << "the page says what shows";
    sheet.choose(5);
    EXPECT_EQ(cast.size(), 1);
    EXPECT_EQ(closing.size(), 2);

    sheet.choose(2);
    // The fit panel's rows are header 0, Ajustar 1, Llenar 2, Estirar 3. Row 3 is marked because
    // the fit was set to stretch.
    EXPECT_EQ(sheet.panel(), PlayerSheetModel::Panel::fit);
    EXPECT_TRUE(sheet.rows()->rows().at(3).value(u"selected"_s).toBool());
    // Row 2 is fill. It goes out through fitChosen only; the engine is not touched without a page.
    sheet.choose(2);
    ASSERT_EQ(fits.size(), 1);
    EXPECT_EQ(fits[0][0].value<VideoFit>(), VideoFit::fill);
    EXPECT_EQ(closing.size(), 3);
    EXPECT_TRUE(engine.fits.isEmpty()) << "the page fits the picture";
}

TEST_F(PlayerSheet, TheSheetKeepsTheControlsWhileOpen)
{
    PlayerPageModel::Deps deps;
    deps.makeEngine = [this] {
        auto made = std::make_unique<ScriptedPlayer>();
        engine = made.get();
        return made;
    };
    // A 30 ms first timing makes the page's controls able to hide within the test. The fixture's
    // page and its engine are replaced by this one.
    deps.timing = {30ms, 1h, 1h};
    PlayerEntry entry;
    entry.source = sourceAt(u"http://vod.test/film.mkv"_s);
    page = std::make_unique<PlayerPageModel>(PlayerPageParams{entry, std::nullopt, 60}, std::move(deps));
    page->start(nullptr);
    engine->setStatus(PlaybackStatus::playing);
    page->settingsOpened();
    // Waits well past the 30 ms. The open sheet must keep the controls shown despite playback
    // running.
    test_support::spinFor(100ms);
    EXPECT_TRUE(page->controlsShown());
    page->settingsClosed();
    // Once the sheet closes, the same timing hides the controls. The 2 s bound leaves room for the
    // event loop.
    EXPECT_TRUE(test_support::waitUntil([&] { return !page->controlsShown(); }, 2s));
}

} // namespace
