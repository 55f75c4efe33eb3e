#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

// Text helpers shared by every reader of outside data.
namespace text {

// True for the code units that ECMAScript treats as white space or line terminators, and U+FEFF.
bool isWhiteSpace(char16_t c);

// Removes Unicode white space and the byte-order mark U+FEFF at both ends.
QString trimmed(QStringView s);
QStringView trimmedView(QStringView s);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes as UTF-8, or none when they are not valid UTF-8, a sequence cut off at the end
// included (a byte-order mark is kept).
std::optional<QString> strictUtf8(QByteArrayView bytes);

// Locale-independent full Unicode case mapping.
QString toLower(QStringView s);
QString toUpper(QStringView s);

// %XX escapes decoded as UTF-8; the text unchanged when an escape is malformed or the bytes are
// not UTF-8.
QString percentDecoded(QStringView s);
// A query component as web forms write it: "+" for a blank, then %XX escapes (as above).
QString formDecoded(QStringView s);

// Every character other than the unreserved ones (A-Z, a-z, 0-9, "-", ".", "_", "~") as %XX
// escapes of its UTF-8 bytes, so the text can stand as one path segment or query value.
QString percentEncoded(QStringView s);
// The same with a blank written "+", as web forms write a query component.
QString formEncoded(QStringView s);

// The value of an ASCII hexadecimal digit, or -1.
constexpr int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace text
