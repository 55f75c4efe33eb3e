#include "core/util/json_stream.h"

#include "core/util/json.h"
#include "core/util/text.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace json_stream {

namespace {

// A position in the text, pulling pieces from the source as it goes; empty pieces are skipped.
class Cursor
{
public:
    explicit Cursor(const PieceSource &next)
        : m_next(next)
    {
        settle();
    }

    bool atEnd() const { return m_piece >= m_pieces.size(); }
    unsigned char byte() const { return static_cast<unsigned char>(m_pieces[m_piece].at(m_offset)); }
    void advance() { skip(1); }

    // The byte `ahead` places further on, or -1 past the end.
    int peek(qsizetype ahead)
    {
        size_t piece = m_piece;
        qsizetype offset = m_offset + ahead;
        for (;;) {
            if (piece >= m_pieces.size() && !pull())
                return -1;
            if (offset < m_pieces[piece].size())
                return static_cast<unsigned char>(m_pieces[piece].at(offset));
            offset -= m_pieces[piece].size();
            ++piece;
        }
    }

    // The rest of the current piece.
    const char *data() const { return m_pieces[m_piece].constData() + m_offset; }
    qsizetype left() const { return m_pieces[m_piece].size() - m_offset; }
    void skip(qsizetype n)
    {
        m_offset += n;
        settle();
    }

    // Releases the pieces before the current one.
    void dropPassed()
    {
        for (; m_piece > 0; --m_piece)
            m_pieces.pop_front();
    }

private:
    bool pull()
    {
        if (m_ended)
            return false;
        std::optional<QByteArray> piece = m_next();
        if (!piece) {
            m_ended = true;
            return false;
        }
        m_pieces.push_back(std::move(*piece));
        return true;
    }

    void settle()
    {
        for (;;) {
            if (m_piece >= m_pieces.size() && !pull())
                return;
            if (m_offset < m_pieces[m_piece].size())
                return;
            m_offset -= m_pieces[m_piece].size();
            ++m_piece;
        }
    }

    const PieceSource &m_next;
    std::deque<QByteArray> m_pieces;
    size_t m_piece = 0;
    qsizetype m_offset = 0;
    bool m_ended = false;
};

inline bool isJsonSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The length of the well-formed UTF-8 white space (or byte-order mark) at the cursor, else 0.
int unicodeSpaceAt(Cursor &c)
{
    const int b0 = c.peek(0);
    if (b0 < 0x80)
        return b0 >= 0 && text::isWhiteSpace(char16_t(b0)) ? 1 : 0;
    char32_t cp = 0;
    int length = 0;
    if ((b0 & 0xE0) == 0xC0) {
        cp = char32_t(b0 & 0x1F);
        length = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = char32_t(b0 & 0x0F);
        length = 3;
    } else {
        return 0; // four-byte sequences lie outside the plane where white space is
    }
    for (int i = 1; i < length; ++i) {
        const int b = c.peek(i);
        if (b < 0 || (b & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | char32_t(b & 0x3F);
    }
    // Overlong forms and surrogates are malformed, not white space.
    if ((length == 2 && cp < 0x80) || (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))))
        return 0;
    return text::isWhiteSpace(char16_t(cp)) ? length : 0;
}

void skipUnicodeSpace(Cursor &c)
{
    while (!c.atEnd()) {
        const int n = unicodeSpaceAt(c);
        if (n == 0)
            return;
        c.skip(n);
    }
}

void skipJsonSpace(Cursor &c)
{
    while (!c.atEnd() && isJsonSpace(c.byte()))
        c.advance();
}

// How far the scan of a value has come: its nesting, whether it is inside a string, and whether
// the byte before was the backslash of an escape there.
struct ValueScan
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
};

// The first quote or backslash in [q, stop), or stop. Eight bytes at a time: XOR with the byte
// sought turns a match into a zero byte, and (x - 0x01..) & ~x & 0x80.. flags the lowest zero byte
// exactly (only bytes above it can be flagged wrongly).
inline const char *findQuoteOrBackslash(const char *q, const char *stop)
{
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    while (stop - q >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, q, 8);
        const uint64_t quotes = word ^ (ones * uint64_t('"'));
        const uint64_t backslashes = word ^ (ones * uint64_t('\\'));
        const uint64_t hits =
            (((quotes - ones) & ~quotes) | ((backslashes - ones) & ~backslashes)) & highs;
        if (hits) {
            if constexpr (std::endian::native == std::endian::little)
                return q + (std::countr_zero(hits) >> 3);
            break; // the bytewise loop below finds it
        }
        q += 8;
    }
    while (q < stop && *q != '"' && *q != '\\')
        ++q;
    return q;
}

// Goes on with the scan of a value over the next `n` bytes of its text: the index in them just past
// the value's end (a scalar ends before the ",", "]", "}" or white space after it), or -1 when the
// value goes on past them.
qsizetype scanValue(const char *p, qsizetype n, ValueScan &scan)
{
    qsizetype i = 0;
    while (i < n) {
        if (scan.escaped) {
            scan.escaped = false;
            ++i;
            continue;
        }
        if (scan.inString) {
            // Most of a catalogue is text: jump to the next quote or backslash.
            const char *q = findQuoteOrBackslash(p + i, p + n);
            i = q - p;
            if (i >= n)
                return -1;
            ++i;
            if (*q == '\\') {
                scan.escaped = true;
                continue;
            }
            scan.inString = false;
            if (scan.depth == 0)
                return i;
            continue;
        }
        const char ch = p[i];
        if (ch == '"') {
            scan.inString = true;
        } else if (ch == '{' || ch == '[') {
            ++scan.depth;
        } else if (ch == '}' || ch == ']') {
            if (scan.depth == 0)
                return i;
            if (--scan.depth == 0)
                return i + 1;
        } else if (scan.depth == 0 && (ch == ',' || isJsonSpace(static_cast<unsigned char>(ch)))) {
            return i;
        }
        ++i;
    }
    return -1;
}

// Moves the cursor from the first byte of an element to just past its end. With `scratch`, the
// element's bytes are gathered there, or `view` points at them when they lie in one piece. False
// when the text ends first.
bool takeElement(Cursor &c, std::string *scratch, std::string_view &view)
{
    if (scratch)
        scratch->clear();
    bool gathered = false;
    ValueScan scan;
    for (;;) {
        if (c.atEnd())
            return false;
        const char *p = c.data();
        const qsizetype n = c.left();
        const qsizetype end = scanValue(p, n, scan);
        if (end >= 0) {
            if (scratch) {
                if (!gathered) {
                    view = std::string_view(p, size_t(end));
                } else {
                    scratch->append(p, size_t(end));
                    view = *scratch;
                }
            }
            c.skip(end);
            return true;
        }
        if (scratch) {
            scratch->append(p, size_t(n));
            gathered = true;
        }
        c.skip(n);
    }
}

// After an element: a separator (true, more to come) or the end of the list (false, the cursor
// past "]"). None when the text is not a list there.
std::optional<bool> takeSeparator(Cursor &c)
{
    skipJsonSpace(c);
    if (c.atEnd())
        return std::nullopt;
    const unsigned char next = c.byte();
    c.advance();
    if (next == ']')
        return false;
    if (next != ',')
        return std::nullopt;
    skipJsonSpace(c);
    return true;
}

// The parser reads a number's digits in one go only when 33 bytes of text remain from its first
// digit (16 digits, the point, 16 digits), and then keeps more significant digits than when it
// reads them one by one: a number with a fraction and over 16 digits can come out as another
// double. Reading an element alone, the bytes that followed it in the whole text are missing, so
// an element that ends near such a number is read with as many blanks after it as the whole text
// had bytes (up to this many).
constexpr qsizetype kNumberLookahead = 32;

inline bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Whether a number with a fraction and more than 16 digits may start within the last
// kNumberLookahead bytes of the element (a number starting before them has enough text after it
// either way). A string that merely looks so costs a little time, nothing else.
bool endsNearLongFraction(std::string_view text)
{
    const size_t from = text.size() > size_t(kNumberLookahead) ? text.size() - size_t(kNumberLookahead) : 0;
    for (size_t dot = text.find('.', from); dot != std::string_view::npos; dot = text.find('.', dot + 1)) {
        size_t before = 0;
        while (before < dot && isDigit(text[dot - before - 1]))
            ++before;
        size_t after = 0;
        while (dot + 1 + after < text.size() && isDigit(text[dot + 1 + after]))
            ++after;
        if (before > 0 && before + after > 16)
            return true;
    }
    return false;
}

// How many bytes the whole text holds after the element at the cursor up to the list's closing
// bracket, counted as json::parse reads them (malformed UTF-8 repaired), at most
// kNumberLookahead. Past the closing bracket there is only trimmed white space, or the text is
// not valid and no element counts.
qsizetype followingLength(Cursor &c)
{
    std::string window;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // A repaired sequence is never shorter than three quarters of its bytes.
    for (qsizetype i = 0; i < 2 * kNumberLookahead; ++i) {
        const int b = c.peek(i);
        if (b < 0)
            break;
        window.push_back(char(b));
        if (inString) {
            if (escaped)
                escaped = false;
            else if (b == '\\')
                escaped = true;
            else if (b == '"')
                inString = false;
        } else if (b == '"') {
            inString = true;
        } else if (b == '[' || b == '{') {
            ++depth;
        } else if (b == ']' || b == '}') {
            if (depth == 0)
                break;
            --depth;
        }
    }
    if (!text::isValidUtf8(window))
        window = json::sanitizeUtf8(window);
    return std::min<qsizetype>(qsizetype(window.size()), kNumberLookahead);
}

} // namespace

// Reads elements with one parser, each into a fresh arena.
class ElementReader
{
public:
    // An element of a list nests one level less than the list allows.
    explicit ElementReader(int maxDepth = json::kMaxDepth - 1)
        : m_parser(boost::json::storage_ptr(), options(maxDepth))
    {}

    // False when the text is not valid JSON. With `repair`, malformed UTF-8 and lone surrogate
    // escapes are read as json::parse() reads them; without, they make the text invalid (the
    // parser checks the UTF-8 as it goes, so that costs no pass of its own).
    bool read(std::string_view text, const std::function<void(const json::Value &)> &element,
              bool repair = true)
    {
        if (repair && !text::isValidUtf8(text)) {
            m_repaired = json::sanitizeUtf8(text);
            text = m_repaired;
        }
        // The element's document lives in this buffer (or past it, for the odd huge one) and is
        // dropped as a whole.
        boost::json::monotonic_resource arena(m_arena, sizeof m_arena);
        m_parser.reset(boost::json::storage_ptr(&arena));
        boost::system::error_code ec;
        m_parser.write(text.data(), text.size(), ec);
        if (ec && repair) {
            // As json::parse() does: a lone surrogate escape reads as U+FFFD.
            const std::optional<std::string> mended = json::replaceLoneSurrogateEscapes(text);
            if (mended) {
                ec = {};
                m_parser.reset(boost::json::storage_ptr(&arena));
                m_parser.write(mended->data(), mended->size(), ec);
            }
        }
        if (ec) {
            m_parser.reset();
            return false;
        }
        {
            const json::Value value = m_parser.release();
            element(value);
        }
        m_parser.reset(); // nothing may point at the arena once it is gone
        return true;
    }

    // The element followed by `blanks` spaces, in a buffer of the reader's.
    std::string_view padded(std::string_view text, qsizetype blanks)
    {
        m_padded.assign(text);
        m_padded.append(size_t(blanks), ' ');
        return m_padded;
    }

    std::string scratch;

private:
    static boost::json::parse_options options(int maxDepth)
    {
        boost::json::parse_options o;
        o.max_depth = size_t(maxDepth);
        return o;
    }

    boost::json::parser m_parser;
    std::string m_repaired;
    std::string m_padded;
    alignas(std::max_align_t) unsigned char m_arena[16 * 1024];
};

namespace {

// The cursor past "[", or none when the trimmed text does not start with it.
bool openList(Cursor &c)
{
    skipUnicodeSpace(c);
    if (c.atEnd() || c.byte() != '[')
        return false;
    c.advance();
    skipJsonSpace(c);
    return true;
}

bool closedProperly(Cursor &c)
{
    skipUnicodeSpace(c);
    return c.atEnd();
}

} // namespace

ArrayScan forEachElement(const PieceSource &next, const std::function<void(const json::Value &)> &element)
{
    Cursor c(next);
    if (!openList(c))
        return ArrayScan::notArray;
    if (!c.atEnd() && c.byte() == ']') {
        c.advance();
        return closedProperly(c) ? ArrayScan::array : ArrayScan::invalid;
    }
    auto reader = std::make_unique<ElementReader>();
    for (;;) {
        c.dropPassed();
        std::string_view text;
        if (!takeElement(c, &reader->scratch, text) || text.empty())
            return ArrayScan::invalid;
        if (endsNearLongFraction(text))
            text = reader->padded(text, followingLength(c));
        if (!reader->read(text, element))
            return ArrayScan::invalid;
        const auto more = takeSeparator(c);
        if (!more)
            return ArrayScan::invalid;
        if (!*more)
            break;
    }
    return closedProperly(c) ? ArrayScan::array : ArrayScan::invalid;
}

ArrayScan forEachElement(QList<QByteArray> pieces, const std::function<void(const json::Value &)> &element)
{
    qsizetype at = 0;
    const PieceSource next = [&]() -> std::optional<QByteArray> {
        if (at >= pieces.size())
            return std::nullopt;
        return std::exchange(pieces[at++], QByteArray());
    };
    return forEachElement(next, element);
}

// ---- a text held whole ----------------------------------------------------------------------

namespace {

size_t skipSpace(std::string_view s, size_t i)
{
    while (i < s.size() && isJsonSpace(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// Past the value (or the key) that starts at `i` of a valid text.
size_t skipValue(std::string_view s, size_t i)
{
    ValueScan scan;
    const qsizetype end = scanValue(s.data() + i, qsizetype(s.size() - i), scan);
    return end < 0 ? s.size() : i + size_t(end);
}

} // namespace

WholeText::WholeText(std::string_view text)
    : m_text(text)
{}

WholeText::~WholeText() = default;
WholeText::WholeText(WholeText &&) noexcept = default;

std::optional<WholeText> WholeText::open(std::string_view utf8)
{
    const std::string_view text = json::trimUtf8(utf8);
    if (text.empty() || !json::isValidText(text))
        return std::nullopt;
    return WholeText(text);
}

WholeText WholeText::unchecked(std::string_view text)
{
    return WholeText(text);
}

size_t WholeText::skip(size_t at) const
{
    return at < m_text.size() ? skipValue(m_text, at) : m_text.size();
}

namespace {

// The key whose opening quote is at `at`, decoded, with `end` past its closing quote; none when it
// is not a valid JSON string without lone surrogate escapes.
std::optional<std::string> keyAt(std::string_view s, size_t at, size_t &end)
{
    if (at >= s.size() || s[at] != '"')
        return std::nullopt;
    ValueScan scan;
    const qsizetype length = scanValue(s.data() + at, qsizetype(s.size() - at), scan);
    if (length < 2 || s[at + size_t(length) - 1] != '"')
        return std::nullopt;
    end = at + size_t(length);
    const std::string_view token = s.substr(at, size_t(length));
    const std::string_view inside = token.substr(1, token.size() - 2);
    const bool plain = std::none_of(inside.begin(), inside.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == '\\';
    });
    if (plain && text::isValidUtf8(inside))
        return std::string(inside);
    if (!json::isValidText(token))
        return std::nullopt;
    const auto value = json::parseDocument(QByteArrayView(token.data(), qsizetype(token.size())));
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->get_string().data(), value->get_string().size());
}

} // namespace

size_t WholeText::walkObject(size_t at, const std::function<size_t(std::string_view, size_t)> &member) const
{
    const std::string_view s = m_text;
    if (at >= s.size() || s[at] != '{')
        return npos;
    size_t i = skipSpace(s, at + 1);
    if (i < s.size() && s[i] == '}')
        return i + 1;
    for (;;) {
        size_t keyEnd = 0;
        const std::optional<std::string> key = keyAt(s, i, keyEnd);
        if (!key)
            return npos;
        i = skipSpace(s, keyEnd);
        if (i >= s.size() || s[i] != ':')
            return npos;
        i = skipSpace(s, i + 1);
        if (i >= s.size())
            return npos;
        const size_t end = member(*key, i);
        if (end == npos || end <= i || end > s.size())
            return npos;
        i = skipSpace(s, end);
        if (i >= s.size())
            return npos;
        if (s[i] == '}')
            return i + 1;
        if (s[i] != ',')
            return npos;
        i = skipSpace(s, i + 1);
    }
}

size_t WholeText::walkArray(size_t at, const std::function<size_t(size_t)> &element) const
{
    const std::string_view s = m_text;
    if (at >= s.size() || s[at] != '[')
        return npos;
    size_t i = skipSpace(s, at + 1);
    if (i < s.size() && s[i] == ']')
        return i + 1;
    for (;;) {
        if (i >= s.size())
            return npos;
        const size_t end = element(i);
        if (end == npos || end <= i || end > s.size())
            return npos;
        i = skipSpace(s, end);
        if (i >= s.size())
            return npos;
        if (s[i] == ']')
            return i + 1;
        if (s[i] != ',')
            return npos;
        i = skipSpace(s, i + 1);
    }
}

std::vector<WholeText::Member> WholeText::members(Span object) const
{
    std::vector<Member> out;
    std::unordered_map<std::string, size_t> seen;
    size_t i = skipSpace(m_text, object.begin + 1);
    while (i < object.end && m_text[i] == '"') {
        const size_t keyEnd = skipValue(m_text, i);
        std::string key;
        const std::string_view token = m_text.substr(i, keyEnd - i);
        if (token.find('\\') == std::string_view::npos) {
            key.assign(token.substr(1, token.size() - 2));
        } else {
            const auto value = json::parseDocument(QByteArrayView(token.data(), qsizetype(token.size())));
            if (value && value->is_string())
                key.assign(value->get_string().data(), value->get_string().size());
        }
        i = skipSpace(m_text, skipSpace(m_text, keyEnd) + 1); // past ":"
        const size_t valueEnd = skipValue(m_text, i);
        const Span value{i, valueEnd};
        i = skipSpace(m_text, valueEnd);
        if (i < object.end && m_text[i] == ',')
            i = skipSpace(m_text, i + 1);
        const auto [at, fresh] = seen.try_emplace(key, out.size());
        if (fresh)
            out.push_back(Member{std::move(key), value});
        else
            out[at->second].value = value;
    }
    return out;
}

void WholeText::forEachElement(Span array, const std::function<void(Span)> &element) const
{
    size_t i = skipSpace(m_text, array.begin + 1);
    while (i < array.end && m_text[i] != ']') {
        const size_t end = skipValue(m_text, i);
        element(Span{i, end});
        i = skipSpace(m_text, end);
        if (i < array.end && m_text[i] == ',')
            i = skipSpace(m_text, i + 1);
    }
}

void WholeText::read(Span value, const std::function<void(const json::Value &)> &use)
{
    if (!m_reader)
        m_reader = std::make_unique<Reader>(*this);
    m_reader->read(value, use);
}

WholeText::Reader::Reader(const WholeText &text)
    : Reader(text, json::kMaxDepth)
{}

WholeText::Reader::Reader(const WholeText &text, int maxDepth)
    : m_text(text.m_text)
    , m_reader(std::make_unique<ElementReader>(maxDepth))
{}

WholeText::Reader::~Reader() = default;

namespace {

// The span's text, followed by blanks where a number near its end needs the text that followed it
// (see kNumberLookahead) to read as it reads in the whole.
std::string_view spanText(std::string_view whole, WholeText::Span value, ElementReader &reader)
{
    const std::string_view text = whole.substr(value.begin, value.size());
    if (!endsNearLongFraction(text))
        return text;
    return reader.padded(text, qsizetype(std::min(whole.size() - value.end, size_t(kNumberLookahead))));
}

} // namespace

void WholeText::Reader::read(Span value, const std::function<void(const json::Value &)> &use)
{
    m_reader->read(spanText(m_text, value, *m_reader), use);
}

bool WholeText::Reader::readChecked(Span value, const std::function<void(const json::Value &)> &use)
{
    if (value.begin >= value.end || value.end > m_text.size())
        return false;
    return m_reader->read(spanText(m_text, value, *m_reader), use, false);
}

} // namespace json_stream
