/*
 * Tests of the localization layer. Localized holds a process-wide language setting and a system
 * language code, and derives from them whether English is used. The free functions in localized
 * translate Spanish keys into English (tr), fill placeholders (trf, spanishf), translate stored
 * texts (trStored) and write counts and numbers. The shared singleton exposes the same functions
 * to QML through the meta-object system, and TableTranslator passes the same table to Qt's
 * translate. The fixture saves the language before each test and restores it afterwards, so that
 * tests can change it freely.
 */
#include "core/l10n/localized.h"
#include "core/l10n/table_translator.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariantList>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// SCOPED_TRACE messages below are built by concatenating std::string values, so views are
// converted here.
std::string show(QStringView s)
{
    return s.toString().toStdString();
}

// The language is process-wide: every test starts from a known one and leaves it as it was.
class LocalizedTest : public ::testing::Test
{
protected:
    // Both values are read before the test body runs, so TearDown can put back exactly what the
    // previous test left.
    void SetUp() override
    {
        m_language = Localized::current();
        m_systemCode = Localized::systemLanguageCode();
    }
    void TearDown() override
    {
        Localized::setCurrent(m_language);
        Localized::setSystemLanguageCode(m_systemCode);
    }

    // The code is set before the setting, so when setCurrent runs the effective language already
    // follows the given code. The default is a Spanish system.
    static void use(AppLanguage language, QStringView systemCode = u"es")
    {
        Localized::setSystemLanguageCode(systemCode);
        Localized::setCurrent(language);
    }

private:
    // Placeholder value only; SetUp overwrites it before any test body runs.
    AppLanguage m_language = AppLanguage::system;
    QString m_systemCode;
};

TEST_F(LocalizedTest, UsesEnglishByTheSettingAndTheSystemLanguage)
{
    struct Case
    {
        AppLanguage language;
        QStringView systemCode;
        bool english;
    };
    // Under the system setting, Spanish is recognised from the language part of the code in any
    // letter case, with a region ("es-419") or a locale suffix ("es_MX.UTF-8"). Any other code,
    // including "ca" and the empty string, gives English. The explicit settings ignore the system
    // code.
    const std::vector<Case> cases{
        {AppLanguage::system, u"es", false},
        {AppLanguage::system, u"es-419", false},
        {AppLanguage::system, u"ES", false},
        {AppLanguage::system, u"es_MX.UTF-8", false},
        {AppLanguage::system, u"ca", true},
        {AppLanguage::system, u"en", true},
        {AppLanguage::system, u"en-US", true},
        // A code that merely begins with the letters "es" is another language.
        {AppLanguage::system, u"est", true},
        {AppLanguage::system, u"", true},
        {AppLanguage::english, u"es", true},
        {AppLanguage::spanish, u"en", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.language).toStdString() + " with " + show(c.systemCode));
        use(c.language, c.systemCode);
        EXPECT_EQ(Localized::usesEnglish(), c.english);
        // QML reads the property through the meta-object, so the property must agree with the
        // static call.
        EXPECT_EQ(Localized::shared()->property("usesEnglish").toBool(), c.english);
    }
}

TEST_F(LocalizedTest, TrTranslatesOnlyKeysAndOnlyInEnglish)
{
    struct Case
    {
        AppLanguage language;
        QStringView text;
        QStringView expected;
    };
    // Only exact keys are translated. "Ajustes " with a trailing space is not a key, while
    // "Episodio siguiente " is a key of its own. Text not in the table and the empty string come
    // back unchanged, and Spanish returns every key as written.
    const std::vector<Case> cases{
        {AppLanguage::english, u"Ajustes", u"Settings"},
        {AppLanguage::spanish, u"Ajustes", u"Ajustes"},
        {AppLanguage::english, u"Ajustes ", u"Ajustes "},
        {AppLanguage::english, u"Episodio siguiente ", u"Next episode "},
        {AppLanguage::english, u"Canal 5 HD", u"Canal 5 HD"},
        {AppLanguage::english, u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.language).toStdString() + ": " + show(c.text));
        use(c.language);
        EXPECT_EQ(localized::tr(c.text), c.expected);
    }
}

TEST_F(LocalizedTest, TrfFillsPlaceholdersOneArgumentAtATimeFromTheStart)
{
    struct Case
    {
        AppLanguage language;
        QStringView text;
        std::vector<QString> args;
        QStringView expected;
    };
    // The pattern is translated first, then each "%d" or "%s" is replaced in order, searching
    // again from the start. Trace of "%s y %s" with "%d", "7", "8": this gives "%d y %s", then "7
    // y %s", then "7 y 8". Extra arguments are dropped, missing ones leave their placeholders, and
    // "%.1f" or a lone "%" is not a placeholder.
    const std::vector<Case> cases{
        {AppLanguage::english, u"quedan %d h %d min", {u"2"_s, u"5"_s}, u"2 h 5 min left"},
        {AppLanguage::spanish, u"quedan %d h %d min", {u"2"_s, u"5"_s}, u"quedan 2 h 5 min"},
        {AppLanguage::english, u"quedan %d min", {u"12"_s, u"30"_s}, u"12 min left"},
        {AppLanguage::english, u"quedan %d h %d min", {u"2"_s}, u"2 h %d min left"},
        {AppLanguage::english, u"quedan %d h", {}, u"%d h left"},
        {AppLanguage::english, u"búfer %.1f s", {u"1.5"_s}, u"buffer %.1f s"},
        // "%s" and "%d" are one pattern, filled in the order they appear.
        {AppLanguage::english, u"%s: %d", {u"a"_s, u"b"_s}, u"a: b"},
        // An argument that brings its own placeholder receives the next argument.
        {AppLanguage::english, u"%s y %s", {u"%d"_s, u"7"_s, u"8"_s}, u"7 y 8"},
        {AppLanguage::english, u"100% %d", {u"3"_s}, u"100% 3"},
        {AppLanguage::english, u"fin %", {u"3"_s}, u"fin %"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.language).toStdString() + ": " + show(c.text));
        use(c.language);
        // The QStringList is built from the vector's range, in the vector's order.
        EXPECT_EQ(localized::trf(c.text, QStringList(c.args.begin(), c.args.end())), c.expected);
    }
}

TEST_F(LocalizedTest, TrfWritesNumbersInTheirUsualForm)
{
    use(AppLanguage::english);
    // The braced list takes ints, qint64, doubles and strings alike. Doubles are written in their
    // shortest form, so 2.0 becomes "2".
    EXPECT_EQ(localized::trf(u"quedan %d h %d min", {2, 5}), u"2 h 5 min left");
    EXPECT_EQ(localized::trf(u"quedan %d min", {qint64(-3)}), u"-3 min left");
    EXPECT_EQ(localized::trf(u"%s / %s", {2.5, 2.0}), u"2.5 / 2");
    EXPECT_EQ(localized::trf(u"%s, %s", {u"uno", QStringLiteral("dos")}), u"uno, dos");
}

// The QML singleton's methods, called the way the QML engine calls them.
// A text stored in Spanish, filled from a row with placeholders, reads in English when shown; texts
// that no row makes, a server's own among them, stay as they are.
TEST_F(LocalizedTest, StoredTextsMadeFromARowWithPlaceholdersAreShownInEnglish)
{
    struct Case
    {
        AppLanguage language;
        QString stored;
        QStringView expected;
    };
    // trStored matches a stored Spanish text against the rows with placeholders. "%d" takes a run
    // of digits, which may include a leading minus as in "-3", and "%s" takes any text such as
    // "1.2 MB". The matching English row is then filled with the captured values. Letters in place
    // of digits, a missing final period or an empty number defeat the match, and the text is kept
    // as stored.
    const std::vector<Case> cases{
        {AppLanguage::english, localized::spanishf(u"El servidor respondió con el código %d.", {503}),
         u"The server answered with code 503."},
        {AppLanguage::spanish, localized::spanishf(u"El servidor respondió con el código %d.", {503}),
         u"El servidor respondió con el código 503."},
        {AppLanguage::english,
         localized::spanishf(u"El servidor mandó una respuesta de %s en vez del vídeo. Prueba más tarde.",
                             {u"1.2 MB"}),
         u"The server sent an answer of 1.2 MB instead of the video. Try again later."},
        {AppLanguage::english, u"quedan 2 h 5 min"_s, u"2 h 5 min left"},
        {AppLanguage::english, u"quedan -3 min"_s, u"-3 min left"},
        {AppLanguage::english, u"Ajustes"_s, u"Settings"},
        // "%d" stands for digits only, and every fixed part must match.
        {AppLanguage::english, u"El servidor respondió con el código abc."_s,
         u"El servidor respondió con el código abc."},
        {AppLanguage::english, u"El servidor respondió con el código 503"_s,
         u"El servidor respondió con el código 503"},
        {AppLanguage::english, u"quedan  min"_s, u"quedan  min"},
        {AppLanguage::english, u"HTTP 509 Bandwidth Limit Exceeded"_s, u"HTTP 509 Bandwidth Limit Exceeded"},
        {AppLanguage::english, u""_s, u""},
    };
    // Stored texts are Spanish whatever the language they were made in.
    use(AppLanguage::english);
    // spanishf fills the Spanish pattern without translating it, even while English is in use.
    EXPECT_EQ(localized::spanishf(u"quedan %d min", {4}), u"quedan 4 min");
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.language).toStdString() + ": " + show(c.stored));
        use(c.language);
        EXPECT_EQ(localized::trStored(c.stored), c.expected);
    }
}

TEST_F(LocalizedTest, SingletonTranslatesForQml)
{
    struct Case
    {
        AppLanguage language;
        QString text;
        QVariantList args;
        QString expected;
    };
    // Arguments arrive as a QVariantList. A double with an integral value fills "%d" as an
    // integer, 0.5 stays fractional, a bool is written as "true", and the surplus 1.0 is dropped.
    const std::vector<Case> cases{
        {AppLanguage::english, u"quedan %d h %d min"_s, {2, 5}, u"2 h 5 min left"_s},
        {AppLanguage::spanish, u"quedan %d h %d min"_s, {2, 5}, u"quedan 2 h 5 min"_s},
        // JavaScript numbers arrive as doubles.
        {AppLanguage::english, u"quedan %d min"_s, {12.0, 1.0}, u"12 min left"_s},
        {AppLanguage::english, u"%s"_s, {0.5}, u"0.5"_s},
        {AppLanguage::english, u"%s %s"_s, {u"T1"_s, true}, u"T1 true"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.language).toStdString() + ": " + c.text.toStdString());
        use(c.language);
        QString filled;
        // invokeMethod looks the method up by name and returns false if it cannot call it, so the
        // assertion stops the case before an unfilled result is compared.
        ASSERT_TRUE(QMetaObject::invokeMethod(Localized::shared(), "trf", Q_RETURN_ARG(QString, filled),
                                              Q_ARG(QString, c.text), Q_ARG(QVariantList, c.args)));
        EXPECT_EQ(filled, c.expected);
    }
    use(AppLanguage::english);
    QString plain;
    ASSERT_TRUE(QMetaObject::invokeMethod(Localized::shared(), "tr", Q_RETURN_ARG(QString, plain),
                                          Q_ARG(QString, u"Ajustes"_s)));
    EXPECT_EQ(plain, u"Settings");
    // The current property names the setting in lower case, not the effective language.
    EXPECT_EQ(Localized::shared()->property("current").toString(), u"english");
}

// Screens rebuild their texts on this signal, so it has to come exactly when the effective
// language may have changed.
TEST_F(LocalizedTest, SignalsEveryChangeOfLanguage)
{
    // Starting from a Spanish setting with a Spanish system code makes the first step a true
    // no-op.
    use(AppLanguage::spanish, u"es");
    int signalCount = 0;
    const QMetaObject::Connection counting =
        QObject::connect(Localized::shared(), &Localized::languageChanged, [&] { ++signalCount; });

    struct Step
    {
        const char *what;
        AppLanguage language;
        QStringView systemCode;
        int expected;
    };
    // A change of setting signals even when the effective language stays English ("to system,
    // system english"). A change of system code signals only when the setting is system and the
    // code switches the effective language, so a second Spanish code gives 0.
    const std::vector<Step> steps{
        {"same setting", AppLanguage::spanish, u"es", 0},
        {"to english", AppLanguage::english, u"es", 1},
        {"system code while english", AppLanguage::english, u"en", 0},
        {"to system, system english", AppLanguage::system, u"en", 1},
        {"system code to spanish", AppLanguage::system, u"es-ES", 1},
        {"another spanish code", AppLanguage::system, u"es-419", 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // Reset on each step, so every expectation counts only the calls made in that step.
        signalCount = 0;
        Localized::setSystemLanguageCode(s.systemCode);
        Localized::setCurrent(s.language);
        EXPECT_EQ(signalCount, s.expected);
    }
    // The lambda captures the local counter by reference, so it must be disconnected before
    // TearDown changes the language again.
    QObject::disconnect(counting);
}

TEST_F(LocalizedTest, TranslatorServesTheTableToQtTranslation)
{
    TableTranslator translator;
    // The translator lives on the stack, so it is removed before the end of scope at the end of
    // the test.
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));

    struct Case
    {
        AppLanguage language;
        const char *source;
        QStringView expected;
    };
    // Sources are passed as UTF-8 bytes and must reach the table as the same key, trailing space
    // included. A source with no key, or any source in Spanish, comes back unchanged.
    const std::vector<Case> cases{
        {AppLanguage::english, "Ajustes", u"Settings"},
        {AppLanguage::english, "Limpiar\xe2\x80\xa6", u"Clear\u2026"},
        {AppLanguage::english, "Episodio siguiente ", u"Next episode "},
        {AppLanguage::english, "Sin clave en la tabla", u"Sin clave en la tabla"},
        {AppLanguage::spanish, "Ajustes", u"Ajustes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        use(c.language);
        EXPECT_EQ(QCoreApplication::translate("SettingsPage", c.source), c.expected);
    }
    QCoreApplication::removeTranslator(&translator);
}

} // namespace

namespace {

// Counts take the singular for one alone and the grouping of their language; four digits stand
// ungrouped in Spanish.
TEST_F(LocalizedTest, CountsTakeTheFormOfTheirNumberAndTheLanguagesGrouping)
{
    struct Case
    {
        qint64 n;
        const char16_t *one, *several;
        const char16_t *spanish, *english;
    };
    // The singular form is chosen only for n equal to 1, so 0 takes the plural. Spanish groups
    // thousands with "." only from five digits on (1000 stays ungrouped, 12345 becomes "12.345"),
    // while English groups with "," from four digits. The word after the number, trailing period
    // included, is translated as a key.
    const Case cases[] = {
        {0, u"título", u"títulos", u"0 títulos", u"0 titles"},
        {1, u"título", u"títulos", u"1 título", u"1 title"},
        {2, u"título", u"títulos", u"2 títulos", u"2 titles"},
        {1000, u"título", u"títulos", u"1000 títulos", u"1,000 titles"},
        {200000, u"canal", u"canales", u"200.000 canales", u"200,000 channels"},
        {1, u"descarga falló.", u"descargas fallaron.", u"1 descarga falló.", u"1 download failed."},
        {3, u"descarga falló.", u"descargas fallaron.", u"3 descargas fallaron.", u"3 downloads failed."},
        {1, u"categoría vetada a mano.", u"categorías vetadas a mano.", u"1 categoría vetada a mano.",
         u"1 category blocked by hand."},
        {1, u"película", u"películas", u"1 película", u"1 movie"},
        {1, u"visto", u"vistos", u"1 visto", u"1 watched"},
        {12345, u"elemento.", u"elementos.", u"12.345 elementos.", u"12,345 items."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.spanish));
        use(AppLanguage::spanish);
        EXPECT_EQ(localized::count(c.n, c.one, c.several), QString::fromUtf16(c.spanish));
        use(AppLanguage::english);
        EXPECT_EQ(localized::count(c.n, c.one, c.several), QString::fromUtf16(c.english));
    }
    use(AppLanguage::spanish);
    // number follows the same grouping and keeps the sign: -25000 becomes "-25.000" in Spanish and
    // "-25,000" in English.
    EXPECT_EQ(localized::number(-25000), u"-25.000"_s);
    use(AppLanguage::english);
    EXPECT_EQ(localized::number(-25000), u"-25,000"_s);
}

} // namespace
