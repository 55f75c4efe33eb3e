#include "core/util/address_credentials.h"

#include "core/util/text.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <functional>

namespace address_credentials {

namespace {

const QString &maskText()
{
    static const QString m = QLatin1StringView(kMask);
    return m;
}

// A span [begin, end) of the address text that holds a password, and how it is encoded there.
struct Span
{
    qsizetype begin;
    qsizetype end;
    bool formEncoded; // query values: "+" is a blank
};

bool isStreamKind(QStringView segment)
{
    return segment.compare(u"live", Qt::CaseInsensitive) == 0 ||
           segment.compare(u"movie", Qt::CaseInsensitive) == 0 ||
           segment.compare(u"series", Qt::CaseInsensitive) == 0;
}

// Where the passwords of an address lie, in text order.
QList<Span> passwordSpans(const Uri &address)
{
    QList<Span> spans;
    const QString &text = address.toString();

    // User info: "user:password@".
    if (address.hasAuthority()) {
        const QStringView info = address.userInfo();
        const qsizetype colon = info.indexOf(u':');
        if (colon >= 0 && colon + 1 < info.size()) {
            const qsizetype infoStart = info.data() - text.data();
            spans.append({infoStart + colon + 1, infoStart + info.size(), false});
        }
    }

    // Stream path: /<kind>/<user>/<password>/<file>.
    const QStringView path = address.path();
    const qsizetype pathStart = path.data() - text.data();
    QList<std::pair<qsizetype, qsizetype>> segments; // relative to the path
    for (qsizetype i = 0; i <= path.size();) {
        const qsizetype slash = path.indexOf(u'/', i);
        const qsizetype end = slash < 0 ? path.size() : slash;
        segments.append({i, end});
        if (slash < 0)
            break;
        i = slash + 1;
    }
    for (qsizetype k = 0; k + 3 < segments.size(); ++k) {
        const auto [b, e] = segments[k];
        if (!isStreamKind(path.sliced(b, e - b)))
            continue;
        const auto [pb, pe] = segments[k + 2];
        if (pe > pb)
            spans.append({pathStart + pb, pathStart + pe, false});
        break;
    }

    // Query parameters named "password", whatever their case.
    if (address.hasQuery()) {
        const QStringView query = address.query();
        const qsizetype queryStart = query.data() - text.data();
        for (qsizetype i = 0; i <= query.size();) {
            const qsizetype amp = query.indexOf(u'&', i);
            const qsizetype end = amp < 0 ? query.size() : amp;
            const QStringView pair = query.sliced(i, end - i);
            const qsizetype eq = pair.indexOf(u'=');
            if (eq >= 0 && pair.first(eq).compare(u"password", Qt::CaseInsensitive) == 0 &&
                eq + 1 < pair.size())
                spans.append({queryStart + i + eq + 1, queryStart + end, true});
            if (amp < 0)
                break;
            i = amp + 1;
        }
    }
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.begin < b.begin; });
    return spans;
}

// Decoded the way the playlist readers decode the same addresses.
QString decode(QStringView encoded, bool formEncoded)
{
    return formEncoded ? text::formDecoded(encoded) : text::percentDecoded(encoded);
}

QString encode(const QString &password, bool formEncoded)
{
    // Unreserved characters stay; everything else is escaped, so the password cannot end its
    // segment or parameter early.
    return formEncoded ? text::formEncoded(password) : text::percentEncoded(password);
}

Uri replaced(const Uri &address, const QList<Span> &spans, const std::function<QString(const Span &)> &with)
{
    if (spans.isEmpty())
        return address;
    const QString &text = address.toString();
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const Span &s : spans) {
        out += QStringView(text).sliced(at, s.begin - at);
        out += with(s);
        at = s.end;
    }
    out += QStringView(text).sliced(at);
    return Uri::parse(out).value_or(address);
}

} // namespace

std::optional<QString> passwordIn(const Uri &address)
{
    const QString &text = address.toString();
    for (const Span &s : passwordSpans(address)) {
        const QString password = decode(QStringView(text).sliced(s.begin, s.end - s.begin), s.formEncoded);
        if (!password.isEmpty() && password != maskText())
            return password;
    }
    return std::nullopt;
}

Uri mask(const Uri &address)
{
    return replaced(address, passwordSpans(address), [](const Span &) { return maskText(); });
}

bool isMasked(const Uri &address)
{
    const QString &text = address.toString();
    for (const Span &s : passwordSpans(address)) {
        if (QStringView(text).sliced(s.begin, s.end - s.begin) == maskText())
            return true;
    }
    return false;
}

Uri complete(const Uri &address, const QString &password)
{
    const QString &text = address.toString();
    QList<Span> masked;
    for (const Span &s : passwordSpans(address)) {
        if (QStringView(text).sliced(s.begin, s.end - s.begin) == maskText())
            masked.append(s);
    }
    return replaced(address, masked, [&](const Span &s) { return encode(password, s.formEncoded); });
}

} // namespace address_credentials
