#pragma once

// Scanning helpers shared by the playlist readers. The readers go through 100k-line texts, so
// these work on views of the one decoded text and allocate nothing.

#include "core/util/text.h"

#include <QStringView>

#include <bit>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text_scan {

// The index of the first CR or LF at or after `from`; `n` when there is none.
inline qsizetype findLineBreak(const char16_t *s, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(x, lf), _mm_cmpeq_epi16(x, cr));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == u'\n' || s[i] == u'\r')
            return i;
    }
    return n;
}

// The lines of a text split at runs of CR and LF, each trimmed, empty ones skipped.
class Lines
{
public:
    explicit Lines(QStringView text)
        : m_s(text.utf16())
        , m_n(text.size())
    {}

    bool next(QStringView &line)
    {
        while (m_pos < m_n) {
            const qsizetype end = findLineBreak(m_s, m_pos, m_n);
            const QStringView raw(m_s + m_pos, end - m_pos);
            m_pos = end + 1;
            line = text::trimmedView(raw);
            if (!line.isEmpty())
                return true;
        }
        return false;
    }

private:
    const char16_t *m_s;
    qsizetype m_n;
    qsizetype m_pos = 0;
};

// True when the upper-cased form of `line` starts with `marker` (upper-case ASCII). Non-ASCII
// letters can upper-case to ASCII ones (U+0131 to "I", U+017F to "S"), so those lines take the
// full mapping.
bool upperStartsWith(QStringView line, QStringView marker);

// Folds a code unit for comparison with a lower-case needle of ASCII letters, digits,
// punctuation and "í": the only code units whose full lower-casing yields one of those are
// A-Z, U+212A (Kelvin sign, to "k") and U+00CD ("Í"). U+0130 lower-cases to "i" and a combining
// dot, which no needle contains, so it stays as it is and matches nothing.
constexpr char16_t foldForMatch(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if (c == 0x212A)
        return u'k';
    if (c == 0x00CD)
        return 0x00ED;
    return c;
}

// Whether the lower-cased text contains the needle (see foldForMatch for the needles allowed).
bool containsFolded(QStringView haystack, QStringView needle);
bool equalsFolded(QStringView text, QStringView needle);

// Blanks as trimming sees them, with the common printable ASCII decided inline.
inline bool isBlank(char16_t c)
{
    if (c > 0x20 && c < 0x80)
        return false;
    return text::isWhiteSpace(c);
}

// ECMAScript's ASCII \b in the lower-cased text, before s[i] and after s[i - 1] (at `end`): the
// Kelvin sign lower-cases to "k", a word character; U+0130 lower-cases to "i" and a combining dot,
// so it begins with a word character and ends with another.
inline bool isAsciiWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
inline bool isWordBoundaryBefore(const char16_t *s, qsizetype i)
{
    return i == 0 || !(isAsciiWordChar(s[i - 1]) || s[i - 1] == 0x212A);
}
inline bool isWordBoundaryAfter(const char16_t *s, qsizetype end, qsizetype n)
{
    return end >= n || !(isAsciiWordChar(s[end]) || s[end] == 0x212A || s[end] == 0x0130);
}

// A decimal integer with an optional sign and blanks around it; none when it does not fit 64 bits.
std::optional<qint64> readInteger(QStringView s);

} // namespace text_scan
