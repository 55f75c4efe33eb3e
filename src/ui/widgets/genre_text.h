#pragma once

#include <QStringList>

#include <optional>

// The genre names in a catalogue's genre text ("Acción / Aventura, Drama"), for the title pages.
namespace genre_text {

// Split at every ",", "/", "|" and ";", each part trimmed; parts shorter than two characters
// (a character outside the basic plane counting once) are dropped, duplicates kept, order kept.
QStringList split(const std::optional<QString> &text);

} // namespace genre_text
