/*
 * Thin wrappers over Qt's UTF-8 checks and decoder, a fixed table of white-space code units, and
 * percent escaping: decoding runs its own %XX scan and falls back to the input whenever it cannot
 * decode all of it, while encoding uses QByteArray's percent encoding.
 */
#include "core/util/text.h"

#include <QByteArray>
#include <QStringDecoder>

namespace text {

bool isValidUtf8(std::string_view bytes)
{
    return QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    // Stateless: a sequence cut off at the end is an error, not a character held back for more.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString out = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return out;
}

bool isWhiteSpace(char16_t c)
{
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QStringView trimmedView(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    // An all-blank string leaves begin at end, so the second loop stops at once and the result is
    // an empty view.
    while (begin < end && isWhiteSpace(s[begin].unicode()))
        ++begin;
    while (end > begin && isWhiteSpace(s[end - 1].unicode()))
        --end;
    return s.sliced(begin, end - begin);
}

QString trimmed(QStringView s)
{
    return trimmedView(s).toString();
}

QString toLower(QStringView s)
{
    return s.toString().toLower();
}

QString toUpper(QStringView s)
{
    return s.toString().toUpper();
}

QString percentDecoded(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = text.indexOf(u'%');
    if (i < 0)
        return text.toString();
    QString out;
    // Decoding never lengthens the text, so n code units are always enough.
    out.reserve(n);
    out += text.first(i);
    QByteArray bytes;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (c != u'%') {
            out += QChar(c);
            ++i;
            continue;
        }
        // A run of escapes is one UTF-8 sequence.
        bytes.clear();
        while (i < n && text[i] == u'%') {
            // An escape needs two more units after its "%": "%4" at the end, where i + 2 == n,
            // gives up on the whole text.
            if (i + 2 >= n)
                return text.toString();
            const int hi = hexDigitValue(text[i + 1].unicode());
            const int lo = hexDigitValue(text[i + 2].unicode());
            if (hi < 0 || lo < 0)
                return text.toString();
            // Example: "%C3%A9" gathers the bytes C3 A9, which are checked together and added as
            // "é".
            bytes += char(hi * 16 + lo);
            i += 3;
        }
        // One bad run returns the whole input unchanged, even when earlier runs decoded.
        if (!isValidUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))))
            return text.toString();
        out += QString::fromUtf8(bytes);
    }
    return out;
}

QString formDecoded(QStringView s)
{
    if (!s.contains(u'+'))
        return percentDecoded(s);
    QString t = s.toString();
    // "+" becomes a blank before decoding, so an escaped "%2B" still comes out as "+".
    t.replace(u'+', u' ');
    return percentDecoded(t);
}

QString percentEncoded(QStringView s)
{
    return QString::fromLatin1(s.toUtf8().toPercentEncoding());
}

QString formEncoded(QStringView s)
{
    // The blank is passed as a character to leave alone, so it survives encoding and can then
    // become "+"; a literal "+" is still escaped as %2B.
    QByteArray bytes = s.toUtf8().toPercentEncoding(QByteArray(" "));
    bytes.replace(' ', '+');
    return QString::fromLatin1(bytes);
}

} // namespace text
