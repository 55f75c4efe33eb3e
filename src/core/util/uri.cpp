/*
 * Parses an address in one pass into offsets over a single kept string, and builds the parts, a
 * percent-encoded form and a QUrl from those offsets. parseText refuses control characters, checks
 * the scheme, authority and port, and records where each part begins. It copies the text only when
 * the scheme or host holds upper-case ASCII letters, which it then lowers; otherwise a QString
 * passed in is shared. The accessors slice m_text by the recorded offsets, a negative query or
 * fragment start meaning that part is absent.
 */
#include "core/util/uri.h"

#include "core/util/text.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QUrl>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Bits of one table entry; a character may carry several, and each test asks for any of the bits
// it is given.
enum CharClass : std::uint8_t {
    SchemeChar = 1, // ALPHA / DIGIT / "+" / "-" / "."
    HexDigit = 2,
    Unreserved = 4,    // ALPHA / DIGIT / "-" / "." / "_" / "~"
    SubDelim = 8,      // "!" / "$" / "&" / "'" / "(" / ")" / "*" / "+" / "," / ";" / "="
    GenDelim = 16,     // ":" / "/" / "?" / "#" / "[" / "]" / "@"
    HostForbidden = 32 // space and the characters no host name may hold
};

constexpr std::array<std::uint8_t, 128> makeClasses()
{
    std::array<std::uint8_t, 128> t{};
    for (char16_t c = 'a'; c <= 'z'; ++c) {
        t[c] |= SchemeChar | Unreserved;
        t[c - 'a' + 'A'] |= SchemeChar | Unreserved;
    }
    for (char16_t c = '0'; c <= '9'; ++c)
        t[c] |= SchemeChar | Unreserved | HexDigit;
    for (char16_t c = 'a'; c <= 'f'; ++c) {
        t[c] |= HexDigit;
        t[c - 'a' + 'A'] |= HexDigit;
    }
    for (char16_t c : std::u16string_view(u"+-."))
        t[c] |= SchemeChar;
    for (char16_t c : std::u16string_view(u"-._~"))
        t[c] |= Unreserved;
    for (char16_t c : std::u16string_view(u"!$&'()*+,;="))
        t[c] |= SubDelim;
    for (char16_t c : std::u16string_view(u":/?#[]@"))
        t[c] |= GenDelim;
    // "[" and "]" are also GenDelim: in a host a bracket is only allowed around an IP literal,
    // which the parser handles before it checks this class.
    for (char16_t c : std::u16string_view(u" <>\"{}|\\^`[]"))
        t[c] |= HostForbidden;
    return t;
}

constexpr std::array<std::uint8_t, 128> kClasses = makeClasses();

// Code units from 128 up fall outside the table and belong to no class.
inline bool is(char16_t c, std::uint8_t cls)
{
    return c < 128 && (kClasses[c] & cls);
}

inline bool isUpperAscii(char16_t c)
{
    return c >= 'A' && c <= 'Z';
}

// Both hex digits must lie before n: "%4" at the end, or "%G1", is not an escape.
inline bool isPercentEscape(const char16_t *s, qsizetype i, qsizetype n)
{
    return i + 2 < n && is(s[i + 1], HexDigit) && is(s[i + 2], HexDigit);
}

// The searches over the long parts of an address (host, path) take eight code units at a time.
bool hasControl(const char16_t *s, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i lastControl = _mm_set1_epi16(0x1f);
    const __m128i del = _mm_set1_epi16(0x7f);
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        // Unsigned x <= 0x1f exactly when the saturating difference is zero.
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(x, lastControl), _mm_setzero_si128());
        // A hit in any lane makes the byte mask nonzero; the loop below checks the remaining fewer
        // than eight units one by one.
        if (_mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi16(x, del))))
            return true;
    }
#endif
    for (; i < n; ++i) {
        if (s[i] < 0x20 || s[i] == 0x7f)
            return true;
    }
    return false;
}

// The index of the first of a, b or c in [from, n); n when there is none.
qsizetype findAny(const char16_t *s, qsizetype from, qsizetype n, char16_t a, char16_t b, char16_t c)
{
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i vc = _mm_set1_epi16(short(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb)),
                                         _mm_cmpeq_epi16(x, vc));
        // Each lane gives two mask bits, so the lowest set bit halved is the lane index: a hit in
        // lane 3 sets bits 6 and 7, and 6 / 2 = 3.
        if (const int mask = _mm_movemask_epi8(hit))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    // The tail past the last full group of eight, or every unit when SSE2 is not available.
    for (; i < n; ++i) {
        if (s[i] == a || s[i] == b || s[i] == c)
            return i;
    }
    return n;
}

// IPv6 address or "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" ). The IPv6 form is only
// checked for its alphabet: the exact grouping is left to whoever connects.
bool isIpLiteral(const char16_t *p, qsizetype len)
{
    if (len == 0)
        return false;
    if (p[0] == 'v' || p[0] == 'V') {
        qsizetype k = 1;
        while (k < len && is(p[k], HexDigit))
            ++k;
        // At least one hex digit, then a "." with at least one character after it: "v1.x" passes,
        // while "v.x" and "v1." fail.
        if (k == 1 || k + 1 >= len || p[k] != '.')
            return false;
        for (++k; k < len; ++k) {
            if (!is(p[k], Unreserved | SubDelim) && p[k] != ':')
                return false;
        }
        return true;
    }
    bool colon = false;
    for (qsizetype k = 0; k < len; ++k) {
        if (p[k] == ':')
            colon = true;
        else if (!is(p[k], HexDigit) && p[k] != '.')
            return false;
    }
    // Only hex digits, ":" and "." are allowed, and at least one ":" is required, so a bare IPv4
    // address or a name in brackets is refused.
    return colon;
}

// Lower-cases ASCII letters outside "%XX" escapes, whose hex digits keep their case.
void lowerAscii(QChar *d, qsizetype begin, qsizetype end)
{
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = d[i].unicode();
        // i + 2 < end keeps both digits of the escape inside the range being lowered.
        if (c == '%' && i + 2 < end && is(d[i + 1].unicode(), HexDigit) && is(d[i + 2].unicode(), HexDigit))
            i += 2;
        else if (isUpperAscii(c))
            d[i] = QChar(char16_t(c + ('a' - 'A')));
    }
}

} // namespace

std::optional<Uri> Uri::parse(QStringView text)
{
    // A view has no QString to share, so the result always holds a copy.
    return parseText(text, nullptr);
}

std::optional<Uri> Uri::parse(const QString &text)
{
    // The result may share this string when nothing in it needs lowering.
    return parseText(text, &text);
}

std::optional<Uri> Uri::parseText(QStringView text, const QString *shared)
{
    const qsizetype n = text.size();
    // The offsets are kept as qint32, so longer text is refused rather than truncated.
    if (n == 0 || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    const char16_t *s = text.utf16();

    // Addresses end up in request lines and headers.
    if (hasControl(s, n))
        return std::nullopt;

    Uri u;
    bool schemeNeedsLower = false;
    bool hostNeedsLower = false;
    qsizetype pos = 0;

    qsizetype i = 0;
    // The run of scheme characters from the start; it becomes a scheme only when a ":" ends it.
    while (i < n && is(s[i], SchemeChar)) {
        schemeNeedsLower |= isUpperAscii(s[i]);
        ++i;
    }
    // A ":" before the first "/", "?" or "#" ends a scheme; a relative path may not hold one there.
    qsizetype delim = i;
    while (delim < n && s[delim] != ':' && s[delim] != '/' && s[delim] != '?' && s[delim] != '#')
        ++delim;
    if (delim < n && s[delim] == ':') {
        // s[0] | 0x20 folds ASCII upper case onto lower case, so this tests for a letter. "1http:"
        // and "ht tp:" are refused, while "a/b:c" meets "/" first and is a relative path.
        const bool alphaFirst = (s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z';
        if (delim != i || !alphaFirst)
            return std::nullopt;
        u.m_schemeEnd = qint32(i);
        pos = i + 1;
    } else {
        // With no scheme, the lowering flag gathered over the first segment of a relative path is
        // dropped.
        schemeNeedsLower = false;
    }

    // An authority exists only when "//" follows the scheme, or starts a text that has none.
    if (pos + 1 < n && s[pos] == '/' && s[pos + 1] == '/') {
        const qsizetype authorityStart = pos + 2;
        const qsizetype authorityEnd = findAny(s, authorityStart, n, '/', '?', '#');

        // The user information may itself hold "@" (unencoded passwords), so the last one counts.
        qsizetype hostStart = authorityStart;
        // Example: in "//u:p@ss@host" the host starts after the second "@".
        for (qsizetype at = findAny(s, authorityStart, authorityEnd, '@', '@', '@'); at < authorityEnd;
             at = findAny(s, at + 1, authorityEnd, '@', '@', '@'))
            hostStart = at + 1;

        qsizetype hostEnd;
        qsizetype portStart = -1;
        if (hostStart < authorityEnd && s[hostStart] == '[') {
            const qsizetype close = findAny(s, hostStart + 1, authorityEnd, ']', ']', ']');
            // The brackets are not part of the host; after "]" only a ":" and a port may follow
            // inside the authority.
            if (close == authorityEnd || !isIpLiteral(s + hostStart + 1, close - hostStart - 1))
                return std::nullopt;
            ++hostStart;
            hostEnd = close;
            for (qsizetype k = hostStart; k < hostEnd; ++k)
                hostNeedsLower |= isUpperAscii(s[k]);
            const qsizetype after = close + 1;
            if (after < authorityEnd) {
                if (s[after] != ':')
                    return std::nullopt;
                portStart = after + 1;
            }
        } else {
            hostEnd = hostStart;
            // A host name stops at the first ":", which starts the port; units from 128 up pass
            // unless they are Unicode white space.
            for (; hostEnd < authorityEnd && s[hostEnd] != ':'; ++hostEnd) {
                const char16_t c = s[hostEnd];
                if (c < 128) {
                    if (kClasses[c] & HostForbidden)
                        return std::nullopt;
                    hostNeedsLower |= isUpperAscii(c);
                } else if (text::isWhiteSpace(c)) {
                    return std::nullopt;
                }
            }
            if (hostEnd < authorityEnd)
                portStart = hostEnd + 1;
        }

        // An empty port, as in "host:", passes with a separator and no digits, which port() later
        // reports as none.
        if (portStart >= 0) {
            int value = 0;
            for (qsizetype k = portStart; k < authorityEnd; ++k) {
                if (s[k] < '0' || s[k] > '9')
                    return std::nullopt;
                value = value * 10 + (s[k] - '0');
                // Checked after each digit, so the value is refused as soon as it passes 65535;
                // leading zeros are allowed, and "0080" is 80.
                if (value > 65535)
                    return std::nullopt;
            }
        }

        // The start of the authority and the port separator follow from the scheme and the host.
        Q_ASSERT(authorityStart == u.authorityStart());
        u.m_hostStart = qint32(hostStart);
        u.m_hostEnd = qint32(hostEnd);
        pos = authorityEnd;
    }

    u.m_pathStart = qint32(pos);
    // The path runs to the first "?" or "#"; the repeated "#" only fills the third search
    // character.
    pos = findAny(s, pos, n, '?', '#', '#');
    if (pos < n && s[pos] == '?') {
        u.m_queryStart = qint32(pos + 1);
        pos = findAny(s, pos + 1, n, '#', '#', '#');
    }
    // A "#" inside the query is found by the second search, so "?a#b" gives query "a" and fragment
    // "b".
    if (pos < n)
        u.m_fragmentStart = qint32(pos + 1);

    // Lowering changes the text, so a shared string is taken only when it already needs no
    // lowering.
    if (shared && !schemeNeedsLower && !hostNeedsLower) {
        u.m_text = *shared;
    } else {
        u.m_text = text.toString();
        if (schemeNeedsLower || hostNeedsLower) {
            QChar *d = u.m_text.data();
            if (schemeNeedsLower)
                lowerAscii(d, 0, u.m_schemeEnd);
            if (hostNeedsLower)
                lowerAscii(d, u.m_hostStart, u.m_hostEnd);
        }
    }
    return u;
}

QStringView Uri::scheme() const
{
    return QStringView(m_text).first(m_schemeEnd);
}

qsizetype Uri::portSeparator() const
{
    if (!hasAuthority())
        return -1;
    // A host name ends at the separator or at the end of the authority; an IP literal at its "]",
    // which the separator follows if there is one.
    qsizetype at = m_hostEnd;
    // For an IP literal m_hostEnd is the "]"; stepping over it lets both forms share the test
    // below. For "//[::1]:80/" the ":" after "]" is returned, and for "//[::1]/" the step reaches
    // m_pathStart and gives -1.
    if (at < m_pathStart && m_text.at(at) == u']')
        ++at;
    return at < m_pathStart ? at : -1;
}

QStringView Uri::authority() const
{
    if (!hasAuthority())
        return {};
    const qsizetype start = authorityStart();
    return QStringView(m_text).sliced(start, m_pathStart - start);
}

QStringView Uri::userInfo() const
{
    if (!hasAuthority())
        return {};
    // A host begins right after "//" or "@"; an IP literal one further, after "[".
    const qsizetype start = authorityStart();
    qsizetype hostMark = m_hostStart;
    // m_hostStart follows the "[" of an IP literal, so stepping back puts hostMark just after the
    // "@" or "//" in both forms.
    if (hostMark > 0 && m_text.at(hostMark - 1) == u'[')
        --hostMark;
    if (hostMark == start)
        return {};
    // hostMark - 1 drops the "@": "//u@h" gives "u", while "//h" returned an empty view above.
    return QStringView(m_text).sliced(start, hostMark - 1 - start);
}

QStringView Uri::host() const
{
    if (!hasAuthority())
        return {};
    return QStringView(m_text).sliced(m_hostStart, m_hostEnd - m_hostStart);
}

std::optional<int> Uri::port() const
{
    const qsizetype separator = portSeparator();
    if (separator < 0 || separator + 1 == m_pathStart)
        return std::nullopt;
    int value = 0;
    // parseText accepted only digits here, at most 65535, so they are summed again without checks.
    for (qsizetype k = separator + 1; k < m_pathStart; ++k)
        value = value * 10 + (m_text.at(k).unicode() - '0');
    return value;
}

QStringView Uri::path() const
{
    qsizetype end = m_text.size();
    // The "?" or "#" sits one before its part's start offset and ends the path.
    if (m_queryStart >= 0)
        end = m_queryStart - 1;
    else if (m_fragmentStart >= 0)
        end = m_fragmentStart - 1;
    return QStringView(m_text).sliced(m_pathStart, end - m_pathStart);
}

QStringView Uri::query() const
{
    if (m_queryStart < 0)
        return {};
    // The query ends at the "#", one before the fragment's start.
    const qsizetype end = m_fragmentStart >= 0 ? m_fragmentStart - 1 : m_text.size();
    return QStringView(m_text).sliced(m_queryStart, end - m_queryStart);
}

QStringView Uri::fragment() const
{
    if (m_fragmentStart < 0)
        return {};
    return QStringView(m_text).sliced(m_fragmentStart);
}

QByteArray Uri::toEncoded() const
{
    const char16_t *s = QStringView(m_text).utf16();
    const qsizetype n = m_text.size();

    // An "@" inside the user information is escaped: readers such as QUrl split at the first one.
    const QStringView info = userInfo();
    // With no user information the range is empty, so every "@" in the address stays as it is.
    const qsizetype infoStart = info.isEmpty() ? 0 : authorityStart();
    const qsizetype infoEnd = infoStart + info.size();
    const auto kept = [&](qsizetype i) {
        const char16_t c = s[i];
        // A "%" stays only when it starts a valid escape; otherwise it is written as "%25".
        if (c == '%')
            return isPercentEscape(s, i, n);
        // ASCII outside the URI alphabet becomes %XX: a space is written as "%20".
        return is(c, Unreserved | SubDelim | GenDelim) && (c != '@' || i < infoStart || i >= infoEnd);
    };

    // Sized exactly first, so that the common all-ASCII address costs one plain conversion.
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // Every non-ASCII unit is escaped byte by byte at 3 characters per UTF-8 byte: two bytes
        // count 6, three count 9, and a surrogate pair's four count 12.
        if (c < 0x80)
            length += kept(i) ? 1 : 3;
        else if (c < 0x800)
            length += 6;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            length += 12, ++i;
        else
            length += 9; // a lone surrogate goes out as U+FFFD
    }
    // An equal length means nothing needed escaping and every unit is ASCII, so the Latin-1
    // conversion gives exactly these bytes.
    if (length == n)
        return m_text.toLatin1();

    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out(length, Qt::Uninitialized);
    char *o = out.data();
    const auto put = [&o](std::uint8_t byte) {
        *o++ = '%';
        *o++ = kHex[byte >> 4];
        *o++ = kHex[byte & 0xf];
    };
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            if (kept(i))
                *o++ = char(c);
            else
                put(std::uint8_t(c));
            continue;
        }
        if (c < 0x800) {
            put(std::uint8_t(0xc0 | (c >> 6)));
            put(std::uint8_t(0x80 | (c & 0x3f)));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            // A pair joins into one code point from U+10000 up, written as four bytes whose last
            // two are shared with the three-byte case below; U+1F600 gives %F0%9F%98%80.
            c = QChar::surrogateToUcs4(char16_t(c), s[++i]);
            put(std::uint8_t(0xf0 | (c >> 18)));
            put(std::uint8_t(0x80 | ((c >> 12) & 0x3f)));
        } else {
            // A lone surrogate has no UTF-8 form, so U+FFFD is written as %EF%BF%BD instead, the 9
            // characters counted above.
            if (QChar::isSurrogate(c))
                c = 0xfffd;
            put(std::uint8_t(0xe0 | (c >> 12)));
        }
        put(std::uint8_t(0x80 | ((c >> 6) & 0x3f)));
        put(std::uint8_t(0x80 | (c & 0x3f)));
    }
    Q_ASSERT(o == out.data() + out.size());
    return out;
}

QUrl Uri::toQUrl() const
{
    const QByteArray encoded = toEncoded();
    // Tolerant mode is only a second try for encoded text that strict mode rejects; its result is
    // returned either way.
    QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid())
        url = QUrl::fromEncoded(encoded, QUrl::TolerantMode);
    return url;
}

size_t qHash(const Uri &u, size_t seed) noexcept
{
    return qHash(u.toString(), seed);
}
