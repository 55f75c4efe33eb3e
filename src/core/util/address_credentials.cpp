#include "core/util/address_credentials.h"

#include "core/util/text.h"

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

enum class Place { userInfo, pathSegment, pathParameter, queryValue };

// A span [begin, end) of the address text that may hold a password.
struct Component
{
    qsizetype begin;
    qsizetype end;
    Place place;
    QStringView name; // of a query value or a path parameter, as written
};

bool isStreamKind(QStringView segment)
{
    return segment.compare(u"live", Qt::CaseInsensitive) == 0 ||
           segment.compare(u"movie", Qt::CaseInsensitive) == 0 ||
           segment.compare(u"series", Qt::CaseInsensitive) == 0 ||
           segment.compare(u"vod", Qt::CaseInsensitive) == 0;
}

bool isAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isAsciiLower(QChar c)
{
    return c >= u'a' && c <= u'z';
}

// Names of parameters that carry a secret: the word itself ("key", "Token") or a compound whose
// last word is one ("access_token", "api-key", "X-Amz-Signature", "apiKey", "wmsAuthSign").
bool isSecretWord(QStringView word)
{
    for (QStringView known : {u"password", u"passwd", u"pass", u"pwd", u"token", u"auth", u"key", u"apikey",
                              u"sig", u"sign", u"signature", u"secret", u"jwt", u"hdnts", u"hdnea"}) {
        if (word.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isWordSeparator(QChar c)
{
    return c == u'_' || c == u'-' || c == u'.';
}

// The name as written, escapes and all: "pass%77ord" is the name "password" to the server.
bool isPasswordName(QStringView written)
{
    const QString decoded = text::percentDecoded(written);
    QStringView name = decoded;
    // Separators round the name ("__token__") are no word of it.
    while (!name.isEmpty() && isWordSeparator(name.front()))
        name = name.sliced(1);
    while (!name.isEmpty() && isWordSeparator(name.back()))
        name.chop(1);
    // Words are separated by "_", "-" or "." or begin at a capital after a small letter.
    qsizetype lastWord = 0;
    for (qsizetype i = 1; i < name.size(); ++i) {
        const QChar c = name[i];
        if (isWordSeparator(c))
            lastWord = i + 1;
        else if (isAsciiUpper(c) && isAsciiLower(name[i - 1]))
            lastWord = i;
    }
    // Written together in small letters: "accesstoken", "authtoken".
    return isSecretWord(name.sliced(lastWord)) || name.endsWith(u"token", Qt::CaseInsensitive);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlnum(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The stream id of an Xtream address without a kind: digits, and maybe an extension.
bool isStreamId(QStringView segment)
{
    const qsizetype dot = segment.indexOf(u'.');
    const QStringView digits = dot < 0 ? segment : segment.first(dot);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return false;
    if (dot < 0)
        return true;
    const QStringView extension = segment.sliced(dot + 1);
    return extension.size() >= 2 && extension.size() <= 4 &&
           std::all_of(extension.begin(), extension.end(), isAsciiAlnum);
}

struct Components
{
    std::optional<Component> userInfoPassword;
    QList<Component> segments;       // every path segment, the empty one before a leading "/" included
    QList<Component> pathParameters; // the values of "name=value" after a ";" in a segment
    QList<Component> queryValues;
};

// The "name=value" pairs of `part` (its text starting at `start` in the address) separated by
// `separator`, from `from` on.
void appendPairs(QList<Component> &to, QStringView part, qsizetype start, qsizetype from, QChar separator,
                 Place place)
{
    for (qsizetype i = from; i <= part.size();) {
        const qsizetype next = part.indexOf(separator, i);
        const qsizetype end = next < 0 ? part.size() : next;
        const QStringView pair = part.sliced(i, end - i);
        const qsizetype eq = pair.indexOf(u'=');
        if (eq >= 0)
            to.append({start + i + eq + 1, start + end, place, pair.first(eq)});
        if (next < 0)
            break;
        i = next + 1;
    }
}

Components componentsOf(const Uri &address)
{
    Components c;
    const QString &text = address.toString();

    if (address.hasAuthority()) {
        const QStringView info = address.userInfo();
        const qsizetype colon = info.indexOf(u':');
        if (colon >= 0) {
            const qsizetype infoStart = info.data() - text.data();
            c.userInfoPassword =
                Component{infoStart + colon + 1, infoStart + info.size(), Place::userInfo, {}};
        }
    }

    const QStringView path = address.path();
    const qsizetype pathStart = path.data() - text.data();
    for (qsizetype i = 0; i <= path.size();) {
        const qsizetype slash = path.indexOf(u'/', i);
        const qsizetype end = slash < 0 ? path.size() : slash;
        c.segments.append({pathStart + i, pathStart + end, Place::pathSegment, {}});
        // Parameters of the segment: "index.m3u8;token=…".
        const QStringView segment = path.sliced(i, end - i);
        if (const qsizetype semicolon = segment.indexOf(u';'); semicolon >= 0)
            appendPairs(c.pathParameters, segment, pathStart + i, semicolon + 1, u';', Place::pathParameter);
        if (slash < 0)
            break;
        i = slash + 1;
    }

    if (address.hasQuery()) {
        const QStringView query = address.query();
        appendPairs(c.queryValues, query, query.data() - text.data(), 0, u'&', Place::queryValue);
    }
    return c;
}

QStringView textOf(const Uri &address, const Component &c)
{
    return QStringView(address.toString()).sliced(c.begin, c.end - c.begin);
}

// Decoded the way the playlist readers decode the same addresses.
QString decoded(const Uri &address, const Component &c)
{
    const QStringView encoded = textOf(address, c);
    return c.place == Place::queryValue ? text::formDecoded(encoded) : text::percentDecoded(encoded);
}

QString encoded(const QString &password, Place place)
{
    // Unreserved characters stay; everything else is escaped, so the password cannot end its
    // segment or parameter early.
    return place == Place::queryValue ? text::formEncoded(password) : text::percentEncoded(password);
}

// Where the passwords the address's own form gives away lie.
QList<Component> passwordSpans(const Uri &address, const Components &c)
{
    QList<Component> spans;
    if (c.userInfoPassword && c.userInfoPassword->end > c.userInfoPassword->begin)
        spans.append(*c.userInfoPassword);

    // Stream paths, counted from their end: a server whose own path ends in a kind name
    // ("http://host/live") must not shift the password onto the user name.
    const QList<Component> &s = c.segments;
    const qsizetype n = s.size();
    const auto nonEmpty = [&](qsizetype i) { return s[i].end > s[i].begin; };
    if (n >= 5 && isStreamKind(textOf(address, s[n - 4])) && nonEmpty(n - 3) && nonEmpty(n - 2) &&
        nonEmpty(n - 1)) {
        // <kind>/<user>/<password>/<file>
        spans.append(s[n - 2]);
    } else if (n == 4 && textOf(address, s[0]).isEmpty() && nonEmpty(1) && nonEmpty(2) &&
               !isStreamKind(textOf(address, s[1])) && isStreamId(textOf(address, s[3]))) {
        // /<user>/<password>/<id>: Xtream lists write live channels without a kind.
        spans.append(s[2]);
    }

    for (const QList<Component> *named : {&c.pathParameters, &c.queryValues}) {
        for (const Component &v : *named) {
            if (v.end > v.begin && isPasswordName(v.name))
                spans.append(v);
        }
    }
    return spans;
}

// Every component that holds the known password, decoded.
QList<Component> knownSpans(const Uri &address, const Components &c, QStringView password)
{
    QList<Component> spans;
    if (password.isEmpty() || password == maskText())
        return spans;
    const auto check = [&](const Component &component) {
        if (component.end > component.begin && decoded(address, component) == password)
            spans.append(component);
    };
    if (c.userInfoPassword)
        check(*c.userInfoPassword);
    for (const Component &segment : c.segments)
        check(segment);
    for (const Component &parameter : c.pathParameters)
        check(parameter);
    for (const Component &value : c.queryValues)
        check(value);
    return spans;
}

QList<Component> maskedSpans(const Uri &address, const Components &c)
{
    QList<Component> spans;
    const auto check = [&](const Component &component) {
        if (textOf(address, component) == maskText())
            spans.append(component);
    };
    if (c.userInfoPassword)
        check(*c.userInfoPassword);
    for (const Component &segment : c.segments)
        check(segment);
    for (const Component &parameter : c.pathParameters)
        check(parameter);
    for (const Component &value : c.queryValues)
        check(value);
    return spans;
}

Uri replaced(const Uri &address, QList<Component> spans,
             const std::function<QString(const Component &)> &with)
{
    if (spans.isEmpty())
        return address;
    std::sort(spans.begin(), spans.end(),
              [](const Component &a, const Component &b) { return a.begin < b.begin; });
    const QString &text = address.toString();
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const Component &s : spans) {
        if (s.begin < at)
            continue; // the same component found by two rules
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
    const Components c = componentsOf(address);
    QList<Component> spans = passwordSpans(address, c);
    std::sort(spans.begin(), spans.end(),
              [](const Component &a, const Component &b) { return a.begin < b.begin; });
    for (const Component &s : spans) {
        const QString password = decoded(address, s);
        if (!password.isEmpty() && password != maskText())
            return password;
    }
    return std::nullopt;
}

Uri mask(const Uri &address, QStringView knownPassword)
{
    const Components c = componentsOf(address);
    QList<Component> spans = passwordSpans(address, c);
    spans += knownSpans(address, c, knownPassword);
    return replaced(address, std::move(spans), [](const Component &) { return maskText(); });
}

Uri maskKnown(const Uri &address, QStringView knownPassword)
{
    const Components c = componentsOf(address);
    return replaced(address, knownSpans(address, c, knownPassword),
                    [](const Component &) { return maskText(); });
}

bool isMasked(const Uri &address)
{
    return !maskedSpans(address, componentsOf(address)).isEmpty();
}

Uri complete(const Uri &address, const QString &password)
{
    return replaced(address, maskedSpans(address, componentsOf(address)),
                    [&](const Component &s) { return encoded(password, s.place); });
}

bool mayHold(QStringView addressText, QStringView password)
{
    if (password.isEmpty())
        return false;
    const bool plain = std::all_of(password.begin(), password.end(), [](QChar ch) {
        return isAsciiAlnum(ch) || ch == u'-' || ch == u'.' || ch == u'_' || ch == u'~';
    });
    // Other characters have more than one way of being written: only the full look can tell.
    return !plain || addressText.contains(password);
}

} // namespace address_credentials
