#include "core/l10n/text_table.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace {

std::string show(QStringView s)
{
    return s.toString().toStdString();
}

QStringList placeholders(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral("%[-+ #0-9.]*[a-zA-Z]"));
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured());
    return found;
}

TEST(TextTable, HasEachOfItsKeysOnce)
{
    QSet<QStringView> seen;
    for (const text_table::Row &row : text_table::rows()) {
        EXPECT_FALSE(seen.contains(row.spanish)) << "twice: " << show(row.spanish);
        seen.insert(row.spanish);
    }
    // The table's rows plus the texts the program added since.
    EXPECT_EQ(text_table::rows().size(), 902u);
    EXPECT_EQ(seen.size(), 902);
}

TEST(TextTable, GivesTheFixedEnglishTexts)
{
    struct Case
    {
        QStringView spanish;
        QStringView english;
    };
    const std::vector<Case> cases{
        {u"quedan %d h", u"%d h left"},
        {u"quedan %d h %d min", u"%d h %d min left"},
        {u"quedan %d min", u"%d min left"},
        {u"búfer %.1f s", u"buffer %.1f s"},
        {u" VLCKit NO está instalado: añade el paquete en Xcode con File → Add Package Dependencies.",
         u" VLCKit is NOT installed: add the package in Xcode with File → Add Package Dependencies."},
        {u" VLCKit está instalado.", u" VLCKit is installed."},
        {u"Episodio siguiente ", u"Next episode "},
        {u"Agregar una lista ", u"Add a playlist "},
        {u"Ajustes", u"Settings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.spanish));
        EXPECT_EQ(text_table::english(c.spanish), c.english);
    }
}

// Keys that differ only by a trailing blank are separate rows, each with its own English.
TEST(TextTable, KeepsKeysThatDifferOnlyByATrailingBlankApart)
{
    struct Case
    {
        QStringView withBlank;
        QStringView without;
    };
    const std::vector<Case> cases{
        {u"Episodio siguiente ", u"Episodio siguiente"},
        {u"Agregar una lista ", u"Agregar una lista"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.without));
        const QStringView a = text_table::english(c.withBlank);
        const QStringView b = text_table::english(c.without);
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        EXPECT_TRUE(a.endsWith(u' '));
        EXPECT_FALSE(b.endsWith(u' '));
        EXPECT_EQ(a.chopped(1), b);
    }
}

TEST(TextTable, MatchesKeysExactly)
{
    struct Case
    {
        QStringView text;
        bool isKey;
    };
    const std::vector<Case> cases{
        {u"Ajustes", true},
        {u"Ajustes ", false},
        {u"ajustes", false},
        {u"AJUSTES", false},
        {u"Limpiar\u2026", true},
        {u"Limpiar...", false},
        // The non-breaking hyphen U+2011 of these keys is part of the key.
        {u"Teles y aparatos con Chromecast en tu misma red Wi\u2011Fi.", true},
        {u"Teles y aparatos con Chromecast en tu misma red Wi-Fi.", false},
        {u"Solo con Wi-Fi", true},
        {u"Activa \u00abReintentar sin cifrado\u00bb en Ajustes \u2192 Reproducci\u00f3n.", true},
        {u"Activa \"Reintentar sin cifrado\" en Ajustes \u2192 Reproducci\u00f3n.", false},
        // Decomposed accents are another text.
        {u"Versio\u0301n", false},
        {u"Versi\u00f3n", true},
        {u"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.text));
        EXPECT_EQ(!text_table::english(c.text).isNull(), c.isKey);
    }
}

// Fragments are joined with blanks, numbers and other fragments, so every row keeps its
// placeholders and the blanks at its ends.
TEST(TextTable, EveryRowHasAnEnglishTextThatKeepsPlaceholdersAndEndBlanks)
{
    for (const text_table::Row &row : text_table::rows()) {
        SCOPED_TRACE(show(row.spanish));
        EXPECT_FALSE(row.spanish.trimmed().isEmpty());
        EXPECT_FALSE(row.english.trimmed().isEmpty());
        EXPECT_EQ(placeholders(row.english), placeholders(row.spanish));
        EXPECT_EQ(row.english.startsWith(u' '), row.spanish.startsWith(u' '));
        EXPECT_EQ(row.english.endsWith(u' '), row.spanish.endsWith(u' '));
    }
}

// QML screens run trf over a text qsTr() has already translated, so an English text that is
// also a key must translate to itself.
TEST(TextTable, EnglishTextsThatAreKeysTranslateToThemselves)
{
    for (const text_table::Row &row : text_table::rows()) {
        const QStringView again = text_table::english(row.english);
        if (!again.isNull()) {
            SCOPED_TRACE(show(row.spanish));
            EXPECT_EQ(again, row.english);
        }
    }
}

} // namespace
