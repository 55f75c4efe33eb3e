#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The genre text of an item, read three ways: as words (the home page's suggestions, the index's
// word numbers), folded (the genre filter of a section) and as the genre names the title pages
// show.
namespace genre_text {

// The words of a genre text: the pieces between ",", "/", "|", "&" and ";", trimmed, of at least
// three characters, lower-cased, in order (repeats kept).
QStringList splitGenres(QStringView text);
inline QStringList splitGenres(const QString &text)
{
    return splitGenres(QStringView(text));
}
QStringList splitGenres(const std::optional<QString> &text); // no words for none

// The text folded (natural_sort::foldText) and trimmed: the form genres are compared in.
QString foldGenre(QStringView text);

// The genre names shown on a title page ("Acción / Aventura, Drama" gives Acción, Aventura,
// Drama): the pieces between ",", "/", "|" and ";", trimmed, as written, of at least two
// characters (one outside the basic plane counting once), in order (repeats kept). Unlike the
// words above, "&" joins ("Acción & Aventura" is one name).
QStringList namesOf(const std::optional<QString> &text);

} // namespace genre_text
