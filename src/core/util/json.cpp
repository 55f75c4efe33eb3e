/*
 * Moves JSON between raw bytes and Boost.JSON values. Parsing repairs malformed UTF-8 with
 * sanitizeUtf8, optionally trims both ends with trimUtf8, then parses under a depth limit. Only
 * when that parse fails is replaceLoneSurrogateEscapes run, and its mended copy is parsed once
 * more. isValidText runs the bare parser with a handler that keeps nothing. Encoding hands the
 * value to Writer.
 */
#include "core/util/json.h"

#include "core/util/json_writer.h"
#include "core/util/text.h"

#include <QByteArrayView>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>

namespace json {

namespace {

inline bool isContinuation(unsigned char c)
{
    // A continuation byte has the form 10xxxxxx: the mask keeps the top two bits, and 0x80 means
    // they are "10".
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed sequence at p, or 0 when it is malformed.
size_t validSequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    const size_t left = size_t(end - p);
    if (c < 0x80)
        return 1;
    // Lead bytes 0xC0 and 0xC1 could only spell code points below 0x80, which are overlong, so
    // two-byte sequences start at 0xC2; for example 0xC3 0xA9 gives length 2.
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
            return 0;
        // After 0xE0, a second byte below 0xA0 would encode a value under U+0800, which fits in
        // two bytes.
        if (c == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        // 0xED followed by 0xA0..0xBF would encode U+D800..U+DFFF.
        if (c == 0xED && p[1] > 0x9F)
            return 0; // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        // After 0xF0, a second byte below 0x90 would encode a value under U+10000.
        if (c == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        if (c == 0xF4 && p[1] > 0x8F)
            return 0; // past U+10FFFF
        return 4;
    }
    // A bare continuation byte (0x80..0xBF) and the bytes 0xF5..0xFF never start a sequence.
    return 0;
}

// Every code point that trimming removes lies in the Basic Multilingual Plane.
bool isTrimmedCodePoint(char32_t c)
{
    // The range check comes first, so the cast to char16_t never cuts off a higher code point.
    return c <= 0xFFFF && text::isWhiteSpace(char16_t(c));
}

// Decodes the (well-formed) sequence at p.
char32_t decodeAt(const unsigned char *p, size_t len)
{
    // len must come from validSequenceLength. For example, 0xE2 0x80 0xAF has len 3 and gives (0x2
    // << 12) | (0x00 << 6) | 0x2F = 0x202F.
    switch (len) {
    case 1:
        return p[0];
    case 2:
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3:
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
        return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
               (p[3] & 0x3F);
    }
}

} // namespace

std::string_view trimUtf8(std::string_view s)
{
    auto *begin = reinterpret_cast<const unsigned char *>(s.data());
    auto *end = begin + s.size();
    while (begin < end) {
        const size_t len = validSequenceLength(begin, end);
        // A malformed sequence stops the trimming instead of being skipped, so bad bytes at the
        // front stay in the result.
        if (len == 0 || !isTrimmedCodePoint(decodeAt(begin, len)))
            break;
        begin += len;
    }
    while (end > begin) {
        const unsigned char *start = end - 1;
        // Steps back over at most three continuation bytes to reach the candidate lead byte. The
        // bound end - start < 4 keeps the candidate within one four-byte sequence.
        while (start > begin && isContinuation(*start) && end - start < 4)
            --start;
        const size_t len = validSequenceLength(start, end);
        // The candidate counts only when its valid length reaches exactly to end. For example,
        // trailing "a " gives start = end - 1, len 1 and code point 0x20. A stray continuation
        // byte or a cut-off sequence fails this test and ends the trimming.
        if (len != size_t(end - start) || !isTrimmedCodePoint(decodeAt(start, len)))
            break;
        end = start;
    }
    // The result is a view into s and is valid only as long as s's buffer.
    return std::string_view(reinterpret_cast<const char *>(begin), size_t(end - begin));
}

std::string sanitizeUtf8(std::string_view bytes)
{
    if (text::isValidUtf8(bytes))
        return std::string(bytes);
    // QString::fromUtf8 replaces malformed sequences with U+FFFD, and toUtf8 writes them back as
    // UTF-8. This costs two conversions, so it runs only after the validity check fails.
    const QByteArray repaired = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toUtf8();
    return std::string(repaired.constData(), size_t(repaired.size()));
}

namespace {

// The code unit of the four hexadecimal digits at `at`, or -1.
int hexUnit(std::string_view s, size_t at)
{
    // Fewer than four characters are left.
    if (at + 4 > s.size())
        return -1;
    int unit = 0;
    for (size_t k = at; k < at + 4; ++k) {
        const char c = s[k];
        // Digits are read case-insensitively; for example, "D83D" gives 0xD83D.
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::optional<std::string> replaceLoneSurrogateEscapes(std::string_view text)
{
    std::optional<std::string> out;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            inString = !inString;
            continue;
        }
        if (!inString || c != '\\')
            continue;
        // A backslash as the last byte ends the scan, and the text is left to the parser.
        if (i + 1 >= text.size())
            break;
        if (text[i + 1] != 'u') {
            ++i; // the escaped character, a quote or a backslash among them
            continue;
        }
        const int unit = hexUnit(text, i + 2);
        if (unit < 0) {
            ++i; // not an escape the parser takes: left for it to refuse
            continue;
        }
        if (isHighSurrogate(unit) && i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
            isLowSurrogate(hexUnit(text, i + 8))) {
            i += 11; // a whole pair
            continue;
        }
        if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            if (!out)
                out.emplace(text);
            // The replacement has the same length as the escape, so positions in text remain
            // positions in out. The scan keeps reading text, not out.
            out->replace(i, 6, "\\ufffd");
        }
        i += 5;
    }
    return out;
}

namespace {

std::optional<Value> parseText(QByteArrayView bytes, int maxDepth, bool trim,
                               boost::json::storage_ptr storage)
{
    std::string_view text(bytes.data(), size_t(bytes.size()));
    std::string repaired;
    if (!text::isValidUtf8(text)) {
        repaired = sanitizeUtf8(text);
        // text now views repaired, so repaired must stay alive until parsing is done.
        text = repaired;
    }
    if (trim)
        text = trimUtf8(text);

    boost::json::parse_options options;
    options.max_depth = size_t(maxDepth);
    boost::system::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    Value result = boost::json::parse(text, ec, storage, options);
    if (ec) {
        // Looked for only once the parser refused the text, so valid texts pay nothing for it.
        const std::optional<std::string> mended = replaceLoneSurrogateEscapes(text);
        if (!mended)
            return std::nullopt;
        ec = {};
        // The first attempt's result is dropped, so the storage can be handed to the retry.
        result = boost::json::parse(*mended, ec, std::move(storage), options);
        if (ec)
            return std::nullopt;
    }
    return result;
}

// Takes every event of the parser and keeps nothing: the text is only checked.
struct CheckOnly
{
    // The largest size_t as each limit means the parser refuses no array, object, string or key
    // for its size.
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    using error_code = boost::system::error_code;
    using string_view = boost::json::string_view;

    // Every handler returns true, so only a syntax or depth error can stop the parse.
    bool on_document_begin(error_code &) { return true; }
    bool on_document_end(error_code &) { return true; }
    bool on_array_begin(error_code &) { return true; }
    bool on_array_end(std::size_t, error_code &) { return true; }
    bool on_object_begin(error_code &) { return true; }
    bool on_object_end(std::size_t, error_code &) { return true; }
    bool on_string_part(string_view, std::size_t, error_code &) { return true; }
    bool on_string(string_view, std::size_t, error_code &) { return true; }
    bool on_key_part(string_view, std::size_t, error_code &) { return true; }
    bool on_key(string_view, std::size_t, error_code &) { return true; }
    bool on_number_part(string_view, error_code &) { return true; }
    bool on_int64(std::int64_t, string_view, error_code &) { return true; }
    bool on_uint64(std::uint64_t, string_view, error_code &) { return true; }
    bool on_double(double, string_view, error_code &) { return true; }
    bool on_bool(bool, error_code &) { return true; }
    bool on_null(error_code &) { return true; }
    bool on_comment_part(string_view, error_code &) { return true; }
    bool on_comment(string_view, error_code &) { return true; }
};

} // namespace

bool isValidText(std::string_view text, int maxDepth)
{
    boost::json::parse_options options;
    options.max_depth = size_t(maxDepth);
    boost::json::basic_parser<CheckOnly> parser(options);
    boost::system::error_code ec;
    // more = false marks the buffer as the whole input. Requiring used == size refuses any text
    // left over after the one value.
    const size_t used = parser.write_some(false, text.data(), text.size(), ec);
    return !ec && used == text.size();
}

std::optional<Value> parse(QByteArrayView bytes, int maxDepth)
{
    // {} is the default storage_ptr.
    return parseText(bytes, maxDepth, true, {});
}

std::optional<Value> parse(QByteArrayView bytes, boost::json::storage_ptr storage, int maxDepth)
{
    return parseText(bytes, maxDepth, true, std::move(storage));
}

std::optional<Value> parseDocument(QByteArrayView bytes, int maxDepth)
{
    return parseText(bytes, maxDepth, false, {});
}

std::optional<Value> parseDocument(QByteArrayView bytes, boost::json::storage_ptr storage, int maxDepth)
{
    return parseText(bytes, maxDepth, false, std::move(storage));
}

void encodeTo(const Value &value, std::string &out)
{
    Writer(out).value(value);
}

QByteArray encode(const Value &value)
{
    std::string out;
    encodeTo(value, out);
    return QByteArray(out.data(), qsizetype(out.size()));
}

String toJsonString(QStringView s)
{
    // The UTF-16 text becomes UTF-8 first, because Boost.JSON strings hold UTF-8 bytes.
    const QByteArray utf8 = s.toUtf8();
    return String(std::string_view(utf8.constData(), size_t(utf8.size())));
}

} // namespace json
