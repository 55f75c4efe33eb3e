/*
 * Tests natural_sort's foldText and naturalCompare. Folding lower-cases the text and maps a fixed
 * set of accented Latin letters to their base letter. Comparing treats ASCII digit runs as numbers
 * of any length, with leading zeros ignored. Besides hand-picked cases, a reference built in this
 * file from the same definition is run against the real comparator on a mixed input list and on
 * every UTF-16 code unit. A final check shows the order is a strict weak order that std::sort can
 * use.
 */
#include "core/util/natural_sort.h"

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>
#include <vector>

using natural_sort::foldText;
using natural_sort::naturalCompare;

namespace {

// Reduces any comparator result to -1, 0 or 1, because the tests compare only signs, not
// magnitudes.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Written from the definition, independently of the implementation: fold with QString::toLower
// and a replace per accented letter, cut both texts into tokens (one non-digit code unit, or a
// whole digit run) and compare the token lists.
QString referenceFold(QStringView s)
{
    // Lower-casing can change the length: U+0130 becomes "i" plus a combining dot, and a
    // supplementary capital becomes another surrogate pair.
    QString folded = s.toString().toLower();
    // The accented and base strings are parallel, each 26 units long, so the letter at index k
    // folds to base[k]. The table runs after lower-casing, so only lower-case forms need entries,
    // and upper-case accented letters still fold.
    const QString accented =
        QStringLiteral("\u00E1\u00E0\u00E4\u00E2\u00E3\u00E5\u00E9\u00E8\u00EB\u00EA\u00ED\u00EC\u00EF\u00EE"
                       "\u00F3\u00F2\u00F6\u00F4\u00F5\u00FA\u00F9\u00FC\u00FB\u00F1\u00E7\u00FF");
    const QString base = QStringLiteral("aaaaaaeeeeiiiiooooouuuuncy");
    // The loop walks single code units, so surrogate halves never match the table and
    // supplementary letters keep their lower case.
    for (QChar &c : folded) {
        if (const qsizetype k = accented.indexOf(c); k >= 0)
            c = base[k];
    }
    return folded;
}

// Cuts the text into tokens, each a maximal run of '0' to '9' or else exactly one code unit. For
// example, "file007b" gives f, i, l, e, 007, b. Digits from other scripts count as single units.
QStringList tokens(const QString &s)
{
    QStringList out;
    qsizetype k = 0;
    while (k < s.size()) {
        qsizetype end = k;
        while (end < s.size() && s[end] >= u'0' && s[end] <= u'9')
            ++end;
        // A non-digit leaves end where it started, so a single-unit token is taken instead of an
        // empty one.
        if (end == k)
            end = k + 1;
        out.append(s.mid(k, end - k));
        k = end;
    }
    return out;
}

// tokens never yields an empty token, and a token is either all digits or one unit, so its first
// unit decides.
bool isDigitRun(const QString &token)
{
    return token.front() >= u'0' && token.front() <= u'9';
}

// The loop stops one unit short, so an all-zero run keeps one zero: "000" gives "0" and "007"
// gives "7".
QString withoutLeadingZeros(const QString &run)
{
    qsizetype k = 0;
    while (k + 1 < run.size() && run[k] == u'0')
        ++k;
    return run.mid(k);
}

// Walks both token lists in step and returns at the first difference. If every shared token ties,
// the shorter list comes first.
int referenceCompare(QStringView a, QStringView b)
{
    const QStringList ta = tokens(referenceFold(a));
    const QStringList tb = tokens(referenceFold(b));
    for (qsizetype k = 0; k < std::min(ta.size(), tb.size()); ++k) {
        if (isDigitRun(ta[k]) && isDigitRun(tb[k])) {
            const QString x = withoutLeadingZeros(ta[k]);
            const QString y = withoutLeadingZeros(tb[k]);
            // Runs are compared as numbers without conversion. A shorter run after stripping zeros
            // is smaller, so 99 < 100, and runs longer than any integer type still order
            // correctly.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            // With equal lengths, comparing the digit strings gives the numeric order. Equal runs
            // such as "007" and "7" fall through as a tie.
            if (const int c = x.compare(y); c != 0)
                return sign(c);
        } else if (ta[k].front() != tb[k].front()) {
            return ta[k].front() < tb[k].front() ? -1 : 1;
        }
    }
    // A full tie falls back on token counts. "abc" versus "abcd" gives -1, while "file007" and
    // "file7" both have 5 tokens and give 0.
    return sign(int(ta.size() - tb.size()));
}

// Accents, capitals, leading zeros, long runs, the one BMP letter whose lower case is two units
// (U+0130), surrogate pairs (Deseret capitals lower-case to other pairs) and lone surrogates.
const std::vector<QString> kMixedInputs = {
    QString(),
    QStringLiteral("a"),
    QStringLiteral("A"),
    QStringLiteral("abc"),
    QStringLiteral("abcd"),
    QStringLiteral("Canal 2"),
    QStringLiteral("canal 10"),
    QStringLiteral("CANAL 010"),
    QStringLiteral("Canal2"),
    QStringLiteral("\u00D1and\u00FA"),
    QStringLiteral("nandu"),
    QStringLiteral("\u00C9cole 7"),
    QStringLiteral("ecole 007"),
    QStringLiteral("file007"),
    QStringLiteral("file7"),
    QStringLiteral("file7b"),
    QStringLiteral("file0"),
    QStringLiteral("file000"),
    QStringLiteral("9a"),
    QStringLiteral("10"),
    QStringLiteral("1abc"),
    QStringLiteral("123456789012345678901234567890"),
    QStringLiteral("123456789012345678901234567891"),
    QStringLiteral("0099999999999999999999999999999"),
    QStringLiteral("\u0130"),
    QStringLiteral("i"),
    QStringLiteral("i\u0307"),
    QStringLiteral("\u0130stanbul 2"),
    QStringLiteral("istanbul 10"),
    QStringLiteral("\U00010400"),
    QStringLiteral("\U00010428"),
    QStringLiteral("x\U00010401 5"),
    QStringLiteral("x\U00010429 05"),
    QString(QChar(char16_t(0xD800))),
    QStringLiteral("Stra\u00DFe"),
    QStringLiteral("strasse"),
    QStringLiteral("a b"),
    QStringLiteral("a1"),
    QStringLiteral("a-1"),
};

} // namespace

TEST(NaturalSortTest, FoldsCaseAndAccents)
{
    struct Case
    {
        QString input;
        QString expected;
    };
    // Upper-case accented letters fold like lower-case ones, since lower-casing comes first. The
    // last two cases pin the full-length lower-casing that the reference also assumes.
    const std::vector<Case> cases = {
        {QString(), QString()},
        {QStringLiteral("ABC xyz 123"), QStringLiteral("abc xyz 123")},
        {QStringLiteral("\u00C1\u00C0\u00C4\u00C2\u00C3\u00C5\u00E1"), QStringLiteral("aaaaaaa")},
        {QStringLiteral("\u00C9\u00E8\u00CB\u00EA \u00CD\u00EC\u00CF\u00EE"), QStringLiteral("eeee iiii")},
        {QStringLiteral("\u00D3\u00F2\u00D6\u00F4\u00D5 \u00DA\u00F9\u00DC\u00FB"),
         QStringLiteral("ooooo uuuu")},
        {QStringLiteral("\u00D1and\u00FA \u00C7a \u0178 \u00FF"), QStringLiteral("nandu ca y y")},
        // Letters outside the table keep their lower case.
        {QStringLiteral("Stra\u00DFe \u00D8 \u00C6 \u0152"),
         QStringLiteral("stra\u00DFe \u00F8 \u00E6 \u0153")},
        // Full lower-casing: U+0130 becomes "i" and a combining dot, a supplementary capital its own
        // lower case.
        {QStringLiteral("\u0130"), QStringLiteral("i\u0307")},
        {QStringLiteral("\U00010400x"), QStringLiteral("\U00010428x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(foldText(c.input), c.expected);
    }
}

TEST(NaturalSortTest, OrdersNames)
{
    struct Case
    {
        QString a;
        QString b;
        int expected;
    };
    // As a worked case, "Canal 2" against "canal 10" folds the capital away, then compares run 2
    // with run 10 by length, giving -1. "file007b" against "file7a" ties on the runs and is
    // decided by b > a.
    const std::vector<Case> cases = {
        {QStringLiteral("Canal 2"), QStringLiteral("canal 10"), -1},
        {QStringLiteral("Canal 10"), QStringLiteral("Canal 9"), 1},
        {QStringLiteral("\u00D1and\u00FA"), QStringLiteral("nandu"), 0},
        {QStringLiteral("file007"), QStringLiteral("file7"), 0},
        {QStringLiteral("file000"), QStringLiteral("file0"), 0},
        {QStringLiteral("file007b"), QStringLiteral("file7a"), 1},
        {QStringLiteral("file7"), QStringLiteral("file07x"), -1},
        {QStringLiteral("abc"), QStringLiteral("abcd"), -1},
        {QString(), QStringLiteral("a"), -1},
        {QString(), QString(), 0},
        {QStringLiteral("9a"), QStringLiteral("10"), -1},
        {QStringLiteral("1abc"), QStringLiteral("abc"), -1},
        // Blank before digits before letters.
        {QStringLiteral("a 1"), QStringLiteral("a1"), -1},
        {QStringLiteral("a1"), QStringLiteral("aa"), -1},
        {QStringLiteral("a0"), QStringLiteral("a!"), 1},
        // Runs longer than any integer type.
        {QStringLiteral("n123456789012345678901234567890"), QStringLiteral("n123456789012345678901234567891"),
         -1},
        {QStringLiteral("n99999999999999999999999999999"), QStringLiteral("n100000000000000000000000000000"),
         -1},
        {QStringLiteral("n000123456789012345678901234567890"),
         QStringLiteral("n123456789012345678901234567890"), 0},
        {QStringLiteral("\u00C9COLE 2"), QStringLiteral("ecole 10"), -1},
        // U+0130 folds to two units, so "i" is a prefix of it.
        {QStringLiteral("\u0130"), QStringLiteral("i"), 1},
        {QStringLiteral("\u0130 2"), QStringLiteral("i\u0307 10"), -1},
        {QStringLiteral("\U00010400"), QStringLiteral("\U00010428"), 0},
        {QStringLiteral("a\U00010400"), QStringLiteral("a\U00010429"), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.a + QStringLiteral(" | ") + c.b).toStdString());
        EXPECT_EQ(sign(naturalCompare(c.a, c.b)), c.expected);
        // Each case is also checked reversed with the sign negated, so a comparator that is right
        // in only one direction fails.
        EXPECT_EQ(sign(naturalCompare(c.b, c.a)), -c.expected);
    }
}

TEST(NaturalSortTest, AgreesWithReferenceOnMixedInputs)
{
    // The full cross product runs, including each input against itself, which must give 0.
    for (const QString &a : kMixedInputs) {
        for (const QString &b : kMixedInputs) {
            SCOPED_TRACE((a + QStringLiteral(" | ") + b).toStdString());
            EXPECT_EQ(sign(naturalCompare(a, b)), referenceCompare(a, b));
        }
    }
}

TEST(NaturalSortTest, AgreesWithReferenceForEveryCodeUnit)
{
    // Each unit alone and in front of a digit run, against neighbours that meet it at the first
    // unit, so that a wrong entry in the folding table shows up as a wrong order.
    const std::vector<QString> probes = {QStringLiteral("m"), QStringLiteral("5"), QStringLiteral("\u00E9"),
                                         QStringLiteral("x10")};
    // A char32_t counter is used because a char16_t counter would wrap at 0xFFFF and never reach
    // the loop bound. The range includes lone surrogates.
    for (char32_t c = 0; c < 0x10000; ++c) {
        const QString alone{QChar(char16_t(c))};
        // The trailing '2' makes a digit run follow the unit, so its folding is also tested right
        // before a run.
        const QString withRun = alone + u'2';
        for (const QString &probe : probes) {
            if (sign(naturalCompare(alone, probe)) != referenceCompare(alone, probe) ||
                sign(naturalCompare(withRun, probe)) != referenceCompare(withRun, probe)) {
                ADD_FAILURE() << "code unit " << std::hex << unsigned(c) << " against "
                              << probe.toStdString();
            }
        }
        // Each unit must compare equal to its own folded form. This catches a unit that the
        // reference folds and naturalCompare does not.
        if (naturalCompare(alone, referenceFold(alone)) != 0)
            ADD_FAILURE() << "code unit " << std::hex << unsigned(c) << " differs from its folded form";
    }
}

TEST(NaturalSortTest, IsAStrictWeakOrder)
{
    // std::sort relies on it: antisymmetric, and transitive for both "before" and "equal".
    const auto &in = kMixedInputs;
    // Every ordered triple of inputs is tried. ASSERT stops at the first violation, so one bad
    // case does not flood the log.
    for (const QString &a : in) {
        for (const QString &b : in) {
            const int ab = sign(naturalCompare(a, b));
            ASSERT_EQ(ab, -sign(naturalCompare(b, a))) << a.toStdString() << " | " << b.toStdString();
            for (const QString &c : in) {
                const int bc = sign(naturalCompare(b, c));
                const int ac = sign(naturalCompare(a, c));
                // If a is not after b and b is not after c, then a must not be after c.
                if (ab <= 0 && bc <= 0) {
                    ASSERT_LE(ac, 0) << a.toStdString() << " | " << b.toStdString() << " | "
                                     << c.toStdString();
                }
                // Equality must be transitive too, or std::sort may misplace elements that tie.
                if (ab == 0 && bc == 0) {
                    ASSERT_EQ(ac, 0) << a.toStdString() << " | " << b.toStdString() << " | "
                                     << c.toStdString();
                }
            }
        }
    }
}

TEST(NaturalSortTest, SortsAList)
{
    // "Árbol" folds to "arbol" and sorts after "abeto" because b < r. "Canal 010b" ties with
    // "Canal 10" on the run and comes last for its extra token.
    QStringList names = {QStringLiteral("Canal 10"), QStringLiteral("canal 9"),
                         QStringLiteral("Canal 1"),  QStringLiteral("\u00C1rbol"),
                         QStringLiteral("abeto"),    QStringLiteral("Canal 010b")};
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return naturalCompare(a, b) < 0; });
    const QStringList expected = {QStringLiteral("abeto"),    QStringLiteral("\u00C1rbol"),
                                  QStringLiteral("Canal 1"),  QStringLiteral("canal 9"),
                                  QStringLiteral("Canal 10"), QStringLiteral("Canal 010b")};
    EXPECT_EQ(names, expected);
}
