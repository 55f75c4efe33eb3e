// The screenshot program's checks on small windows that hold one fault each, or none: a check
// that stops finding what it is for would let every page pass.
#include "page_checks.h"

#include "ui/theme/palimor_palette.h"
#include "ui/theme/theme.h"

#include "support/run_task.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Both QML plugins are linked in statically and must be imported here, or `import Palimor.Ui` in
// the windows below fails to resolve, and with it `TextRole` and `Toggle`.
Q_IMPORT_QML_PLUGIN(Palimor_UiPlugin)
Q_IMPORT_QML_PLUGIN(Palimor_PlayerPlugin)

using namespace Qt::StringLiterals;
using screenshots::Finding;
using screenshots::PageChecks;

namespace {

// One test window and what the checks must say about it; a case giving only `what` and `content`
// expects no finding on a white Spanish page.
struct Case
{
    // Passed to SCOPED_TRACE, so a failed expectation names the case it came from.
    const char *what;
    // The window's content, on a window of this colour.
    QByteArray content;
    const char *background = "white";
    AppLanguage language = AppLanguage::spanish;
    // The checks that find something, in the order found ("cut", "contrast", "language").
    QStringList found = {};
    // Part of the first finding's figure.
    QString figure = {};
};

// Turns the findings into one line each ("cut: Text … \"Inicio\" drawn over by …"), so a failing
// expectation prints what was actually found.
QString describe(const QList<Finding> &findings)
{
    QStringList out;
    for (const Finding &f : findings)
        out.append(f.check + u": "_s + f.item + u" \""_s + f.text + u"\" "_s + f.figure);
    return out.join(u"\n"_s);
}

class PageChecksTest : public ::testing::Test
{
protected:
    // The statically imported modules keep their QML under the resource prefix qrc:/qt/qml;
    // without this path the engine cannot find them.
    PageChecksTest() { m_engine.addImportPath(u"qrc:/qt/qml"_s); }

    // Wraps the case's content in a 420 by 120 window of the case's colour and runs the checks on
    // it; if the QML fails to build, the errors are reported as a failure and an empty list is
    // returned.
    QList<Finding> findingsOf(const Case &c)
    {
        const QByteArray qml = "import QtQuick\nimport QtQuick.Window\nimport Palimor.Ui\n"
                               "Window { width: 420; height: 120; visible: true; color: \"" +
                               QByteArray(c.background) + "\"\n" + c.content + "\n}\n";
        QQmlComponent component(&m_engine);
        // The URL only names the in-memory source for error messages; no file is read from it.
        component.setData(qml, QUrl(u"file:///palimor-test/Checked.qml"_s));
        // The window is owned here and destroyed on return, so each case starts from a fresh
        // window.
        std::unique_ptr<QObject> object(component.create());
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        if (!window) {
            ADD_FAILURE() << component.errorString().toStdString();
            return {};
        }
        // Grabbing a window that was never exposed gives no real picture, so the grab waits for
        // exposure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // A few frames, so the window shows what it holds.
        test_support::spinFor(std::chrono::milliseconds(150));
        // The picture as shown is taken before `run`; the lambda grabs again only when `run` calls
        // it, after the texts are hidden. The captured pointer stays valid because `object`
        // outlives the call.
        const QImage shown = window->grabWindow();
        return m_checks.run(*window, c.language, shown, [window] { return window->grabWindow(); });
    }

    // Compares the ordered list of check names, so both the number and the order of findings must
    // match exactly. The figure is a substring test on the first finding only, made when the case
    // gives one and something was found. For example, {"cut", "contrast"} with "drawn over by"
    // asks that the cut come first.
    void check(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const QList<Finding> findings = findingsOf(c);
            QStringList found;
            for (const Finding &f : findings)
                found.append(f.check);
            EXPECT_EQ(found, c.found) << describe(findings).toStdString();
            if (!c.figure.isEmpty() && !findings.isEmpty()) {
                EXPECT_TRUE(findings.constFirst().figure.contains(c.figure))
                    << describe(findings).toStdString();
            }
        }
    }

    QQmlEngine m_engine;
    PageChecks m_checks;
};

// The window is 420 wide, so "Descargas" at x 380 runs past its right edge. In the list case the
// third row spans 120 to 180 against a 150 px edge, yet no finding is expected.
TEST_F(PageChecksTest, FindsLabelsThatAreCut)
{
    check({
        {"a label that ends in an ellipsis",
         R"(Text { x: 20; y: 20; width: 90; text: "Eliminar de Continuar viendo"; elide: Text.ElideRight })",
         "white",
         AppLanguage::spanish,
         {u"cut"_s},
         u"ends in an ellipsis"_s},
        {"a caption that says it may",
         R"(Text { x: 20; y: 20; width: 90; text: "Eliminar de Continuar viendo"; elide: Text.ElideRight
                   TextRole.elides: true })"},
        {"a label its box clips",
         R"(Item { x: 20; y: 20; width: 40; height: 30; clip: true; Text { text: "Descargas" } })",
         "white",
         AppLanguage::spanish,
         {u"cut"_s},
         u"cut by"_s},
        {"a label past the window's edge",
         R"(Text { x: 380; y: 20; text: "Descargas" })",
         "white",
         AppLanguage::spanish,
         {u"cut"_s},
         u"runs out of the window"_s},
        {"a label with a mark drawn over it",
         R"(Text { x: 20; y: 20; text: "Inicio" }
            Rectangle { x: 20; y: 15; width: 22; height: 30; color: "#808080" })",
         "white",
         AppLanguage::spanish,
         {u"cut"_s},
         u"drawn over by"_s},
        // A list that scrolls on cuts the row at its edge; so it should.
        {"a row at the edge of a list that scrolls on",
         R"(ListView { x: 20; y: 20; width: 150; height: 30; clip: true; orientation: ListView.Horizontal
                       model: 6; delegate: Text { width: 60; text: "Fila " + index } })"},
        // A page's bar over the top of its list: once the list has scrolled beneath it, what lies
        // under the bar has scrolled away; before that the bar covers a label.
        {"a row under the bar of a list scrolled beneath it",
         R"(Flickable { width: 420; height: 120; contentHeight: 400; contentY: 30; clip: true
                        Text { y: 75; text: "Reparto" } }
            Rectangle { width: 420; height: 60; color: "#808080" })"},
        {"a row under a bar while its list stands at its top",
         R"(Flickable { width: 420; height: 120; contentHeight: 400; clip: true
                        Text { y: 20; text: "Reparto" } }
            Rectangle { width: 420; height: 60; color: "#808080" })",
         "white",
         AppLanguage::spanish,
         {u"cut"_s, u"contrast"_s},
         u"drawn over by"_s},
        {"a mark over a row below the bar of a scrolled list",
         R"(Flickable { width: 420; height: 120; contentHeight: 400; contentY: 30; clip: true
                        Text { y: 110; text: "Reparto" } }
            Rectangle { y: 75; width: 80; height: 40; color: "#808080" })",
         "white",
         AppLanguage::spanish,
         {u"cut"_s, u"contrast"_s},
         u"drawn over by"_s},
        {"a whole label", R"(Text { x: 20; y: 20; text: "Descargas" })"},
    });
}

// The dimmed button expects a contrast finding, so the pixels measured are the ones blended at 40
// % over #080A12, not the opaque fill. The gradient case asserts no figure: white text passes over
// the black end and fails over the light end.
TEST_F(PageChecksTest, MeasuresTextAgainstThePixelsBehindIt)
{
    check({
        {"white on light cyan",
         R"(Rectangle { x: 20; y: 20; width: 80; height: 30; color: "#6FE3FF"
                                       Text { anchors.centerIn: parent; text: "Series"; color: "white" } })",
         "white",
         AppLanguage::spanish,
         {u"contrast"_s},
         u"1.48:1"_s},
        {"orange on white",
         R"(Text { x: 20; y: 20; text: "No se pudo conectar."; color: "orange" })",
         "white",
         AppLanguage::spanish,
         {u"contrast"_s},
         u"1.97:1"_s},
        // The fill and the white text both drawn at 40 % over the dark page.
        {"a button dimmed to 40 % on the dark page",
         R"(Rectangle { x: 20; y: 20; width: 90; height: 36; radius: 10; color: "#2F7BFF"; opacity: 0.4
                        Text { anchors.centerIn: parent; text: "Guardar"; color: "white" } })",
         "#080A12",
         AppLanguage::spanish,
         {u"contrast"_s},
         u"needs 4.5:1"_s},
        {"grey that large text may have",
         R"(Text { x: 20; y: 20; text: "Reparto"; color: "#949494"; font.pixelSize: 24 })"},
        {"the same grey on small text",
         R"(Text { x: 20; y: 20; text: "Reparto"; color: "#949494" })",
         "white",
         AppLanguage::spanish,
         {u"contrast"_s},
         u"needs 4.5:1"_s},
        {"white over a bright picture",
         R"(Rectangle { x: 10; y: 10; width: 300; height: 60
                        gradient: Gradient { orientation: Gradient.Horizontal
                                             GradientStop { position: 0; color: "black" }
                                             GradientStop { position: 1; color: "#FFF3C0" } } }
            Text { x: 20; y: 28; text: "Una trama muy larga sobre la imagen"; color: "white" })",
         "white",
         AppLanguage::spanish,
         {u"contrast"_s}},
        {"dark text on white", R"(Text { x: 20; y: 20; text: "Descargas"; color: "#15171E" })"},
    });
}

// The shared Theme is switched to the light palette before any window is built. The off, on and
// disabled switches on #F2F2F7 or white are expected to pass with it.
TEST_F(PageChecksTest, MeasuresSwitchesAgainstThePage)
{
    Theme::shared().setPalette(PalimorPalette::lightPalette(DarkPaletteKind::night), false);
    // In the last case the switch sits at y 10 with contentY 45, so it lies 35 px above the
    // clipped Flickable's top. It is never seen, and its 0.3 opacity must not be reported.
    check({
        {"a switch faded into the light page",
         R"(Toggle { x: 20; y: 20; checked: false; opacity: 0.3 })",
         "#F2F2F7",
         AppLanguage::spanish,
         {u"contrast"_s},
         u"switch"_s},
        {"an off switch on the light page", R"(Toggle { x: 20; y: 20; checked: false })", "#F2F2F7"},
        {"an off switch on a light card", R"(Toggle { x: 20; y: 20; checked: false })", "white"},
        {"a disabled off switch on the light page",
         R"(Toggle { x: 20; y: 20; checked: false; enabled: false })", "#F2F2F7"},
        {"an on switch on the light page", R"(Toggle { x: 20; y: 20; checked: true })", "#F2F2F7"},
        {"a faded switch scrolled out of its list's sight",
         R"(Flickable { y: 60; width: 420; height: 60; clip: true; contentHeight: 300; contentY: 45
                        Toggle { x: 20; y: 10; opacity: 0.3 } })",
         "#F2F2F7"},
    });
}

// Both a quoted «…» name and a text marked fromData hold "Ajustes" on an English page without a
// finding; only the bare label is reported. The figure names the language of the phrase found and
// quotes the phrase.
TEST_F(PageChecksTest, FindsTheOtherLanguage)
{
    check({
        {"a Spanish label on an English page",
         R"(Text { x: 20; y: 20; text: "Ajustes" })",
         "white",
         AppLanguage::english,
         {u"language"_s},
         u"Spanish “Ajustes”"_s},
        {"the English label", R"(Text { x: 20; y: 20; text: "Settings" })", "white", AppLanguage::english},
        {"an English piece on a Spanish page",
         R"(Text { x: 20; y: 20; text: "Refreshing «Lista lenta»…" })",
         "white",
         AppLanguage::spanish,
         {u"language"_s},
         u"English “Refreshing”"_s},
        {"a name the text quotes", R"(Text { x: 20; y: 20; text: "Refreshing «Ajustes»…" })", "white",
         AppLanguage::english},
        {"a name from a list", R"(Text { x: 20; y: 20; text: "Ajustes"; TextRole.fromData: true })", "white",
         AppLanguage::english},
        // Words both columns share say nothing of the language.
        {"a word of both languages", R"(Text { x: 20; y: 20; text: "Series" })", "white",
         AppLanguage::english},
    });
}

// The ratio is (lighter + 0.05) / (darker + 0.05) of the relative luminances. Black against white
// gives (1 + 0.05) / (0 + 0.05) = 21, and the first two lines show that the order of the colours
// does not matter.
TEST(PageChecksContrast, FollowsTheRatioOfRelativeLuminances)
{
    EXPECT_NEAR(PageChecks::contrast(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(PageChecks::contrast(qRgb(255, 255, 255), qRgb(0, 0, 0)), 21.0, 1e-9);
    // #777777 on white comes to 4.48, just under the 4.5 that small text needs, so a rounding slip
    // would show here.
    EXPECT_NEAR(PageChecks::contrast(qRgb(0x77, 0x77, 0x77), qRgb(255, 255, 255)), 4.48, 0.01);
    EXPECT_NEAR(PageChecks::contrast(qRgb(0x2F, 0x7B, 0xFF), qRgb(255, 255, 255)), 3.89, 0.01);
}

} // namespace
