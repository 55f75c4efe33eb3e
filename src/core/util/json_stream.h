#pragma once

// Very large JSON lists (panel catalogues of tens of megabytes) read one element at a time, from
// the pieces the text arrives in, while it is still arriving: no document of the whole list is
// ever built and each piece is released once read, so the memory in use stays that of one
// element and a few pieces.

#include "core/util/json_fwd.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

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

} // namespace json_stream
