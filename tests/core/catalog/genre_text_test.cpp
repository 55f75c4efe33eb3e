// The genre names a title page shows, out of a catalogue's genre text.
#include "core/catalog/genre_text.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(GenreText, NamesOfATitle)
{
    struct Case
    {
        std::optional<QString> text;
        QStringList genres;
    };
    const std::vector<Case> cases{
        {u"Acción / Aventura, Drama;"_s, {u"Acción"_s, u"Aventura"_s, u"Drama"_s}},
        {u"A, TV"_s, {u"TV"_s}},
        {std::nullopt, {}},
        {u""_s, {}},
        {u" , / | ; "_s, {}},
        {u"Drama|Drama|Crimen"_s, {u"Drama"_s, u"Drama"_s, u"Crimen"_s}},        // duplicates stay
        {u"\u00a0Terror\u3000;\uFEFFSuspense "_s, {u"Terror"_s, u"Suspense"_s}}, // Unicode blanks trimmed
        {u"\U0001F3AC, \U0001F3AC\U0001F3AC, Ñ"_s,
         {u"\U0001F3AC\U0001F3AC"_s}}, // one surrogate pair is one character
        {u"Ciencia ficción - Fantasía"_s, {u"Ciencia ficción - Fantasía"_s}},
        {u"Acción & Aventura/Bélico"_s, {u"Acción & Aventura"_s, u"Bélico"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(genre_text::namesOf(c.text), c.genres);
    }
}

} // namespace
