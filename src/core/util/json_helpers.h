#pragma once

// Lenient readers of decoded JSON of uncertain quality (panels, playlists, the film database,
// the program's own files). Each takes one value, or null for an absent one, and gives a typed
// value or none; a value of the wrong kind never fails.

#include "core/util/instant.h"
#include "core/util/json.h"
#include "core/util/uri.h"

#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

namespace json_helpers {

std::optional<QString> looseString(const json::Value *v);
std::optional<QString> looseNonEmpty(const json::Value *v);
std::optional<qint64> looseInt(const json::Value *v);
std::optional<double> looseDouble(const json::Value *v);
// looseDouble, none when the value is not finite: for the reals of records, which are stored
// (a file cannot hold an infinity, so it would not read back).
std::optional<double> looseFiniteDouble(const json::Value *v);
std::optional<bool> looseBool(const json::Value *v);
std::optional<Uri> looseUri(const json::Value *v);
std::optional<Uri> looseFirstWebUri(const json::Value *v);
std::optional<Instant> looseIsoDate(const json::Value *v);

// The object bytes decode to, or none when they are not valid JSON or not an object.
std::optional<json::Object> jsonDecodeObject(QByteArrayView bytes);

// Reads a decimal or (when allowed) "0x" hexadecimal integer with an optional sign; none on
// anything else, including values outside the 64-bit range.
std::optional<qint64> parseIntegerText(QStringView s, bool allowHex = true);
// Reads a decimal real number with optional sign, fraction and exponent (no "inf"/"nan" words).
// Magnitudes past the double range read as infinity.
std::optional<double> parseRealText(QStringView s);

// The text elements of a list, in order; other elements are skipped. Empty for anything but a list.
QList<QString> readTexts(const json::Value *v);

// The reader's result for every element of a list that is an object, in order.
template <typename Reader>
auto readObjects(const json::Value *v, Reader &&reader)
    -> QList<std::decay_t<std::invoke_result_t<Reader &, const json::Object &>>>
{
    QList<std::decay_t<std::invoke_result_t<Reader &, const json::Object &>>> out;
    if (!v || !v->is_array())
        return out;
    const auto &array = v->get_array();
    out.reserve(qsizetype(array.size()));
    for (const auto &e : array) {
        if (e.is_object())
            out.append(reader(e.get_object()));
    }
    return out;
}

// The first value whose wire string equals the raw text exactly; `fallback` otherwise.
template <typename E, typename Values, typename WireFn>
E enumFromWire(const Values &values, WireFn &&wire, const json::Value *raw, E fallback)
{
    if (!raw || !raw->is_string())
        return fallback;
    const auto &s = raw->get_string();
    const std::string_view text(s.data(), s.size());
    for (E e : values) {
        if (std::string_view(wire(e)) == text)
            return e;
    }
    return fallback;
}

} // namespace json_helpers
