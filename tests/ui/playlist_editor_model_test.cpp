/*
 * Tests the playlist editor model over a test controller. Covered are which fields make a playlist
 * savable for each kind, the draft it builds, the address hints, and the conversion of a list
 * address that carries a login. The test and save runs cover picked files, a loopback HTTP server,
 * a fake panel and a failing secure store. A form is opened with begin, for a new playlist or a
 * stored id, and then filled through setters. Test and save run in the background and end with
 * finished, so the fixture's finish helper waits for that signal and then for the harness to go
 * idle.
 */
#include "ui/playlists/playlist_editor_model.h"

#include "core/catalog/catalog_loader.h"
#include "core/parsers/parse_warning.h"
#include "core/text/error_text.h"
#include "ui/playlists/local_copy.h"
#include "ui_fixture.h"

#include "support/fake_xtream_panel.h"
#include "support/http_test_server.h"
#include "support/interface_language.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace ui_fixture;
using test_support::waitUntil;

namespace {

// Joins a name onto the test data folder given at build time by the macro.
QString fixture(const QString &name)
{
    return QStringLiteral(PALIMOR_TEST_DATA_DIR "/") + name;
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as an empty array, so a missing file compares unequal to
    // any content instead of throwing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT inside a void helper only returns from the helper. The test continues, and a later
    // check fails instead.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The editor over a test controller, opened for a new playlist.
struct Editor : ::testing::Test
{
    void SetUp() override
    {
        // Services must be set before begin, which opens a new, empty form.
        editor.setServices(screens.services.get());
        editor.begin();
    }
    // Background loads and store writes end before the fixture's members are destroyed.
    void TearDown() override { screens.harness.waitIdle(); }

    // Runs the test or the save to its end.
    void finish(void (PlaylistEditorModel::*action)())
    {
        int ended = 0;
        // Connects before starting the action, so a finished emitted at once is still counted. The
        // connection is removed afterwards, so the stack counter is never touched after return.
        const auto connection = QObject::connect(&editor, &PlaylistEditorModel::finished, [&] { ++ended; });
        (editor.*action)();
        EXPECT_TRUE(waitUntil([&] { return ended > 0; })) << "it did not end";
        QObject::disconnect(connection);
        screens.harness.waitIdle();
    }

    QString pick(const QString &path)
    {
        // The fake picker answers the next chooseFile with this path. The short spin lets the
        // answer reach the editor before the shown name is read.
        screens.picker.next = path;
        editor.chooseFile();
        test_support::spinFor(5ms);
        return editor.shownFileName();
    }

    // The files of the data folder once the store's writes and the loads have landed (a write in
    // flight has its temporary file beside the real one).
    QStringList dataFiles()
    {
        // Waits for the harness and flushes the store first, so the listing holds no half-written
        // temporary file.
        screens.harness.waitIdle();
        runTask(screens.data().flush());
        return QDir(screens.harness.dir.path()).entryList(QDir::Files, QDir::Name);
    }

    test_support::InterfaceLanguage spanish{AppLanguage::spanish};
    Screens screens;
    PlaylistEditorModel editor;
};

TEST_F(Editor, CanSaveByKind)
{
    struct Case
    {
        const char *what;
        PlaylistKind kind;
        QString name, server, user, password, address;
        bool canSave;
    };
    // Name, server and user count only after trimming, while a password of blanks is still a
    // password. A list address, after trimming, needs an http or https scheme in any case plus a
    // host, and a remote kind ignores the Xtream fields. A local kind needs a picked file whatever
    // address was typed.
    const Case cases[] = {
        {"xtream complete",
         PlaylistKind::xtream,
         u"Mi proveedor"_s,
         u"panel.example:8080"_s,
         u"ana"_s,
         u"pw"_s,
         {},
         true},
        {"a name of blanks",
         PlaylistKind::xtream,
         u"   "_s,
         u"panel.example"_s,
         u"ana"_s,
         u"pw"_s,
         {},
         false},
        {"no server", PlaylistKind::xtream, u"P"_s, u"  "_s, u"ana"_s, u"pw"_s, {}, false},
        {"no user", PlaylistKind::xtream, u"P"_s, u"panel.example"_s, u" "_s, u"pw"_s, {}, false},
        {"no password", PlaylistKind::xtream, u"P"_s, u"panel.example"_s, u"ana"_s, {}, {}, false},
        {"a password of blanks is one",
         PlaylistKind::xtream,
         u"P"_s,
         u"panel.example"_s,
         u"ana"_s,
         u"   "_s,
         {},
         true},
        {"address with a scheme",
         PlaylistKind::remoteUrl,
         u"P"_s,
         {},
         {},
         {},
         u" http://lists.example/a.m3u "_s,
         true},
        {"address without a scheme",
         PlaylistKind::remoteUrl,
         u"P"_s,
         {},
         {},
         {},
         u"lists.example/a.m3u"_s,
         false},
        // It parses, with the scheme "lists.example".
        {"host and port without a scheme",
         PlaylistKind::remoteUrl,
         u"P"_s,
         {},
         {},
         {},
         u"lists.example:8080/a.m3u"_s,
         false},
        {"a scheme that is not fetched",
         PlaylistKind::remoteUrl,
         u"P"_s,
         {},
         {},
         {},
         u"ftp://lists.example/a.m3u"_s,
         false},
        {"no host", PlaylistKind::remoteUrl, u"P"_s, {}, {}, {}, u"http:/a.m3u"_s, false},
        {"capital scheme",
         PlaylistKind::remoteUrl,
         u"P"_s,
         {},
         {},
         {},
         u"HTTPS://Lists.example/a.m3u"_s,
         true},
        {"no address", PlaylistKind::remoteUrl, u"P"_s, {}, {}, {}, {}, false},
        {"the other kind's fields do not count",
         PlaylistKind::remoteUrl,
         u"P"_s,
         u"panel"_s,
         u"u"_s,
         u"p"_s,
         {},
         false},
        {"no file picked", PlaylistKind::localFile, u"P"_s, {}, {}, {}, u"http://x.example/"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // begin resets the form for each case, so fields from the previous case do not leak.
        editor.begin();
        editor.setKind(int(c.kind));
        editor.setName(c.name);
        editor.setServer(c.server);
        editor.setUsername(c.user);
        editor.setPassword(c.password);
        editor.setListAddress(c.address);
        EXPECT_EQ(editor.canSave(), c.canSave);
        // canTest follows the same rules as canSave in every case.
        EXPECT_EQ(editor.canTest(), c.canSave);
    }

    // A picked file makes a local list savable; so does the copy of a stored one.
    editor.begin();
    editor.setKind(int(PlaylistKind::localFile));
    editor.setName(u"P"_s);
    EXPECT_FALSE(editor.canSave());
    pick(fixture(u"editor/mixed.m3u"_s));
    EXPECT_TRUE(editor.canSave());

    Playlist stored = storedFile(u"Guardada"_s);
    runTask(screens.data().addPlaylist(stored, {}));
    editor.begin(stored.id);
    EXPECT_TRUE(editor.editing());
    EXPECT_EQ(editor.shownFileName(), u"Guardada.m3u"_s) << "the stored copy's name";
    EXPECT_TRUE(editor.canSave());
    // A stored playlist's kind is locked, and setKind is ignored.
    editor.setKind(int(PlaylistKind::xtream));
    EXPECT_EQ(editor.kind(), int(PlaylistKind::localFile)) << "a stored playlist keeps its kind";
}

TEST_F(Editor, DraftTakesOnlyTheFieldsOfItsKind)
{
    editor.setName(u"  Mi proveedor "_s);
    editor.setServer(u" panel.example:8080/player_api.php?x=1 "_s);
    editor.setUsername(u" ana "_s);
    editor.setPassword(u" pw "_s);
    editor.setListAddress(u"http://lists.example/a.m3u"_s);
    editor.setFormat(int(PlaylistFormat::json));

    // The Xtream draft leaves out the list address and the passed file name. Only fields of the
    // current kind are copied.
    Playlist p = editor.draft(u"id-1"_s, u"copia.m3u"_s);
    EXPECT_EQ(p.id, u"id-1"_s);
    EXPECT_EQ(p.name, u"Mi proveedor"_s);
    EXPECT_EQ(p.kind, PlaylistKind::xtream);
    EXPECT_EQ(p.format, PlaylistFormat::json);
    EXPECT_EQ(p.serverURL, u"http://panel.example:8080"_s) << "normalised";
    EXPECT_EQ(p.username, u"ana"_s);
    EXPECT_EQ(p.sourceURLString, QString());
    EXPECT_EQ(p.localFileName, std::nullopt);

    editor.setServer(u" http:// "_s);
    // An unusable server is stored trimmed, not normalised.
    EXPECT_EQ(editor.draft(u"id-1"_s, std::nullopt).serverURL, u"http://"_s) << "kept trimmed when unusable";

    editor.setKind(int(PlaylistKind::remoteUrl));
    editor.setListAddress(u"  http://lists.example/a.m3u  "_s);
    p = editor.draft(u"id-2"_s, u"copia.m3u"_s);
    EXPECT_EQ(p.sourceURLString, u"http://lists.example/a.m3u"_s);
    EXPECT_EQ(p.serverURL, QString());
    EXPECT_EQ(p.username, QString());
    EXPECT_EQ(p.localFileName, std::nullopt);

    editor.setKind(int(PlaylistKind::localFile));
    // A local kind takes the file name passed to draft, not any field of the form.
    p = editor.draft(u"id-3"_s, u"copia.m3u"_s);
    EXPECT_EQ(p.localFileName, u"copia.m3u"_s);
    EXPECT_EQ(p.sourceURLString, QString());

    // Editing keeps the playlist's creation time.
    Playlist stored = storedFile(u"Vieja"_s);
    stored.createdAt = Instant::fromSeconds(1'000'000);
    runTask(screens.data().addPlaylist(stored, {}));
    editor.begin(stored.id);
    // For a stored playlist, the draft keeps the stored creation time instead of a new one.
    EXPECT_EQ(editor.draft(stored.id, stored.localFileName).createdAt, stored.createdAt);
}

TEST_F(Editor, TheTipShowsForAddressesThatCarryAnXtreamLogin)
{
    struct Case
    {
        QString address;
        bool tip;
    };
    // The tip needs a path ending in get.php, playlist.php or player_api.php, compared without
    // regard to case. Both username and password must be present and non-empty in the query.
    const Case cases[] = {
        {u"http://panel.example:8080/get.php?username=ana&password=pw&type=m3u"_s, true},
        {u"http://panel.example/PLAYLIST.PHP?UserName=ana&PassWord=pw"_s, true},
        {u"https://panel.example/sub/Player_Api.php?username=ana&password=pw"_s, true},
        {u"http://panel.example/get.php?username=ana&password="_s, false},
        {u"http://panel.example/get.php?username=&password=pw"_s, false},
        {u"http://panel.example/lista.m3u?username=ana&password=pw"_s, false},
        {u"not an address"_s, false},
    };
    editor.setKind(int(PlaylistKind::remoteUrl));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        editor.setListAddress(c.address);
        EXPECT_EQ(editor.showXtreamTip(), c.tip);
    }
    editor.setListAddress(cases[0].address);
    editor.setKind(int(PlaylistKind::xtream));
    EXPECT_FALSE(editor.showXtreamTip()) << "only under a list address";
}

// A list address that cannot be fetched says why, in the interface's language, and is neither
// tested nor saved.
TEST_F(Editor, AnAddressThatCannotBeFetchedSaysWhy)
{
    struct Case
    {
        QString address;
        bool hint;
    };
    // A missing or non-http scheme gets the hint. A blank address gets no hint but still cannot be
    // saved.
    const Case cases[] = {
        {u"servidor.example:8080/lista.m3u"_s, true},
        {u"rtmp://servidor.example/lista"_s, true},
        {u"servidor.example/lista.m3u"_s, true},
        {u" http://servidor.example:8080/lista.m3u "_s, false},
        {u"   "_s, false},
    };
    editor.setKind(int(PlaylistKind::remoteUrl));
    editor.setName(u"Lista"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        editor.setListAddress(c.address);
        EXPECT_EQ(editor.addressHint(),
                  c.hint ? u"Escribe la dirección completa, empezando por http:// o https://."_s : QString());
        EXPECT_EQ(editor.canSave(), !c.hint && !c.address.trimmed().isEmpty());
    }

    editor.setListAddress(cases[0].address);
    int ended = 0;
    QObject::connect(&editor, &PlaylistEditorModel::finished, [&] { ++ended; });
    // Both calls return without starting, because the address gives a hint. No finished arrives,
    // and no report or playlist appears.
    editor.test();
    editor.save();
    test_support::spinFor(20ms);
    EXPECT_EQ(ended, 0) << "neither a test nor a save starts";
    EXPECT_FALSE(editor.hasReport());
    EXPECT_TRUE(screens.data().playlists().isEmpty());

    test_support::InterfaceLanguage english{AppLanguage::english};
    EXPECT_EQ(editor.addressHint(), u"Type the full address, starting with http:// or https://."_s);
    editor.setKind(int(PlaylistKind::xtream));
    // The hint is tied to the list-address kind, so switching kind clears it even in English.
    EXPECT_EQ(editor.addressHint(), QString()) << "only under a list address";
}

TEST_F(Editor, ConversionFillsTheAccountAndClearsTheReport)
{
    editor.setKind(int(PlaylistKind::remoteUrl));
    editor.setName(u"Panel"_s);
    // Nobody answers there: the test ends in a report.
    editor.setListAddress(u"http://user:x@127.0.0.1:9/get.php?username=ana%20b&password=p%2Fw&type=m3u"_s);
    finish(&PlaylistEditorModel::test);
    ASSERT_TRUE(editor.hasReport());

    // The server keeps the scheme, user info, host and port, and drops the path. Username and
    // password are percent-decoded from the query, so %20 becomes a space and %2F a slash. The
    // report is cleared.
    editor.convertToXtream();
    EXPECT_EQ(editor.kind(), int(PlaylistKind::xtream));
    EXPECT_EQ(editor.server(), u"http://user:x@127.0.0.1:9"_s);
    EXPECT_EQ(editor.username(), u"ana b"_s);
    EXPECT_EQ(editor.password(), u"p/w"_s);
    EXPECT_FALSE(editor.hasReport());
    EXPECT_EQ(editor.listAddress(),
              u"http://user:x@127.0.0.1:9/get.php?username=ana%20b&password=p%2Fw&type=m3u"_s)
        << "the address field keeps its text";
}

// A stored list address keeps its password masked; converting it keeps the stored password the
// form holds instead of the mask.
TEST_F(Editor, ConvertingAStoredAddressKeepsItsStoredPassword)
{
    Playlist stored;
    stored.name = u"Con login"_s;
    stored.kind = PlaylistKind::remoteUrl;
    stored.sourceURLString = u"http://panel.example/get.php?username=ana&password=secreta"_s;
    runTask(screens.data().addPlaylist(stored, {}));
    // The store masks the password inside a stored address.
    ASSERT_TRUE(screens.data().playlistWithId(stored.id)->sourceURLString.contains(u"***"));
    editor.begin(stored.id);
    // The editor fills in the stored password asynchronously, so the test waits until it has
    // arrived before converting.
    ASSERT_TRUE(waitUntil([&] { return editor.password() == u"secreta"_s; }));
    editor.convertToXtream();
    EXPECT_EQ(editor.username(), u"ana"_s);
    EXPECT_EQ(editor.password(), u"secreta"_s);
}

TEST_F(Editor, FileNameRules)
{
    struct Case
    {
        QString name, stem, extension;
    };
    // The extension is what follows the last dot. With no dot, a dot only at the start, or a
    // trailing dot, the extension is "txt" and the stem is the name (minus a trailing dot).
    // "userbouquet.iptv.tv" splits at its last dot.
    const Case cases[] = {
        {u"Canales.M3U"_s, u"Canales"_s, u"M3U"_s},
        {u"lista"_s, u"lista"_s, u"txt"_s},
        {u".m3u"_s, u".m3u"_s, u"txt"_s},
        {u"lista."_s, u"lista"_s, u"txt"_s},
        {u"userbouquet.iptv.tv"_s, u"userbouquet.iptv"_s, u"tv"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(local_copy::stemOf(c.name), c.stem);
        EXPECT_EQ(local_copy::extensionOf(c.name), c.extension);
    }

    // A pick fills an empty name with the file's name without its extension, and only then.
    const QString picked = QDir(screens.harness.dir.path()).filePath(u"Canales.M3U"_s);
    writeFile(picked, "#EXTM3U\n");
    editor.setKind(int(PlaylistKind::localFile));
    editor.setName(u"  "_s);
    // A blank name after trimming counts as empty, so the pick fills it with the stem "Canales".
    EXPECT_EQ(pick(picked), u"Canales.M3U"_s);
    EXPECT_EQ(editor.name(), u"Canales"_s);
    editor.setName(u"Mía"_s);
    pick(picked);
    EXPECT_EQ(editor.name(), u"Mía"_s);
    // A cancelled pick changes nothing.
    screens.picker.next.reset();
    editor.chooseFile();
    test_support::spinFor(5ms);
    EXPECT_EQ(editor.shownFileName(), u"Canales.M3U"_s);
}

TEST(EditorReport, TextsOfALoadedList)
{
    test_support::InterfaceLanguage spanish(AppLanguage::spanish);
    // Builds the report straight from the loader's assembled result, without an editor.
    const auto report = [](const QString &text, PlaylistFormat format) {
        return PlaylistEditorModel::reportOf(catalog_loader::assembleFile(text, format));
    };
    using Report = PlaylistEditorModel::Report;
    EXPECT_EQ(report(QString::fromUtf8(readAll(fixture(u"editor/mixed.m3u"_s))), PlaylistFormat::auto_),
              (Report{true, u"Formato detectado: M3U. 3 elementos. 2 canales, 1 película."_s}));
    // When the chosen format does not match, the file is still read as M3U and the loader's first
    // warning is appended to the report.
    EXPECT_EQ(report(QString::fromUtf8(readAll(fixture(u"editor/mixed.m3u"_s))), PlaylistFormat::json),
              (Report{true, u"Formato detectado: M3U. 3 elementos. 2 canales, 1 película. El contenido no "
                            u"coincidía con JSON; se leyó como M3U."_s}))
        << "the first warning follows";
    EXPECT_EQ(
        report(u"{\"nada\": 1}"_s, PlaylistFormat::json),
        (Report{false, u"El JSON se leyó pero no se encontró ningún campo con una dirección de stream."_s}));
    EXPECT_EQ(report(u"#EXTM3U\n"_s, PlaylistFormat::auto_),
              (Report{false, u"El archivo se leyó pero no se encontró ningún canal."_s}));

    test_support::InterfaceLanguage english(AppLanguage::english);
    EXPECT_EQ(report(QString::fromUtf8(readAll(fixture(u"editor/mixed.m3u"_s))), PlaylistFormat::auto_).text,
              u"Detected format: M3U. 3 items. 2 channels, 1 movie."_s);
}

TEST_F(Editor, TestsAPickedFileAStoredCopyOrNothing)
{
    editor.setKind(int(PlaylistKind::localFile));
    editor.setName(u"Archivo"_s);
    pick(fixture(u"editor/mixed.m3u"_s));
    finish(&PlaylistEditorModel::test);
    EXPECT_TRUE(editor.reportOk());
    EXPECT_EQ(editor.reportText(), u"Formato detectado: M3U. 3 elementos. 2 canales, 1 película."_s);
    EXPECT_FALSE(editor.testing());

    // A real public list, picked from where it lies.
    pick(fixture(u"playlists/m3u-free-tv/playlist_spain.m3u8"_s));
    finish(&PlaylistEditorModel::test);
    EXPECT_TRUE(editor.reportOk());
    // The count comes from the public fixture. Only the start is checked because the rest depends
    // on its contents.
    EXPECT_TRUE(editor.reportText().startsWith(u"Formato detectado: M3U. 51 elementos."_s))
        << editor.reportText().toStdString();

    // A file that is not UTF-8 is a failed report.
    const QString latin1 = QDir(screens.harness.dir.path()).filePath(u"latin1.m3u"_s);
    // The list holds one Latin-1 byte that is not valid UTF-8, which is enough to fail the read.
    writeFile(latin1, "#EXTM3U\n#EXTINF:-1,Espa\xf1"
                      "a\nhttp://127.0.0.1:9/a\n");
    pick(latin1);
    finish(&PlaylistEditorModel::test);
    EXPECT_FALSE(editor.reportOk());
    EXPECT_TRUE(editor.reportText().startsWith(u"No se pudo leer el archivo: "_s))
        << editor.reportText().toStdString();

    // A stored playlist's copy is read by the loader.
    Playlist stored = screens.harness.store(u"Guardada"_s, m3u({u"Uno"_s, u"Dos"_s}));
    editor.begin(stored.id);
    finish(&PlaylistEditorModel::test);
    EXPECT_EQ(editor.reportText(), u"Formato detectado: M3U. 2 elementos. 2 canales."_s);
    // Testing a stored copy reads it through the loader and stores nothing, so the playlist count
    // stays one.
    EXPECT_TRUE(screens.data().playlists().size() == 1) << "a test stores nothing";
}

TEST_F(Editor, TestsAListAddressOverLoopback)
{
    test_support::HttpTestServer server;
    // Three routes: a full list, an empty one, and one left unrouted so its request fails.
    server.route("/lista.m3u", test_support::TestReply{.body = readAll(fixture(u"editor/mixed.m3u"_s))});
    server.route("/vacia.m3u", test_support::TestReply{.body = "#EXTM3U\n"});
    editor.setKind(int(PlaylistKind::remoteUrl));
    editor.setName(u"Remota"_s);

    editor.setListAddress(server.url(u"/lista.m3u"_s));
    finish(&PlaylistEditorModel::test);
    EXPECT_EQ(editor.reportText(), u"Formato detectado: M3U. 3 elementos. 2 canales, 1 película."_s);
    EXPECT_TRUE(editor.reportOk());

    editor.setListAddress(server.url(u"/vacia.m3u"_s));
    finish(&PlaylistEditorModel::test);
    EXPECT_EQ(editor.reportText(), u"El archivo se leyó pero no se encontró ningún canal."_s);
    EXPECT_FALSE(editor.reportOk());

    editor.setListAddress(server.url(u"/no-existe.m3u"_s));
    finish(&PlaylistEditorModel::test);
    EXPECT_FALSE(editor.reportOk());
    // The failure text for a missing route is not pinned, only required to be non-empty.
    EXPECT_FALSE(editor.reportText().isEmpty());
}

// A panel that still answers for an account whose expiry has passed: the test fails, saying so,
// instead of reading "Conexión correcta".
TEST_F(Editor, AnExpiredAccountFailsTheTest)
{
    test_support::FakeXtreamPanel panel;
    panel.serveFolder(fixture(u"xtream/panel-2"_s)); // "Active", expired in February 2019
    editor.setName(u"Panel"_s);
    editor.setServer(panel.serverUrl());
    editor.setUsername(panel.username());
    editor.setPassword(panel.password());
    finish(&PlaylistEditorModel::test);
    EXPECT_FALSE(editor.reportOk());
    // The expiry date text is produced by the same mediumDate the app uses, so the check holds in
    // any date format.
    EXPECT_EQ(editor.reportText(), u"La cuenta venció el "_s +
                                       error_text::mediumDate(Instant::fromSeconds(1550619710)) +
                                       u". Pide a tu proveedor que la renueve."_s);
}

TEST_F(Editor, TestsAnAccountOnTheLoopbackPanel)
{
    test_support::FakeXtreamPanel panel;
    panel.serveFolder(fixture(u"xtream/panel-1"_s));
    editor.setName(u"Panel"_s);
    editor.setServer(panel.serverUrl());
    editor.setUsername(panel.username());
    editor.setPassword(panel.password());
    finish(&PlaylistEditorModel::test);
    EXPECT_TRUE(editor.reportOk());
    EXPECT_EQ(editor.reportText(),
              u"Conexión correcta. Estado: Active. Vence: Sin vencimiento. Conexiones: 1/3."_s);

    editor.setPassword(u"otra"_s);
    finish(&PlaylistEditorModel::test);
    EXPECT_FALSE(editor.reportOk());
    EXPECT_EQ(editor.reportText(), u"Usuario o contraseña incorrectos."_s);

    editor.setServer(u"http://"_s);
    finish(&PlaylistEditorModel::test);
    EXPECT_EQ(editor.reportText(),
              u"La dirección del servidor no es válida. Usa el formato http://servidor:puerto"_s);
    EXPECT_TRUE(screens.data().playlists().isEmpty());
}

TEST_F(Editor, AReportThatArrivesAfterTheDialogClosedIsDropped)
{
    test_support::HttpTestServer server;
    // The 200 ms delay keeps the test in flight while dismiss runs.
    server.route("/lenta.m3u", test_support::TestReply{.body = "#EXTM3U\n", .headDelayMs = 200});
    editor.setKind(int(PlaylistKind::remoteUrl));
    editor.setName(u"Lenta"_s);
    editor.setListAddress(server.url(u"/lenta.m3u"_s));
    int ended = 0;
    QObject::connect(&editor, &PlaylistEditorModel::finished, [&] { ++ended; });
    editor.test();
    EXPECT_TRUE(editor.testing());
    editor.dismiss();
    // finished still fires for the dismissed run, but its report is dropped.
    ASSERT_TRUE(waitUntil([&] { return ended > 0; }));
    EXPECT_FALSE(editor.hasReport());
}

TEST_F(Editor, EditingFillsInTheStoredPasswordAndStoresTheAccount)
{
    Playlist stored;
    stored.name = u"Cuenta"_s;
    stored.kind = PlaylistKind::xtream;
    stored.serverURL = u"http://127.0.0.1:9"_s;
    stored.username = u"ana"_s;
    runTask(screens.data().addPlaylist(stored, u"secreta"_s));

    editor.begin(stored.id);
    EXPECT_EQ(editor.kind(), int(PlaylistKind::xtream));
    EXPECT_EQ(editor.server(), stored.serverURL);
    // The stored password reaches the form asynchronously after begin.
    ASSERT_TRUE(waitUntil([&] { return editor.password() == u"secreta"_s; }));
    EXPECT_TRUE(editor.canSave());
    // Clearing the stored password makes the form unsavable, as for a new account.
    editor.setPassword(QString());
    EXPECT_FALSE(editor.canSave()) << "without a password the account cannot be saved";

    editor.setPassword(u"nueva"_s);
    editor.setName(u"Cuenta renombrada"_s);
    int closed = 0;
    QObject::connect(&editor, &PlaylistEditorModel::closeRequested, [&] { ++closed; });
    finish(&PlaylistEditorModel::save);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(editor.shown());
    const auto now = screens.data().playlistWithId(stored.id);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->name, u"Cuenta renombrada"_s);
    // Saving an edit keeps the id and creation time, replaces the password in the store, and adds
    // no second playlist.
    EXPECT_EQ(now->createdAt, stored.createdAt);
    EXPECT_EQ(runTask(screens.data().password(*now)), u"nueva"_s);
    EXPECT_EQ(screens.data().playlists().size(), 1);
}

// Whether closing the form would lose something: anything typed or chosen since it opened, for a
// new playlist and a stored one (whose password the store fills in is not typed).
TEST_F(Editor, KnowsWhenSomethingWasTypedSinceItOpened)
{
    Playlist stored;
    stored.name = u"Cuenta"_s;
    stored.kind = PlaylistKind::xtream;
    stored.serverURL = u"http://127.0.0.1:9"_s;
    stored.username = u"ana"_s;
    runTask(screens.data().addPlaylist(stored, u"secreta"_s));

    struct Case
    {
        const char *what;
        bool storedOne;
        std::function<void(PlaylistEditorModel &)> change;
        bool edited;
    };
    const Case cases[] = {
        {"new, untouched", false, [](PlaylistEditorModel &) {}, false},
        {"new, a name", false, [](PlaylistEditorModel &e) { e.setName(u"M"_s); }, true},
        {"new, a password", false, [](PlaylistEditorModel &e) { e.setPassword(u"x"_s); }, true},
        {"new, another kind", false, [](PlaylistEditorModel &e) { e.setKind(int(PlaylistKind::remoteUrl)); }, true},
        {"new, typed and erased", false,
         [](PlaylistEditorModel &e) {
             // Typing then erasing counts as unchanged, so edited compares the current fields with
             // those at opening and does not just record that a setter ran.
             e.setServer(u"h"_s);
             e.setServer(QString());
         },
         false},
        {"stored, untouched", true, [](PlaylistEditorModel &) {}, false},
        {"stored, renamed", true, [](PlaylistEditorModel &e) { e.setName(u"Otra"_s); }, true},
        {"stored, new password", true, [](PlaylistEditorModel &e) { e.setPassword(u"nueva"_s); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor.begin(c.storedOne ? stored.id : QString());
        if (c.storedOne)
            ASSERT_TRUE(waitUntil([&] { return editor.password() == u"secreta"_s; }));
        c.change(editor);
        EXPECT_EQ(editor.edited(), c.edited);
        // dismiss empties the form, so edited reads false afterwards.
        editor.dismiss();
        EXPECT_FALSE(editor.edited()) << "a closed form holds nothing";
    }
}

TEST_F(Editor, SavingAPickedFileCopiesItIntoTheDataFolder)
{
    const QString picked = QDir(screens.harness.dir.path()).filePath(u"sub/Canales.M3U"_s);
    QDir().mkpath(QFileInfo(picked).path());
    writeFile(picked, "#EXTM3U\nNUEVA\n");
    editor.setKind(int(PlaylistKind::localFile));
    pick(picked);
    finish(&PlaylistEditorModel::save);

    ASSERT_EQ(screens.data().playlists().size(), 1);
    const Playlist added = screens.data().playlists().constFirst();
    EXPECT_EQ(added.name, u"Canales"_s);
    EXPECT_EQ(added.kind, PlaylistKind::localFile);
    // The copy is named after the playlist's id plus the picked file's extension, keeping its case
    // (".M3U"). The name comes from the stem.
    EXPECT_EQ(added.localFileName, added.id + u".M3U"_s);
    EXPECT_EQ(readAll(QDir(screens.harness.dir.path()).filePath(*added.localFileName)), "#EXTM3U\nNUEVA\n");
    EXPECT_EQ(screens.controller().selectedPlaylistId(), added.id) << "an added playlist is selected";

    // Editing without a new pick keeps the copy and copies nothing.
    editor.begin(added.id);
    editor.setName(u"Canales míos"_s);
    // Comparing the data folder before and after shows that an edit without a new pick copies no
    // file.
    const QStringList before = dataFiles();
    finish(&PlaylistEditorModel::save);
    EXPECT_EQ(screens.data().playlistWithId(added.id)->localFileName, added.localFileName);
    EXPECT_EQ(screens.data().playlistWithId(added.id)->name, u"Canales míos"_s);
    EXPECT_EQ(dataFiles(), before);

    // A new pick of another extension: the playlist names the new copy.
    const QString json = QDir(screens.harness.dir.path()).filePath(u"sub/lista.json"_s);
    writeFile(json, "[]");
    editor.begin(added.id);
    pick(json);
    finish(&PlaylistEditorModel::save);
    // A new pick with another extension gives a new copy named id plus ".json", and the playlist
    // now points at it.
    EXPECT_EQ(screens.data().playlistWithId(added.id)->localFileName, added.id + u".json"_s);
    EXPECT_EQ(readAll(QDir(screens.harness.dir.path()).filePath(added.id + u".json"_s)), "[]");
}

// The save is dismissed while the picked file is being copied: nothing is stored, and the stored
// playlist's copy of the same name keeps its old content.
TEST_F(Editor, AnAbandonedCopyLeavesTheOldFileUntouched)
{
    Playlist stored = storedFile(u"Vieja"_s);
    stored.localFileName = stored.id + u".m3u"_s;
    runTask(screens.data().addPlaylist(stored, {}));
    const QString old = QDir(screens.harness.dir.path()).filePath(*stored.localFileName);
    writeFile(old, "#EXTM3U\nVIEJA\n");
    const QString picked = QDir(screens.harness.dir.path()).filePath(u"sub/nueva.m3u"_s);
    QDir().mkpath(QFileInfo(picked).path());
    // Repeated 50 000 times, so the copy is still running when dismiss comes right after save.
    writeFile(picked, QByteArray("#EXTM3U\nNUEVA\n").repeated(50'000));

    editor.begin(stored.id);
    pick(picked);
    editor.setName(u"Cambiada"_s);
    int ended = 0;
    QObject::connect(&editor, &PlaylistEditorModel::finished, [&] { ++ended; });
    editor.save();
    editor.dismiss(); // a click outside while the copy runs
    ASSERT_TRUE(waitUntil([&] { return ended > 0; }));

    EXPECT_EQ(readAll(old), "#EXTM3U\nVIEJA\n");
    EXPECT_EQ(screens.data().playlistWithId(stored.id)->name, u"Vieja"_s) << "nothing stored";
    // A copy writes to a ".part" file first; after the abandon, no such file may remain.
    for (const QString &name : dataFiles())
        EXPECT_FALSE(name.endsWith(u".part"_s)) << "the unfinished copy is gone: " << name.toStdString();
}

TEST_F(Editor, AFailedCopyStopsTheSaveWithTheDialogOpen)
{
    Playlist stored = storedFile(u"Vieja"_s);
    stored.localFileName = stored.id + u".m3u"_s;
    runTask(screens.data().addPlaylist(stored, {}));
    const QString old = QDir(screens.harness.dir.path()).filePath(*stored.localFileName);
    writeFile(old, "#EXTM3U\nVIEJA\n");
    const QString picked = QDir(screens.harness.dir.path()).filePath(u"se-va.m3u"_s);
    writeFile(picked, "#EXTM3U\n");

    editor.begin(stored.id);
    pick(picked);
    // The file is picked while it exists and removed before save reads it, so the copy itself
    // fails.
    QFile::remove(picked); // gone before the save reads it
    int closed = 0;
    QObject::connect(&editor, &PlaylistEditorModel::closeRequested, [&] { ++closed; });
    finish(&PlaylistEditorModel::save);

    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(editor.shown());
    // The failed copy leaves the dialog open with a read-error report. The stored file and its
    // name are kept.
    EXPECT_FALSE(editor.reportOk());
    EXPECT_TRUE(editor.reportText().startsWith(u"No se pudo leer el archivo: "_s))
        << editor.reportText().toStdString();
    EXPECT_EQ(readAll(old), "#EXTM3U\nVIEJA\n");
    EXPECT_EQ(screens.data().playlistWithId(stored.id)->localFileName, stored.localFileName);
}

// The secure store cannot take the password: the dialog stays open with everything typed, says
// why in the user's words, and nothing is stored anywhere; once the store works, the same dialog
// saves.
TEST_F(Editor, ASecureStoreThatFailsKeepsTheDialogAndWhatWasTyped)
{
    const QString password = u"s3cr3t.Pw7"_s;
    // The fake secure store refuses every write until told otherwise.
    screens.harness.secretBackend->setFailing(true);
    editor.setName(u"Cuenta"_s);
    editor.setServer(u"http://127.0.0.1:9"_s);
    editor.setUsername(u"ana"_s);
    editor.setPassword(password);
    int closed = 0;
    int noticed = 0;
    QObject::connect(&editor, &PlaylistEditorModel::closeRequested, [&] { ++closed; });
    QObject::connect(&editor, &PlaylistEditorModel::saveFailed, [&] { ++noticed; });
    finish(&PlaylistEditorModel::save);

    EXPECT_EQ(closed, 0);
    // The failure is shown as the dialog's report, not through saveFailed, and closeRequested is
    // not sent.
    EXPECT_EQ(noticed, 0) << "the dialog itself tells";
    EXPECT_TRUE(editor.shown());
    EXPECT_EQ(editor.name(), u"Cuenta"_s);
    EXPECT_EQ(editor.server(), u"http://127.0.0.1:9"_s);
    EXPECT_EQ(editor.username(), u"ana"_s);
    EXPECT_EQ(editor.password(), password);
    EXPECT_FALSE(editor.reportOk());
    EXPECT_EQ(editor.reportText(), u"No se pudo guardar la contraseña: el almacén seguro del sistema no está "
                                   u"disponible. Desbloquéalo e inténtalo de nuevo."_s);
    EXPECT_TRUE(screens.data().playlists().isEmpty());
    // Every file in the data folder is read, to check that the password was not written anywhere
    // as a fallback.
    for (const QString &name : dataFiles()) {
        QFile file(QDir(screens.harness.dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(password.toUtf8())) << name.toStdString();
    }

    // A stored account keeps what it had when its new password cannot be stored.
    screens.harness.secretBackend->setFailing(false);
    // The same form, untouched, now saves. The password is stored in the secure store under a key
    // built from a prefix and the new id.
    finish(&PlaylistEditorModel::save);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(editor.shown());
    ASSERT_EQ(screens.data().playlists().size(), 1);
    const Playlist stored = screens.data().playlists().constFirst();
    EXPECT_EQ(screens.harness.secretBackend->entries().value(u"palimor."_s + stored.id), password);

    editor.begin(stored.id);
    ASSERT_TRUE(waitUntil([&] { return editor.password() == password; }));
    // With the store failing again, an edit of the stored account keeps the dialog and the typed
    // password. The old name and old stored password are left in place.
    screens.harness.secretBackend->setFailing(true);
    editor.setName(u"Cuenta nueva"_s);
    editor.setPassword(u"otra"_s);
    finish(&PlaylistEditorModel::save);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(editor.shown());
    EXPECT_EQ(editor.password(), u"otra"_s);
    EXPECT_FALSE(editor.reportOk());
    EXPECT_EQ(screens.data().playlistWithId(stored.id)->name, u"Cuenta"_s);
    screens.harness.secretBackend->setFailing(false);
    EXPECT_EQ(screens.harness.secretBackend->entries().value(u"palimor."_s + stored.id), password);
}

} // namespace
