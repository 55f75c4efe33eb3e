/*
 * Turns decoded JSON values of any kind into typed results leniently: numbers read from text, text
 * from numbers, and unusable input yields none instead of an error. parseIntegerText and
 * parseRealText are the base that looseInt and looseDouble use for string values, after trimming
 * and turning commas into points. looseNonEmpty wraps looseString and feeds looseUri,
 * looseFirstWebUri and looseIsoDate. Every reader accepts a null pointer for an absent value and
 * keeps no state between calls.
 */
#include "core/util/json_helpers.h"

#include "core/util/iso_date.h"
#include "core/util/number_format.h"
#include "core/util/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace json_helpers {

namespace {

// Truncates toward zero; none when not finite or not representable as a 64-bit integer.
std::optional<qint64> truncateToInteger(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    // Truncating before the range check makes 2^63 - 0.5 pass as 2^63 - 1, while exactly 2^63
    // fails and -2^63 passes.
    const double t = std::trunc(d);
    // 2^63 is exactly representable; the valid range is [-2^63, 2^63).
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(t);
}

inline bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The returned view points into `storage`, so the caller must keep that string alive as long as it
// uses the view.
QStringView jsonStringView(const json::String &s, QString &storage)
{
    storage = json::toQString(std::string_view(s.data(), s.size()));
    return storage;
}

} // namespace

std::optional<qint64> parseIntegerText(QStringView s, bool allowHex)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i >= s.size())
        return std::nullopt;
    // Accumulate the magnitude as unsigned so that -2^63 reads and nothing overflows.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 magnitude = 0;
    // At least one digit must follow "0x", so a bare "0x" takes the decimal path and fails at 'x'.
    // Only a lowercase 'x' counts, and a sign may precede it: "-0x10" gives -16.
    if (allowHex && s.size() - i > 2 && s[i] == u'0' && s[i + 1] == u'x') {
        for (i += 2; i < s.size(); ++i) {
            const int h = text::hexDigitValue(s[i].unicode());
            // magnitude * 16 + h stays within limit exactly when magnitude <= (limit - h) / 16 in
            // integer division, so the check never computes the overflowing product.
            if (h < 0 || magnitude > (limit - quint64(h)) / 16)
                return std::nullopt;
            magnitude = magnitude * 16 + quint64(h);
        }
    } else {
        for (; i < s.size(); ++i) {
            if (!isAsciiDigit(s[i].unicode()))
                return std::nullopt;
            const quint64 digit = s[i].unicode() - u'0';
            // For a positive value, the last step of "9223372036854775807" has magnitude
            // 922337203685477580 and (limit - 7) / 10 equals that, so it passes. A final digit 8
            // gives 922337203685477579, so it fails.
            if (magnitude > (limit - digit) / 10)
                return std::nullopt;
            magnitude = magnitude * 10 + digit;
        }
    }
    if (negative)
        return magnitude == (quint64(1) << 63) ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

std::optional<double> parseRealText(QStringView s)
{
    // Check the grammar by hand: std::from_chars would also take "inf", "nan" and hex forms.
    std::string ascii;
    ascii.reserve(size_t(s.size()));
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    qsizetype intDigits = 0, fracDigits = 0;
    // Counted over the integer and fraction digits together; it stays -1 when every digit is zero.
    qsizetype firstSignificant = -1; // decimal exponent bookkeeping for out-of-range values
    qsizetype pointPosition = -1;
    for (; i < s.size() && isAsciiDigit(s[i].unicode()); ++i, ++intDigits) {
        ascii.push_back(char(s[i].unicode()));
        if (firstSignificant < 0 && s[i] != u'0')
            firstSignificant = intDigits;
    }
    pointPosition = intDigits;
    if (i < s.size() && s[i] == u'.') {
        ascii.push_back('.');
        for (++i; i < s.size() && isAsciiDigit(s[i].unicode()); ++i, ++fracDigits) {
            ascii.push_back(char(s[i].unicode()));
            if (firstSignificant < 0 && s[i] != u'0')
                firstSignificant = intDigits + fracDigits;
        }
    }
    // Either side of the point may be empty, as in ".5" or "5.", but not both.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    qint64 exponent = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
            expNegative = s[i] == u'-';
            ascii.push_back(char(s[i].unicode()));
            ++i;
        }
        qsizetype expDigits = 0;
        for (; i < s.size() && isAsciiDigit(s[i].unicode()); ++i, ++expDigits) {
            ascii.push_back(char(s[i].unicode()));
            // Accumulation stops once the exponent reaches a million, so a long exponent cannot
            // overflow. All its digits still go to from_chars, and this capped value only decides
            // overflow versus underflow.
            if (exponent < 1000000)
                exponent = exponent * 10 + (s[i].unicode() - u'0');
        }
        if (expDigits == 0)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != s.size())
        return std::nullopt;

    double value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The exponent of the first significant digit decides the result. "1e400" gives 400 + (1 - 0)
    // = 401, so infinity. "0.0001e-400" has its first significant digit at index 4 and gives -400
    // + (1 - 4) = -403, so zero.
    if (res.ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the decimal exponent of the first
        // significant digit.
        const qint64 magnitude = exponent + (pointPosition - firstSignificant);
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    // The sign is applied last, so "-1e400" reads as negative infinity and "-0" as negative zero.
    return negative ? -value : value;
}

std::optional<QString> looseString(const json::Value *v)
{
    if (!v)
        return std::nullopt;
    switch (v->kind()) {
    case boost::json::kind::string: {
        const auto &s = v->get_string();
        return json::toQString(std::string_view(s.data(), s.size()));
    }
    case boost::json::kind::int64:
        return QString::number(v->get_int64());
    case boost::json::kind::uint64:
        return QString::number(v->get_uint64());
    case boost::json::kind::double_:
        return number_format::shortest(v->get_double());
    case boost::json::kind::bool_:
        return v->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

std::optional<QString> looseNonEmpty(const json::Value *v)
{
    auto s = looseString(v);
    if (!s)
        return std::nullopt;
    const QStringView t = text::trimmedView(*s);
    if (t.isEmpty())
        return std::nullopt;
    // When trimming removed nothing, the existing string is returned without a copy.
    if (t.size() == s->size())
        return s;
    return t.toString();
}

std::optional<qint64> looseInt(const json::Value *v)
{
    if (!v)
        return std::nullopt;
    switch (v->kind()) {
    case boost::json::kind::int64:
        return v->get_int64();
    case boost::json::kind::uint64: {
        const auto u = v->get_uint64();
        // Values above the qint64 maximum give none rather than wrapping to a negative number.
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case boost::json::kind::double_:
        return truncateToInteger(v->get_double());
    case boost::json::kind::string: {
        QString storage;
        const QStringView t = text::trimmedView(jsonStringView(v->get_string(), storage));
        // The integer reading is tried first so that long integers stay exact instead of passing
        // through a double. Otherwise "3,7" becomes "3.7" and truncates to 3, and "1e3" gives
        // 1000.
        if (auto i = parseIntegerText(t))
            return i;
        QString withPoints = t.toString();
        withPoints.replace(u',', u'.');
        if (auto d = parseRealText(withPoints))
            return truncateToInteger(*d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> looseDouble(const json::Value *v)
{
    if (!v)
        return std::nullopt;
    switch (v->kind()) {
    case boost::json::kind::int64:
        return double(v->get_int64());
    case boost::json::kind::uint64:
        return double(v->get_uint64());
    case boost::json::kind::double_:
        return v->get_double();
    case boost::json::kind::string: {
        QString storage;
        // Every comma becomes a point, so "2,5" reads as 2.5 and "1,000" as 1.0.
        QString t = text::trimmed(jsonStringView(v->get_string(), storage));
        t.replace(u',', u'.');
        return parseRealText(t);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> looseFiniteDouble(const json::Value *v)
{
    const std::optional<double> d = looseDouble(v);
    // This filters the infinity that parseRealText gives for text such as "1e400".
    return d && std::isfinite(*d) ? d : std::nullopt;
}

std::optional<bool> looseBool(const json::Value *v)
{
    if (!v)
        return std::nullopt;
    switch (v->kind()) {
    case boost::json::kind::bool_:
        return v->get_bool();
    case boost::json::kind::int64:
        return v->get_int64() != 0;
    case boost::json::kind::uint64:
        return v->get_uint64() != 0;
    case boost::json::kind::double_:
        return v->get_double() != 0.0;
    case boost::json::kind::string: {
        QString storage;
        // The text is matched after trimming and lowercasing, so " YES " reads as true. Anything
        // not listed gives none.
        const QString t = text::toLower(text::trimmedView(jsonStringView(v->get_string(), storage)));
        if (t == u"1" || t == u"true" || t == u"yes" || t == u"si" || t == u"s\u00ed")
            return true;
        if (t == u"0" || t == u"false" || t == u"no")
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<Uri> looseUri(const json::Value *v)
{
    const auto s = looseNonEmpty(v);
    if (!s)
        return std::nullopt;
    return Uri::parse(*s);
}

std::optional<Uri> looseFirstWebUri(const json::Value *v)
{
    if (!v)
        return std::nullopt;
    // For a list, the first element whose text starts with "http" in any case and that parses as a
    // Uri wins. Any other element is skipped, not treated as a failure.
    if (v->is_array()) {
        for (const auto &e : v->get_array()) {
            const auto s = looseNonEmpty(&e);
            if (!s || !s->startsWith(u"http", Qt::CaseInsensitive))
                continue;
            if (auto uri = Uri::parse(*s))
                return uri;
        }
        return std::nullopt;
    }
    auto uri = looseUri(v);
    // For a single value, the parsed scheme is matched case-sensitively against "http", which also
    // admits "https".
    if (uri && uri->scheme().startsWith(u"http"))
        return uri;
    return std::nullopt;
}

std::optional<Instant> looseIsoDate(const json::Value *v)
{
    const auto s = looseNonEmpty(v);
    if (!s)
        return std::nullopt;
    return iso_date::parse(*s);
}

QList<QString> readTexts(const json::Value *v)
{
    QList<QString> out;
    if (!v || !v->is_array())
        return out;
    const auto &array = v->get_array();
    out.reserve(qsizetype(array.size()));
    for (const auto &e : array) {
        // Unlike looseString, numbers and booleans in the list are dropped rather than turned into
        // text.
        if (e.is_string())
            out.append(json::toQString(std::string_view(e.get_string().data(), e.get_string().size())));
    }
    return out;
}

std::optional<json::Object> jsonDecodeObject(QByteArrayView bytes)
{
    auto value = json::parse(bytes);
    if (!value || !value->is_object())
        return std::nullopt;
    // Moving the object out avoids copying the parsed tree.
    return std::move(value->get_object());
}

} // namespace json_helpers
