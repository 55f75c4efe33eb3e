#include "core/util/ecma_regex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case
{
    QString pattern;
    QString subject;
    bool matches;
    bool caseInsensitive = false;
};

void check(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE("/" + c.pattern.toStdString() + "/ on \"" + c.subject.toStdString() + "\" as " +
                     ecma_regex::translate(c.pattern).toStdString());
        const QRegularExpression re = ecma_regex::compile(c.pattern, c.caseInsensitive);
        ASSERT_TRUE(re.isValid()) << re.errorString().toStdString();
        EXPECT_EQ(re.match(c.subject).hasMatch(), c.matches);
    }
}

QString unit(char16_t c)
{
    return QString(QChar(c));
}

} // namespace

TEST(EcmaRegexTest, WhiteSpaceIsEcmaScripts)
{
    const QString space = QStringLiteral("^\\s$");
    const QString nonSpace = QStringLiteral("^\\S$");
    std::vector<Case> cases;
    for (char16_t c : {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', u'\u00A0', u'\u1680', u'\u2000', u'\u200A',
                       u'\u2028', u'\u2029', u'\u202F', u'\u205F', u'\u3000', u'\uFEFF'}) {
        cases.push_back({space, unit(c), true});
        cases.push_back({nonSpace, unit(c), false});
    }
    // Next line, the Mongolian vowel separator (no longer a space) and the zero width space are
    // not white space in ECMAScript, whatever PCRE2 thinks of the first two.
    for (char16_t c : {u'a', u'\u0085', u'\u180E', u'\u200B', u'\u0000'}) {
        cases.push_back({space, unit(c), false});
        cases.push_back({nonSpace, unit(c), true});
    }
    check(cases);
}

TEST(EcmaRegexTest, WhiteSpaceInsideClasses)
{
    check({
        {QStringLiteral("^[\\s]$"), QStringLiteral("\u3000"), true},
        {QStringLiteral("^[\\s]$"), QStringLiteral("\uFEFF"), true},
        {QStringLiteral("^[\\s]$"), QStringLiteral("\u0085"), false},
        {QStringLiteral("^[a\\s]+$"), QStringLiteral("a a\u00A0"), true},
        {QStringLiteral("^[a\\s]$"), QStringLiteral("b"), false},
        {QStringLiteral("^[^\\s]$"), QStringLiteral("a"), true},
        {QStringLiteral("^[^\\s]$"), QStringLiteral("\uFEFF"), false},
        {QStringLiteral("^[\\S]$"), QStringLiteral("a"), true},
        {QStringLiteral("^[\\S]$"), QStringLiteral("\uFEFF"), false},
        {QStringLiteral("^[\\S]$"), QStringLiteral("\u0085"), true},
        {QStringLiteral("^[ \\S]+$"), QStringLiteral("a b"), true},
        {QStringLiteral("^[ \\S]$"), QStringLiteral("\t"), false},
        {QStringLiteral("^[ \\S]$"), QStringLiteral("\uFEFF"), false},
        {QStringLiteral("^[^\\S]$"), QStringLiteral("\uFEFF"), true},
        {QStringLiteral("^[^\\S]$"), QStringLiteral("a"), false},
        {QStringLiteral("^[^ \\S]$"), QStringLiteral("\t"), true},
        {QStringLiteral("^[^ \\S]$"), QStringLiteral(" "), false},
        {QStringLiteral("^[^ \\S]$"), QStringLiteral("a"), false},
        {QStringLiteral("^[\\S\\s]{3}$"), QStringLiteral("a\n\uFEFF"), true},
        {QStringLiteral("^[^\\S\\s]$"), QStringLiteral("a"), false},
        // A hyphen next to a class escape is a hyphen.
        {QStringLiteral("^[\\s-z]+$"), QStringLiteral("- z"), true},
        {QStringLiteral("^[\\s-z]$"), QStringLiteral("m"), false},
        {QStringLiteral("^[a-\\S]$"), QStringLiteral("-"), true},
        {QStringLiteral("^[\\d-z]$"), QStringLiteral("-"), true},
        {QStringLiteral("^[\\d-z]$"), QStringLiteral("m"), false},
        // "^" not in first place is a plain character, also when the class is rewritten.
        {QStringLiteral("^[\\S^]$"), QStringLiteral("^"), true},
        {QStringLiteral("^[^^\\S]$"), QStringLiteral("^"), false},
        {QStringLiteral("^[^^\\S]$"), QStringLiteral(" "), true},
        // Quantifiers and case folding apply to a rewritten class as a whole.
        {QStringLiteral("^[x\\S]{2}$"), QStringLiteral("ab"), true},
        {QStringLiteral("^[^x\\S]{2}$"), QStringLiteral("\t "), true},
    });
}

TEST(EcmaRegexTest, DigitsWordsAndBoundariesAreAscii)
{
    check({
        {QStringLiteral("^\\d$"), QStringLiteral("7"), true},
        {QStringLiteral("^\\d$"), QStringLiteral("\u0661"), false},
        {QStringLiteral("^\\D$"), QStringLiteral("\u0661"), true},
        {QStringLiteral("^\\w$"), QStringLiteral("_"), true},
        {QStringLiteral("^\\w$"), QStringLiteral("\u00E9"), false},
        {QStringLiteral("^[\\w]$"), QStringLiteral("\u00E9"), false},
        // "é" is no word character, so a boundary lies between "f" and "é" and none between "é"
        // and "x".
        {QStringLiteral("caf\\b"), QStringLiteral("caf\u00E9"), true},
        {QStringLiteral("\u00E9\\B"), QStringLiteral("\u00E9 "), true},
        {QStringLiteral("\u00E9\\b"), QStringLiteral("\u00E9x"), true},
        {QStringLiteral("\u00E9\\b"), QStringLiteral("\u00E9 "), false},
        {QStringLiteral("\\bfoo\\b"), QStringLiteral("a foo b"), true},
        {QStringLiteral("\\bfoo\\b"), QStringLiteral("afoob"), false},
    });
}

TEST(EcmaRegexTest, DollarIsTheEndOfTheInput)
{
    check({
        {QStringLiteral("abc$"), QStringLiteral("abc"), true},
        {QStringLiteral("abc$"), QStringLiteral("abc\n"), false},
        {QStringLiteral("^abc$"), QStringLiteral("abc\nabc"), false},
        {QStringLiteral("a(?=$)"), QStringLiteral("a\n"), false},
        {QStringLiteral("a\\$"), QStringLiteral("a$"), true},
        {QStringLiteral("a\\$"), QStringLiteral("a"), false},
        {QStringLiteral("^[$]$"), QStringLiteral("$"), true},
        {QStringLiteral("x\\\\$"), QStringLiteral("x\\"), true},
        {QStringLiteral("x\\\\$"), QStringLiteral("x\\\n"), false},
    });
}

TEST(EcmaRegexTest, EscapesKeepTheirEcmaScriptMeaning)
{
    check({
        // An escaped backslash is followed by plain characters.
        {QStringLiteral("^\\\\s$"), QStringLiteral("\\s"), true},
        {QStringLiteral("^\\\\s$"), QStringLiteral(" "), false},
        {QStringLiteral("^\\\\S$"), QStringLiteral("\\S"), true},
        {QStringLiteral("^[\\\\s]+$"), QStringLiteral("s\\s"), true},
        {QStringLiteral("^[\\\\s]$"), QStringLiteral(" "), false},
        {QStringLiteral("^\\u00e9\\u00C9$"), QStringLiteral("\u00E9\u00C9"), true},
        {QStringLiteral("^[\\u0041-\\u005A]+$"), QStringLiteral("QT"), true},
        {QStringLiteral("^\\u00g$"), QStringLiteral("u00g"), true},
        {QStringLiteral("^\\x41$"), QStringLiteral("A"), true},
        {QStringLiteral("^\\xZ$"), QStringLiteral("xZ"), true},
        {QStringLiteral("^\\v$"), QStringLiteral("\v"), true},
        {QStringLiteral("^\\v$"), QStringLiteral("\n"), false},
        {QStringLiteral("^[\\v]$"), QStringLiteral("\n"), false},
        {QStringLiteral("^\\cJ$"), QStringLiteral("\n"), true},
        {QStringLiteral("^\\t\\n\\r\\f$"), QStringLiteral("\t\n\r\f"), true},
        // Letters without a meaning stand for themselves.
        {QStringLiteral("^\\e\\h\\Q$"), QStringLiteral("ehQ"), true},
        {QStringLiteral("^\\h$"), QStringLiteral(" "), false},
        {QStringLiteral("^\\R$"), QStringLiteral("\n"), false},
        {QStringLiteral("^[\\B]$"), QStringLiteral("B"), true},
        {QStringLiteral("^\\.\\*\\/\\[\\]$"), QStringLiteral(".*/[]"), true},
        {QStringLiteral("^(a)\\1$"), QStringLiteral("aa"), true},
        {QStringLiteral("^(?<y>\\d{2})-\\k<y>$"), QStringLiteral("24-24"), true},
        {QStringLiteral("^(?<y>\\d{2})-\\k<y>$"), QStringLiteral("24-25"), false},
    });
}

TEST(EcmaRegexTest, ClassesAndDotFollowEcmaScript)
{
    check({
        // "[" inside a class is a character, never a POSIX class.
        {QStringLiteral("^[[:alpha:]]$"), QStringLiteral("a]"), true},
        {QStringLiteral("^[[:alpha:]]$"), QStringLiteral("b"), false},
        {QStringLiteral("^[\\]]$"), QStringLiteral("]"), true},
        {QStringLiteral("a[]b"), QStringLiteral("ab"), false},
        {QStringLiteral("a[]b"), QStringLiteral("a]b"), false},
        {QStringLiteral("^a[^]b$"), QStringLiteral("a\nb"), true},
        {QStringLiteral("^a[^]b$"), QStringLiteral("ab"), false},
        {QStringLiteral("^a.b$"), QStringLiteral("axb"), true},
        {QStringLiteral("^a.b$"), QStringLiteral("a\nb"), false},
        {QStringLiteral("^a.b$"), QStringLiteral("a\rb"), false},
        {QStringLiteral("^a.b$"), QStringLiteral("a\u2028b"), false},
        {QStringLiteral("^a[.]b$"), QStringLiteral("axb"), false},
    });
}

TEST(EcmaRegexTest, CaseInsensitiveOnRequest)
{
    check({
        {QStringLiteral("^abc$"), QStringLiteral("ABC"), false},
        {QStringLiteral("^abc$"), QStringLiteral("ABC"), true, true},
        {QStringLiteral("^\u00C9cole$"), QStringLiteral("\u00E9COLE"), true, true},
        {QStringLiteral("^[a-c]+\\s\\d$"), QStringLiteral("CAB\u00A02"), true, true},
    });
}

TEST(EcmaRegexTest, InvalidPatternsStayInvalid)
{
    for (const QString &pattern : {QStringLiteral("[abc"), QStringLiteral("[\\S"), QStringLiteral("(a"),
                                   QStringLiteral("a\\"), QStringLiteral("*a")}) {
        SCOPED_TRACE(pattern.toStdString());
        EXPECT_FALSE(ecma_regex::compile(pattern).isValid());
    }
}
