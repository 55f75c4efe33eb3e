/*
 * Splits a catalogue's genre text into names in one pass: each separator, or the end of the text,
 * closes a part, which is trimmed and kept only with two or more code points.
 */
#include "ui/widgets/genre_text.h"

#include "core/util/text.h"

namespace genre_text {

namespace {

bool isSeparator(QChar c)
{
    return c == u',' || c == u'/' || c == u'|' || c == u';';
}

qsizetype codePoints(QStringView s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n) {
        // A surrogate pair counts as one code point, so a lone character outside the basic plane
        // is still too short.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    }
    return n;
}

} // namespace

QStringList split(const std::optional<QString> &text)
{
    QStringList out;
    if (!text)
        return out;
    const QStringView all(*text);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i < all.size() && !isSeparator(all[i]))
            continue;
        const QStringView part = text::trimmedView(all.mid(start, i - start));
        if (codePoints(part) >= 2)
            out.append(part.toString());
        start = i + 1;
    }
    return out;
}

} // namespace genre_text
