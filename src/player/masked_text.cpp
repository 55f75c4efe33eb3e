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

// The start of the scheme written before the "://" at `mark`, not before `limit`; `mark` itself
// when no scheme is written there.
qsizetype schemeStart(QStringView text, qsizetype mark, qsizetype limit)
{
    qsizetype start = mark;
    while (start > limit && isSchemeChar(text[start - 1]))
        --start;
    while (start < mark && !isAsciiLetter(text[start]))
        ++start;
    return start;
}

} // namespace

QString addressesMasked(QStringView text, const QStringList &knownPasswords)
{
    QString out;
    qsizetype copied = 0;
    qsizetype limit = 0;
    for (qsizetype mark = text.indexOf(u"://"); mark >= 0;) {
        const qsizetype here = mark;
        const qsizetype start = schemeStart(text, here, limit);
        qsizetype end = here + 3;
        while (end < text.size() && !endsAddress(text[end]))
            ++end;
        // Addresses written one after the other ("a,b", "x?next=b") are masked one by one.
        qsizetype next = text.indexOf(u"://", here + 3);
        while (next >= 0 && next < end) {
            const qsizetype nextStart = schemeStart(text, next, here + 3);
            if (nextStart < next) {
                end = nextStart;
                break;
            }
            next = text.indexOf(u"://", next + 3);
        }
        mark = next >= end ? next : text.indexOf(u"://", end);
        // Punctuation after an address belongs to the sentence ("Failed to open http://…/101.").
        while (end > here + 3 && QStringView(u".,;:!?)]}").contains(text[end - 1]))
            --end;
        limit = end;
        if (start == here || start >= end)
            continue;
        const QStringView quoted = text.sliced(start, end - start);
        const std::optional<Uri> address = Uri::parse(quoted);
        if (!address)
            continue;
        Uri masked = address_credentials::mask(*address);
        for (const QString &password : knownPasswords)
            masked = address_credentials::mask(masked, password);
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
