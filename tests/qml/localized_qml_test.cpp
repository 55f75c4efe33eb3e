// The text table as QML screens use it: qsTr() through TableTranslator, trf() and the language
// from the Localized singleton, and QQmlEngine::retranslate() after a change of language.
#include "core/l10n/localized.h"
#include "core/l10n/table_translator.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>
#include <vector>

namespace {

// The screen builds its texts three ways: a plain qsTr(), a translated pattern filled by
// Localized.trf() from the bound `minutes`, and a sentence joined from two translated pieces
// around a number. `english` depends on the singleton's property, not on qsTr().
const char kScreen[] = R"(
import QtQml
import Palimor.Core

QtObject {
    property int minutes: 12
    property string plain: qsTr("Ajustes")
    property string filled: Localized.trf(qsTr("quedan %d min"), [minutes])
    property string fragments: qsTr("Bloqueado. Hay") + " " + 3 + " " + qsTr("títulos escondidos del catálogo.")
    property bool english: Localized.usesEnglish
}
)";

class LocalizedQml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language is shared by every test in the process. It is saved here so that TearDown
        // can put it back.
        m_language = Localized::current();
        // The language is set to Spanish before the screen is created, so its first bindings are
        // evaluated in a known language whatever an earlier test left.
        Localized::setCurrent(AppLanguage::spanish);
        QCoreApplication::installTranslator(&m_translator);
        // A function-local static runs the registration once per process, so SetUp running again
        // for a later test does not register the singleton a second time.
        static const int registered =
            qmlRegisterSingletonInstance("Palimor.Core", 1, 0, "Localized", Localized::shared());
        (void)registered;
        // What the application does once at start-up.
        QObject::connect(Localized::shared(), &Localized::languageChanged, &m_engine,
                         &QQmlEngine::retranslate);

        QQmlComponent component(&m_engine);
        component.setData(kScreen, QUrl(QStringLiteral("qrc:/Screen.qml")));
        // The fixture owns the created object. It is reset in TearDown before the translator is
        // removed and the language restored.
        m_screen.reset(component.create());
        ASSERT_TRUE(m_screen) << component.errorString().toStdString();
    }
    void TearDown() override
    {
        m_screen.reset();
        QCoreApplication::removeTranslator(&m_translator);
        Localized::setCurrent(m_language);
    }

    // Reads a QML property by name. An unknown name gives an invalid QVariant and so an empty
    // string.
    QString text(const char *name) const { return m_screen->property(name).toString(); }

    QQmlEngine m_engine;
    TableTranslator m_translator;
    std::unique_ptr<QObject> m_screen;

private:
    AppLanguage m_language = AppLanguage::system;
};

TEST_F(LocalizedQml, ChangingTheLanguageRetranslatesTheTextsOnScreen)
{
    struct Step
    {
        const char *what;
        AppLanguage language;
        int minutes;
        QString plain;
        QString filled;
        QString fragments;
        bool english;
    };
    // The steps run in order and build on each other. The third changes only `minutes` while
    // English stays, and the fourth returns to Spanish keeping 5. This checks that the filled
    // pattern follows both the value and the language.
    const std::vector<Step> steps{
        {"spanish", AppLanguage::spanish, 12, QStringLiteral("Ajustes"), QStringLiteral("quedan 12 min"),
         QStringLiteral("Bloqueado. Hay 3 títulos escondidos del catálogo."), false},
        {"english", AppLanguage::english, 12, QStringLiteral("Settings"), QStringLiteral("12 min left"),
         QStringLiteral("Locked. 3 titles hidden from the catalog."), true},
        {"english, new value", AppLanguage::english, 5, QStringLiteral("Settings"),
         QStringLiteral("5 min left"), QStringLiteral("Locked. 3 titles hidden from the catalog."), true},
        {"back to spanish", AppLanguage::spanish, 5, QStringLiteral("Ajustes"),
         QStringLiteral("quedan 5 min"), QStringLiteral("Bloqueado. Hay 3 títulos escondidos del catálogo."),
         false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // The language is set before the value, so each step checks retranslation first and then a
        // plain binding update in the new language.
        Localized::setCurrent(s.language);
        m_screen->setProperty("minutes", s.minutes);
        EXPECT_EQ(text("plain"), s.plain);
        EXPECT_EQ(text("filled"), s.filled);
        EXPECT_EQ(text("fragments"), s.fragments);
        EXPECT_EQ(m_screen->property("english").toBool(), s.english);
    }
}

} // namespace
