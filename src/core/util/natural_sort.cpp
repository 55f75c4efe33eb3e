#include "core/util/natural_sort.h"

#include <array>
#include <memory>

namespace natural_sort {

namespace {

// Accented lower-case letters and their base letters, position by position. All of them lie in
// U+00E0..U+00FF, which keeps the lookup a 32-entry array.
constexpr char16_t kAccented[] = u"\u00E1\u00E0\u00E4\u00E2\u00E3\u00E5"
                                 u"\u00E9\u00E8\u00EB\u00EA"
                                 u"\u00ED\u00EC\u00EF\u00EE"
                                 u"\u00F3\u00F2\u00F6\u00F4\u00F5"
                                 u"\u00FA\u00F9\u00FC\u00FB"
                                 u"\u00F1\u00E7\u00FF";
constexpr char16_t kBase[] = u"aaaaaaeeeeiiiiooooouuuuncy";
static_assert(std::size(kAccented) == 27 && std::size(kBase) == 27); // 26 letters and the NUL

constexpr std::array<char16_t, 32> kLatin1Fold = [] {
    std::array<char16_t, 32> fold{};
    for (std::size_t k = 0; k < fold.size(); ++k)
        fold[k] = char16_t(0xE0 + k);
    for (std::size_t k = 0; k + 1 < std::size(kAccented); ++k)
        fold[kAccented[k] - 0xE0] = kBase[k];
    return fold;
}();

constexpr char16_t foldAccent(char16_t c)
{
    return c >= 0xE0 && c <= 0xFF ? kLatin1Fold[c - 0xE0] : c;
}

constexpr bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Marks a code unit whose full lower-casing is not one unit of its own (U+0130 becomes two units,
// surrogates combine with their neighbour). Surrogates never result from folding a single BMP
// unit, so the marker cannot collide with a real folded unit.
constexpr char16_t kNeedsFullFold = 0xD800;

constexpr bool needsFullFold(char16_t folded)
{
    return (folded & 0xF800) == 0xD800;
}

// The folded form of every code unit, built once from the same lower-casing foldText() uses, so
// that comparing through it gives exactly the result of comparing the folded texts.
const char16_t *foldTable()
{
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            const auto unit = char16_t(c);
            if (QChar::isSurrogate(unit)) {
                t[c] = kNeedsFullFold;
                continue;
            }
            const QString lower = QString(QChar(unit)).toLower();
            t[c] = lower.size() == 1 ? foldAccent(lower.front().unicode()) : kNeedsFullFold;
        }
        return t;
    }();
    return table.get();
}

constexpr int kRetry = 2; // outside the -1..1 results

// The comparison walk. With a fold table, units are folded on the fly and kRetry comes back as soon
// as a unit needs the full lower-casing; without one, the texts are already folded.
int compareFolded(QStringView a, QStringView b, const char16_t *fold)
{
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < na && j < nb) {
        char16_t ca = a[i].unicode();
        char16_t cb = b[j].unicode();
        if (fold) {
            ca = fold[ca];
            cb = fold[cb];
            if (needsFullFold(ca) || needsFullFold(cb))
                return kRetry;
        }
        if (!isDigit(ca) || !isDigit(cb)) {
            if (ca != cb)
                return ca < cb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        // Folding maps ASCII digits to themselves and nothing else to one, so the runs can be
        // scanned on the unfolded texts.
        qsizetype endA = i;
        while (endA < na && isDigit(a[endA].unicode()))
            ++endA;
        qsizetype endB = j;
        while (endB < nb && isDigit(b[endB].unicode()))
            ++endB;
        while (i + 1 < endA && a[i] == u'0')
            ++i;
        while (j + 1 < endB && b[j] == u'0')
            ++j;
        if (endA - i != endB - j)
            return endA - i < endB - j ? -1 : 1;
        for (; i < endA; ++i, ++j) {
            if (a[i] != b[j])
                return a[i].unicode() < b[j].unicode() ? -1 : 1;
        }
    }
    const qsizetype restA = na - i;
    const qsizetype restB = nb - j;
    return restA < restB ? -1 : restA > restB ? 1 : 0;
}

} // namespace

QString foldText(QStringView s)
{
    QString folded = s.toString().toLower();
    for (QChar &c : folded)
        c = QChar(foldAccent(c.unicode()));
    return folded;
}

int naturalCompare(QStringView a, QStringView b)
{
    // Sorting large lists calls this millions of times: fold through the table and fall back to
    // folding whole texts only for the rare units that change length when lower-cased.
    const int result = compareFolded(a, b, foldTable());
    if (result != kRetry)
        return result;
    return compareFolded(foldText(a), foldText(b), nullptr);
}

} // namespace natural_sort
