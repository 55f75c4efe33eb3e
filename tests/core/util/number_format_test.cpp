/*
 * Tests the number_format helpers. shortest writes a double the way ECMAScript's number-to-string
 * does. fixed rounds the exact binary value to a given number of decimals, with an optional
 * separator. grouped puts a separator between thousands of an integer. The cases pin the switch
 * points between plain and exponent forms, tie rounding, and the sign of values that round to
 * zero.
 */
#include "core/util/number_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using number_format::fixed;
using number_format::grouped;
using number_format::shortest;

namespace {

// Non-finite inputs are shared by the shortest and fixed cases.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(NumberFormatTest, ShortestWritesEcmaScriptNumbers)
{
    struct Case
    {
        double value;
        QString expected;
    };
    // -0.0 prints as "0", and NaN and the infinities print as words. 0.1 + 0.2 shows all the
    // digits needed to tell that double from 0.3.
    const std::vector<Case> cases = {
        {0.0, QStringLiteral("0")},
        {-0.0, QStringLiteral("0")},
        {1.0, QStringLiteral("1")},
        {-1.5, QStringLiteral("-1.5")},
        {100.0, QStringLiteral("100")},
        {123.456, QStringLiteral("123.456")},
        {0.1, QStringLiteral("0.1")},
        {0.1 + 0.2, QStringLiteral("0.30000000000000004")},
        {9007199254740992.0, QStringLiteral("9007199254740992")},
        // Integers up to 21 digits are written in full, then the exponent form takes over.
        {1e20, QStringLiteral("100000000000000000000")},
        {123456789012345680000.0, QStringLiteral("123456789012345680000")},
        {1e21, QStringLiteral("1e+21")},
        {1.5e21, QStringLiteral("1.5e+21")},
        {-2.5e300, QStringLiteral("-2.5e+300")},
        {1.7976931348623157e308, QStringLiteral("1.7976931348623157e+308")},
        // Down to six zeros after the point, then the exponent form.
        {0.000001, QStringLiteral("0.000001")},
        {0.000001234, QStringLiteral("0.000001234")},
        {1e-7, QStringLiteral("1e-7")},
        {1.2345e-7, QStringLiteral("1.2345e-7")},
        {123e-20, QStringLiteral("1.23e-18")},
        {5e-324, QStringLiteral("5e-324")},
        {kNaN, QStringLiteral("NaN")},
        {kInf, QStringLiteral("Infinity")},
        {-kInf, QStringLiteral("-Infinity")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(shortest(c.value), c.expected);
    }
}

TEST(NumberFormatTest, ShortestReadsBack)
{
    const std::vector<double> values = {
        0.1, 2.0 / 3.0, 1e-300, 4.35, 1234567.0000001, 5e-324, 1.7976931348623157e308, -98765.4321e-12};
    for (double v : values) {
        const QString text = shortest(v);
        SCOPED_TRACE(text.toStdString());
        bool ok = false;
        EXPECT_EQ(text.toDouble(&ok), v);
        EXPECT_TRUE(ok);
    }
}

TEST(NumberFormatTest, FixedRoundsTheExactBinaryValue)
{
    struct Case
    {
        double value;
        int digits;
        QString expected;
    };
    // Rounding looks at the double's exact binary expansion. 0.125 is exact, so it is a true tie
    // and goes away from zero to 0.13. 2.675 is stored slightly below 2.675, so it becomes 2.67.
    // At 1e21 and beyond, fixed switches to the exponent form whatever digit count is asked for.
    const std::vector<Case> cases = {
        // Exact ties go to the larger magnitude.
        {0.125, 2, QStringLiteral("0.13")},
        {2.5, 0, QStringLiteral("3")},
        {-2.5, 0, QStringLiteral("-3")},
        {0.5, 0, QStringLiteral("1")},
        {-0.5, 0, QStringLiteral("-1")},
        {1.5, 0, QStringLiteral("2")},
        {1.25, 1, QStringLiteral("1.3")},
        {-1.25, 1, QStringLiteral("-1.3")},
        {123456789.125, 2, QStringLiteral("123456789.13")},
        // Decimal-looking ties are not ties in binary.
        {1.005, 2, QStringLiteral("1.00")},
        {1.45, 1, QStringLiteral("1.4")},
        {1.55, 1, QStringLiteral("1.6")},
        {2.675, 2, QStringLiteral("2.67")},
        {8.345, 2, QStringLiteral("8.35")},
        {0.035, 2, QStringLiteral("0.04")},
        {0.045, 2, QStringLiteral("0.04")},
        // Carries through every digit.
        {9.9999, 2, QStringLiteral("10.00")},
        {99.5, 0, QStringLiteral("100")},
        {0.000001, 7, QStringLiteral("0.0000010")},
        {123.456, 0, QStringLiteral("123")},
        {123.456, 5, QStringLiteral("123.45600")},
        {0.1, 20, QStringLiteral("0.10000000000000000555")},
        {1e20, 2, QStringLiteral("100000000000000000000.00")},
        // A negative that rounds to zero keeps its sign, negative zero does not.
        {-0.001, 2, QStringLiteral("-0.00")},
        {-1e-10, 5, QStringLiteral("-0.00000")},
        {-0.0, 2, QStringLiteral("0.00")},
        {0.0, 0, QStringLiteral("0")},
        {5e-324, 3, QStringLiteral("0.000")},
        {1e21, 2, QStringLiteral("1e+21")},
        {-1.5e22, 2, QStringLiteral("-1.5e+22")},
        {kInf, 2, QStringLiteral("Infinity")},
        {-kInf, 2, QStringLiteral("-Infinity")},
        {kNaN, 2, QStringLiteral("NaN")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(fixed(c.value, c.digits), c.expected);
    }
}

TEST(NumberFormatTest, FixedUsesTheSeparator)
{
    // The separator replaces the decimal point. With zero digits no separator appears at all, so
    // 7.0 gives "7".
    EXPECT_EQ(fixed(1.23, 1, u','), QStringLiteral("1,2"));
    EXPECT_EQ(fixed(-1234.5, 2, u','), QStringLiteral("-1234,50"));
    EXPECT_EQ(fixed(7.0, 0, u','), QStringLiteral("7"));
}

TEST(NumberFormatTest, FixedWritesAHundredDigits)
{
    // The exact expansion of 0.1 has 55 decimals; the rest are zeros.
    const QString text = fixed(0.1, 100);
    // With 100 decimals, the text is "0." plus 100 digits, 102 units in all. The exact expansion
    // fills 55 decimals, so zeros start at index 2 + 55 = 57 and run 45 units.
    EXPECT_EQ(text.size(), 102);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("0.1000000000000000055511151231257827021181583404541015625000")));
    EXPECT_EQ(text.mid(57), QString(45, u'0'));
}

TEST(NumberFormatTest, GroupedPutsTheSeparatorBetweenThousands)
{
    struct Case
    {
        qint64 value;
        int minimumGroupingDigits;
        const char *expected;
    };
    // minimumGroupingDigits sets the fewest digits that turn on grouping. With 2, 1000 and 9999
    // stay ungrouped while 10000 becomes "10,000". The qint64 minimum has a magnitude above
    // qint64's maximum, so negating it as a qint64 would not work.
    const Case cases[] = {
        {0, 1, "0"},
        {999, 1, "999"},
        {1000, 1, "1,000"},
        {200000, 1, "200,000"},
        {1234567, 1, "1,234,567"},
        {-1234567, 1, "-1,234,567"},
        {1000, 2, "1000"},
        {9999, 2, "9999"},
        {10000, 2, "10,000"},
        {std::numeric_limits<qint64>::min(), 1, "-9,223,372,036,854,775,808"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(grouped(c.value, u',', c.minimumGroupingDigits), QString::fromLatin1(c.expected));
    }
    // With the argument omitted, a four-digit-or-larger value is grouped under the default, here
    // with '.' as the separator.
    EXPECT_EQ(grouped(200000, u'.'), QStringLiteral("200.000"));
}
