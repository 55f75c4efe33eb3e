#pragma once

// Field-by-field writers of the records' JSON forms. Members come out in call order, which is
// the order each record lists its fields; records write themselves with `toJson(json::Writer &)`.

#include "core/models/enums.h"
#include "core/util/instant.h"
#include "core/util/iso_date.h"
#include "core/util/json.h"
#include "core/util/json_writer.h"
#include "core/util/uri.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace json_write {

inline void write(json::Writer &w, const QString &s)
{
    w.value(s);
}
inline void write(json::Writer &w, const Uri &u)
{
    w.value(u.toString());
}
inline void write(json::Writer &w, Instant t)
{
    w.value(iso_date::format(t));
}
inline void write(json::Writer &w, bool b)
{
    w.value(b);
}
inline void write(json::Writer &w, double d)
{
    w.value(d);
}
inline void write(json::Writer &w, qint64 i)
{
    w.value(i);
}
inline void write(json::Writer &w, int i)
{
    w.value(qint64(i));
}
template <WireEnum E>
void write(json::Writer &w, E e)
{
    w.utf8(wireView(e));
}
template <typename Record>
requires requires(const Record &r, json::Writer &w)
{
    r.toJson(w);
}
void write(json::Writer &w, const Record &r)
{
    r.toJson(w);
}
template <typename T>
void write(json::Writer &w, const QList<T> &list)
{
    w.beginArray();
    for (const T &e : list)
        write(w, e);
    w.endArray();
}

template <typename T>
void put(json::Writer &w, std::string_view key, const T &v)
{
    w.key(key);
    write(w, v);
}

// Writes the member only when the value is present.
template <typename T>
void putIf(json::Writer &w, std::string_view key, const std::optional<T> &v)
{
    if (v)
        put(w, key, *v);
}

// The compact JSON text of a record.
template <typename Record>
QByteArray encode(const Record &r)
{
    std::string out;
    json::Writer w(out);
    write(w, r);
    return QByteArray(out.data(), qsizetype(out.size()));
}

// The record as a document, for the few places that combine records with other JSON.
template <typename Record>
json::Value toValue(const Record &r)
{
    return *json::parse(encode(r));
}

} // namespace json_write
