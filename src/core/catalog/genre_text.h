#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The genre text of an item, read two ways: as words (the home page's suggestions, the index's
// word numbers) and folded (the genre filter of a section).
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

} // namespace genre_text
