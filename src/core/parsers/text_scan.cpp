/*
 * Case-folded matching against lower-case needles, an upper-case prefix test for reader markers,
 * and integer reading, all over views. containsFolded and equalsFolded share matchesAt, which
 * folds only the haystack through foldForMatch, so needles must already be lower case.
 */
#include "core/parsers/text_scan.h"

#include "core/util/json_helpers.h"

#include <algorithm>
#include <limits>

namespace text_scan {

namespace {

// Reads needle.size() units from h with no bounds check. Callers make sure that many units exist.
inline bool matchesAt(const char16_t *h, QStringView needle)
{
    for (qsizetype k = 0; k < needle.size(); ++k) {
        if (foldForMatch(h[k]) != needle[k].unicode())
            return false;
    }
    return true;
}

} // namespace

bool upperStartsWith(QStringView line, QStringView marker)
{
    const qsizetype m = marker.size();
    if (line.size() < m)
        return false;
    for (qsizetype k = 0; k < m; ++k) {
        char16_t c = line[k].unicode();
        // A non-ASCII unit inside the marker's span can upper-case to ASCII, so the start of the
        // line, one unit longer than the marker, goes through the full mapping instead.
        if (c >= 0x80) {
            const QString upper = text::toUpper(line.first(std::min(line.size(), m + 1)));
            return QStringView(upper).startsWith(marker);
        }
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (c != marker[k].unicode())
            return false;
    }
    return true;
}

bool containsFolded(QStringView haystack, QStringView needle)
{
    const qsizetype n = haystack.size();
    const qsizetype m = needle.size();
    if (m == 0)
        return true;
    const char16_t *h = haystack.utf16();
    const char16_t first = needle[0].unicode();
    // Tests the first unit before calling matchesAt, so most positions cost a single compare.
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (foldForMatch(h[i]) == first && matchesAt(h + i, needle))
            return true;
    }
    return false;
}

bool equalsFolded(QStringView text, QStringView needle)
{
    return text.size() == needle.size() && matchesAt(text.utf16(), needle);
}

std::optional<qint64> readInteger(QStringView s)
{
    return json_helpers::parseIntegerText(text::trimmedView(s), false);
}

} // namespace text_scan
