#include "player/masked_text.h"

#include "core/util/address_credentials.h"
#include "core/util/uri.h"

namespace masked_text {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSchemeChar(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// Where an address quoted in a message ends.
bool endsAddress(QChar c)
{
    return c.isSpace() || c == u'\'' || c == u'"' || c == u'<' || c == u'>' || c == u'`';
}

} // namespace

QString addressesMasked(QStringView text)
{
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    for (qsizetype mark; (mark = text.indexOf(u"://", from)) >= 0;) {
        qsizetype start = mark;
        while (start > copied && isSchemeChar(text[start - 1]))
            --start;
        while (start < mark && !isAsciiLetter(text[start]))
            ++start;
        qsizetype end = mark + 3;
        while (end < text.size() && !endsAddress(text[end]))
            ++end;
        from = end;
        if (start == mark)
            continue;
        const QStringView quoted = text.sliced(start, end - start);
        const std::optional<Uri> address = Uri::parse(quoted);
        if (!address)
            continue;
        const Uri masked = address_credentials::mask(*address);
        if (masked == *address)
            continue;
        out += text.sliced(copied, start - copied);
        out += masked.toString();
        copied = end;
    }
    if (copied == 0)
        return text.toString();
    out += text.sliced(copied);
    return out;
}

} // namespace masked_text
