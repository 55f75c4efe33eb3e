#pragma once

// Very large JSON lists (panel catalogues of tens of megabytes) read one element at a time, from
// the pieces the text arrives in, while it is still arriving: no document of the whole list is
// ever built and each piece is released once read, so the memory in use stays that of one
// element and a few pieces.

#include "core/util/json_fwd.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_stream {

enum class ArrayScan {
    // The text is a JSON array; every element was handed over.
    array,
    // The trimmed text does not start with "[": nothing was handed over.
    notArray,
    // The text starts as an array but is not valid JSON; elements handed over before the fault
    // count for nothing.
    invalid,
};

// The next piece of the text, or none at its end. It may wait for the piece to arrive.
using PieceSource = std::function<std::optional<QByteArray>()>;

// Reads the pieces, joined, as json::parse() reads a text (malformed UTF-8 replaced, Unicode white
// space and byte-order marks trimmed at both ends, the same nesting limit) and, when it is an
// array, hands each element to `element` in order. The element is gone once `element` returns.
ArrayScan forEachElement(const PieceSource &next, const std::function<void(const json::Value &)> &element);
ArrayScan forEachElement(QList<QByteArray> pieces, const std::function<void(const json::Value &)> &element);

// A large JSON text held whole in memory, read a value at a time without ever building the
// document of the whole: an object's members and an array's elements as spans of the text, and a
// span read alone into the very value the whole document holds there (numbers included).
class WholeText
{
public:
    struct Span
    {
        size_t begin = 0;
        size_t end = 0;
        size_t size() const { return end - begin; }
    };
    struct Member
    {
        std::string key; // decoded
        Span value;
    };

    // The well-formed UTF-8 text as json::parse() reads it (white space and byte-order marks
    // trimmed at both ends, the same nesting limit); none when it is not valid JSON as it stands,
    // which includes a lone surrogate escape (json::parse() reads those, the caller falls back
    // to it). The text must outlive this value.
    static std::optional<WholeText> open(std::string_view utf8);

    Span root() const { return {0, m_text.size()}; }
    // The first byte of the value: '{', '[', '"' or that of a number, true, false or null.
    char leadOf(Span value) const { return m_text[value.begin]; }

    // The members of the object in the order the document keeps them: a repeated key once, in
    // its first place, with its last value.
    std::vector<Member> members(Span object) const;
    // Each element of the array, in order.
    void forEachElement(Span array, const std::function<void(Span)> &element) const;
    // The value of the span; it is gone once `use` returns.
    void read(Span value, const std::function<void(const json::Value &)> &use);

    // The text taken as it stands, without the check open() makes: for a reader that checks every
    // part as it goes (the walks below and Reader::readChecked) and reads the text another way when
    // one of them refuses it. Each byte is then looked at once on the way, not once more first.
    static WholeText unchecked(std::string_view text);

    static constexpr size_t npos = std::string_view::npos;
    // Walks the object whose "{" is at `at`, checking the text around its members: `member` gets
    // each key (decoded, repeated keys as they come) and where its value starts, and answers where
    // that value ends, or npos to stop the walk. Past the object's "}", or npos when the text there
    // is not one or the walk was stopped.
    size_t walkObject(size_t at, const std::function<size_t(std::string_view key, size_t value)> &member) const;
    // The same for the elements of the array whose "[" is at `at`.
    size_t walkArray(size_t at, const std::function<size_t(size_t element)> &element) const;
    // Past the end of the value that starts at `at`, found by its brackets and quotes alone (the
    // value is not checked), or the end of the text.
    size_t skip(size_t at) const;
    size_t size() const { return m_text.size(); }

    // Reads spans of the text for one thread at a time; several may read one text at once.
    class Reader
    {
    public:
        explicit Reader(const WholeText &text);
        // Reading values that nest no deeper than `maxDepth` (for readChecked).
        Reader(const WholeText &text, int maxDepth);
        ~Reader();
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;

        void read(Span value, const std::function<void(const json::Value &)> &use);
        // The value of the span when it is exactly one JSON value in well-formed UTF-8, within the
        // reader's nesting limit and without a lone surrogate escape; false otherwise, and nothing
        // repaired. For a text opened unchecked.
        bool readChecked(Span value, const std::function<void(const json::Value &)> &use);

    private:
        std::string_view m_text;
        std::unique_ptr<class ElementReader> m_reader;
    };

    WholeText(WholeText &&) noexcept;
    ~WholeText();

private:
    explicit WholeText(std::string_view text);

    std::string_view m_text;
    std::unique_ptr<Reader> m_reader;
};

} // namespace json_stream
