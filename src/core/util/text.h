#pragma once

#include <QString>
#include <QStringView>

// Text helpers shared by every reader of outside data.
namespace text {

// True for the code units that ECMAScript treats as white space or line terminators, and U+FEFF.
bool isWhiteSpace(char16_t c);

// Removes Unicode white space and the byte-order mark U+FEFF at both ends.
QString trimmed(QStringView s);
QStringView trimmedView(QStringView s);

// Locale-independent full Unicode case mapping.
QString toLower(QStringView s);
QString toUpper(QStringView s);

} // namespace text
