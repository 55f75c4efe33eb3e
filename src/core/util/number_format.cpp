#include "core/util/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace number_format {

namespace {

// The decimal expansion of a double below 1e21 is exact with 1074 fractional digits (the smallest
// subnormal is 2^-1074); 21 integer digits, the point and some room make up the rest.
constexpr int kExactFractionDigits = 1074;
constexpr std::size_t kExactBufferSize = 1200;

void appendAscii(QString &out, std::string_view ascii)
{
    for (char c : ascii)
        out += QChar(char16_t(c));
}

QString shortestNonNegative(double value)
{
    // "d.ddde±x": the shortest digits that read back as `value`.
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view text(buf, std::size_t(result.ptr - buf));
    const std::size_t ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePos)) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    const std::string_view expText = text.substr(ePos + 1);
    std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0), expText.data() + expText.size(),
                    exponent);

    // ECMAScript's terms: the digits times 10^(n - k).
    const int k = int(digits.size());
    const int n = exponent + 1;
    QString out;
    if (k <= n && n <= 21) {
        appendAscii(out, digits);
        out += QString(n - k, u'0');
    } else if (0 < n && n <= 21) {
        appendAscii(out, std::string_view(digits).substr(0, std::size_t(n)));
        out += u'.';
        appendAscii(out, std::string_view(digits).substr(std::size_t(n)));
    } else if (-6 < n && n <= 0) {
        out += u"0.";
        out += QString(-n, u'0');
        appendAscii(out, digits);
    } else {
        out += QChar(char16_t(digits.front()));
        if (k > 1) {
            out += u'.';
            appendAscii(out, std::string_view(digits).substr(1));
        }
        out += u'e';
        out += n - 1 < 0 ? u'-' : u'+';
        char expBuf[8];
        const auto expEnd = std::to_chars(expBuf, expBuf + sizeof expBuf, std::abs(n - 1)).ptr;
        appendAscii(out, std::string_view(expBuf, std::size_t(expEnd - expBuf)));
    }
    return out;
}

} // namespace

QString shortest(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (value == 0)
        return QStringLiteral("0"); // -0 too
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (value < 0)
        return u'-' + shortestNonNegative(-value);
    return shortestNonNegative(value);
}

QString fixed(double value, int digits, QChar separator)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::abs(value) >= 1e21)
        return shortest(value);
    digits = std::clamp(digits, 0, 100); // where ECMAScript would throw
    // -0 is not below zero and loses its sign, a small negative that rounds to zero keeps it.
    const bool negative = value < 0;

    // Rounding must see the exact binary value: 1.005 is 1.00499999999999989..., so it gives
    // "1.00", and 0.125 is an exact tie that goes up. to_chars with a short precision would round
    // ties to even, hence the full expansion, cut by hand.
    char buf[kExactBufferSize];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::fixed, kExactFractionDigits);
    const std::string_view exact(buf, std::size_t(result.ptr - buf));
    const std::size_t point = exact.find('.');

    // The integer part and the kept decimals as one digit string, then half up on the first
    // dropped digit.
    std::string kept(exact.substr(0, point));
    kept += exact.substr(point + 1, std::size_t(digits));
    if (exact[point + 1 + std::size_t(digits)] >= '5') {
        std::size_t pos = kept.size();
        while (pos > 0 && kept[pos - 1] == '9')
            kept[--pos] = '0';
        if (pos == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[pos - 1];
    }

    QString out;
    if (negative)
        out += u'-';
    const std::size_t integerDigits = kept.size() - std::size_t(digits);
    appendAscii(out, std::string_view(kept).substr(0, integerDigits));
    if (digits > 0) {
        out += separator;
        appendAscii(out, std::string_view(kept).substr(integerDigits));
    }
    return out;
}

QString grouped(qint64 value, QChar separator, int minimumGroupingDigits)
{
    // The magnitude as unsigned, so the smallest qint64 has one too.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    QString out;
    if (value < 0)
        out += u'-';
    if (digits.size() < 3 + std::max(1, minimumGroupingDigits)) {
        out += digits;
        return out;
    }
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace number_format
