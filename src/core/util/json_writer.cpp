/*
 * Writes compact JSON text straight into a caller's std::string: the detail functions encode
 * strings (UTF-8 copied with escapes, UTF-16 converted to UTF-8), doubles and integers, and Writer
 * strings them together, placing the commas itself. All of Writer's methods share one flag,
 * m_needComma: writing a value or closing a container sets it, while opening a container or
 * writing a key clears it, so the first element, or a member's value after its colon, gets no
 * comma. Callers must pair each begin with its end and call key() before every member value;
 * nesting is not checked.
 */
#include "core/util/json_writer.h"

#include <boost/json/value.hpp>

#include <charconv>
#include <cmath>

namespace json {

namespace detail {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The escape for a byte that may not appear raw inside a JSON string, or nullptr.
inline void appendEscape(std::string &out, unsigned char c)
{
    switch (c) {
    case '"':
        out.append("\\\"");
        break;
    case '\\':
        out.append("\\\\");
        break;
    case '\n':
        out.append("\\n");
        break;
    case '\r':
        out.append("\\r");
        break;
    case '\t':
        out.append("\\t");
        break;
    case '\b':
        out.append("\\b");
        break;
    case '\f':
        out.append("\\f");
        break;
    default: {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(esc, 6);
    }
    }
}

inline bool needsEscape(unsigned char c)
{
    // Bytes from 0x80 up pass raw, so multi-byte UTF-8 sequences are copied unchanged.
    return c < 0x20 || c == '"' || c == '\\';
}

} // namespace

void appendUtf8String(std::string &out, std::string_view s)
{
    out.push_back('"');
    // Unescaped runs are appended in one call each, not byte by byte.
    size_t runStart = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!needsEscape(c))
            continue;
        out.append(s.data() + runStart, i - runStart);
        appendEscape(out, c);
        runStart = i + 1;
    }
    out.append(s.data() + runStart, s.size() - runStart);
    out.push_back('"');
}

void appendUtf16String(std::string &out, QStringView text)
{
    // Worst case three bytes per code unit, plus the quotes; escapes are rare enough to grow for.
    const size_t start = out.size();
    // Ten code units reserve 32 bytes: three per unit covers any BMP unit, and a surrogate pair
    // takes four bytes for its two units.
    out.resize(start + size_t(text.size()) * 3 + 2);
    char *p = out.data() + start;
    *p++ = '"';
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            if (needsEscape(static_cast<unsigned char>(c))) {
                // The escape may take up to six bytes, more than the three reserved for the unit,
                // so the buffer is cut to what has been written, the escape appended, then three
                // bytes reserved for each of the n - i - 1 units left plus the closing quote.
                const size_t used = size_t(p - out.data());
                out.resize(used);
                appendEscape(out, static_cast<unsigned char>(c));
                const size_t after = out.size();
                out.resize(after + size_t(n - i - 1) * 3 + 1);
                p = out.data() + after;
                continue;
            }
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            ++i;
            // Four bytes for two code units: still within the reserved three per unit.
            *p++ = char(0xF0 | (cp >> 18));
            *p++ = char(0x80 | ((cp >> 12) & 0x3F));
            *p++ = char(0x80 | ((cp >> 6) & 0x3F));
            *p++ = char(0x80 | (cp & 0x3F));
        } else {
            // A lone surrogate has no UTF-8 form: write the replacement character.
            const char32_t cp = (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
            *p++ = char(0xE0 | (cp >> 12));
            *p++ = char(0x80 | ((cp >> 6) & 0x3F));
            *p++ = char(0x80 | (cp & 0x3F));
        }
    }
    *p++ = '"';
    // Drops the unused part of the reserve.
    out.resize(size_t(p - out.data()));
}

void appendDouble(std::string &out, double d)
{
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    char buf[32];
    // With no format given, to_chars writes the shortest text that reads back as d.
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    // 3.0 comes out as "3" and gets ".0", while "1e+20" and "0.5" already read as reals.
    const std::string_view text(buf, size_t(res.ptr - buf));
    out.append(text);
    // Keep reals apart from integers when the text is read back.
    if (text.find_first_of(".e") == std::string_view::npos)
        out.append(".0");
}

void appendInteger(std::string &out, qint64 v)
{
    // The longest qint64 text, the most negative value with its sign, is 20 characters.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(res.ptr - buf));
}

void appendUnsigned(std::string &out, quint64 v)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(res.ptr - buf));
}

} // namespace detail

void Writer::separate()
{
    // Every key and value passes through here, so a comma goes in only between siblings.
    if (m_needComma)
        m_out.push_back(',');
    m_needComma = true;
}

void Writer::beginObject()
{
    separate();
    m_out.push_back('{');
    m_needComma = false;
}

void Writer::endObject()
{
    m_out.push_back('}');
    // A following sibling of this object then gets its comma.
    m_needComma = true;
}

void Writer::beginArray()
{
    separate();
    m_out.push_back('[');
    m_needComma = false;
}

void Writer::endArray()
{
    m_out.push_back(']');
    m_needComma = true;
}

void Writer::key(std::string_view name)
{
    separate();
    detail::appendUtf8String(m_out, name);
    m_out.push_back(':');
    // Cleared so the value's separate() puts no comma after the colon.
    m_needComma = false;
}

void Writer::value(QStringView text)
{
    separate();
    detail::appendUtf16String(m_out, text);
}

void Writer::utf8(std::string_view text)
{
    separate();
    detail::appendUtf8String(m_out, text);
}

void Writer::value(bool b)
{
    separate();
    m_out.append(b ? "true" : "false");
}

void Writer::value(qint64 i)
{
    separate();
    detail::appendInteger(m_out, i);
}

void Writer::value(double d)
{
    separate();
    detail::appendDouble(m_out, d);
}

void Writer::null()
{
    separate();
    m_out.append("null");
}

void Writer::value(const boost::json::value &v)
{
    switch (v.kind()) {
    case boost::json::kind::null:
        null();
        break;
    case boost::json::kind::bool_:
        value(v.get_bool());
        break;
    case boost::json::kind::int64:
        value(qint64(v.get_int64()));
        break;
    case boost::json::kind::uint64:
        // Written directly because values above the qint64 range would not fit value(qint64).
        separate();
        detail::appendUnsigned(m_out, v.get_uint64());
        break;
    case boost::json::kind::double_:
        value(v.get_double());
        break;
    case boost::json::kind::string: {
        const auto &s = v.get_string();
        utf8(std::string_view(s.data(), s.size()));
        break;
    }
    case boost::json::kind::array:
        beginArray();
        for (const auto &e : v.get_array())
            value(e);
        endArray();
        break;
    case boost::json::kind::object:
        beginObject();
        // Each member is written in the order the object iterates them, as a key followed by its
        // value.
        for (const auto &m : v.get_object()) {
            key(std::string_view(m.key().data(), m.key().size()));
            value(m.value());
        }
        endObject();
        break;
    }
}

} // namespace json
