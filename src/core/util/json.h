#pragma once

// The one JSON layer of the program, over Boost.JSON: objects keep their members in insertion
// order and integers stay apart from reals.

#include "core/util/json_fwd.h"

#include <boost/json/value.hpp>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace json {

// Deeper nesting than this is refused: outside JSON cannot exhaust the stack.
inline constexpr int kMaxDepth = 128;

// The bytes as UTF-8 with every malformed sequence replaced by U+FFFD; never fails.
std::string sanitizeUtf8(std::string_view bytes);

// A "\u" escape of half a surrogate pair without its other half ("\ud800") is valid JSON that
// Boost.JSON refuses: the text with every such escape written "\ufffd" (same length), or none
// when it has none. Escapes are recognised inside strings only.
std::optional<std::string> replaceLoneSurrogateEscapes(std::string_view text);

// Well-formed UTF-8 without the white space and byte-order marks at both ends, as parse() trims it.
std::string_view trimUtf8(std::string_view s);

// True when the text, taken as it stands (nothing repaired or trimmed), is one JSON value nesting
// no deeper than `maxDepth`; no document is built. Boost.JSON's own reading: a lone surrogate
// escape makes it false.
bool isValidText(std::string_view text, int maxDepth = kMaxDepth);

// Parses outside bytes: decoded as UTF-8 with malformed sequences replaced, white space and a
// byte-order mark removed at both ends, a lone surrogate escape read as U+FFFD. None when the
// text is not valid JSON or nests too deeply.
std::optional<Value> parse(QByteArrayView bytes, int maxDepth = kMaxDepth);
// The same with the document's memory taken from `storage`, which must outlive the result.
std::optional<Value> parse(QByteArrayView bytes, boost::json::storage_ptr storage, int maxDepth = kMaxDepth);

// Parses the program's own files: like parse(), but nothing is trimmed, so a leading byte-order
// mark makes the text invalid.
std::optional<Value> parseDocument(QByteArrayView bytes, int maxDepth = kMaxDepth);
// The same with the document's memory taken from `storage` (an arena for a document that is read
// and dropped at once); the storage must outlive the result.
std::optional<Value> parseDocument(QByteArrayView bytes, boost::json::storage_ptr storage,
                                   int maxDepth = kMaxDepth);

// Compact text, members in insertion order; reals always carry a point or an exponent so they
// read back as reals; non-finite reals become null.
QByteArray encode(const Value &value);
void encodeTo(const Value &value, std::string &out);

// Text conversions at the library boundary.
inline QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
String toJsonString(QStringView s);
inline Value fromQString(QStringView s)
{
    return Value(toJsonString(s));
}

// The member under `key`, or null when absent.
inline const Value *member(const Object &object, std::string_view key)
{
    return object.if_contains(key);
}

} // namespace json
