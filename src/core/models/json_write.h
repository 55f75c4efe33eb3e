#pragma once

// Field-by-field writers of the records' JSON forms: members are appended in call order, which
// is the order each record lists its fields.

#include "core/models/enums.h"
#include "core/util/instant.h"
#include "core/util/iso_date.h"
#include "core/util/json.h"
#include "core/util/uri.h"

#include <QString>

#include <optional>
#include <string_view>
#include <type_traits>

namespace json_write {

inline json::Value toValue(const QString &s)
{
    return json::fromQString(s);
}
inline json::Value toValue(const Uri &u)
{
    return json::fromQString(u.toString());
}
inline json::Value toValue(Instant t)
{
    return json::fromQString(iso_date::format(t));
}
inline json::Value toValue(bool b)
{
    return json::Value(b);
}
inline json::Value toValue(double d)
{
    return json::Value(d);
}
inline json::Value toValue(qint64 i)
{
    return json::Value(std::int64_t(i));
}
inline json::Value toValue(int i)
{
    return json::Value(std::int64_t(i));
}
inline json::Value toValue(json::Value v)
{
    return v;
}
template<WireEnum E>
json::Value toValue(E e)
{
    const auto w = wireView(e);
    return json::Value(json::String(w.data(), w.size()));
}

template<typename T>
void put(json::Object &o, std::string_view key, const T &v)
{
    o.emplace(key, toValue(v));
}

// Writes the member only when the value is present.
template<typename T>
void putIf(json::Object &o, std::string_view key, const std::optional<T> &v)
{
    if (v)
        o.emplace(key, toValue(*v));
}

} // namespace json_write
