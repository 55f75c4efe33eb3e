#pragma once

// What every reading must give, whatever the input: failures abort so that libFuzzer keeps the input.

#include "core/parsers/playlist_parse_result.h"
#include "core/parsers/playlist_utils.h"
#include "core/util/json.h"
#include "core/util/json_writer.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz_check {

inline void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The JSON form the record writes (into files and caches).
template <typename Record>
std::optional<json::Value> written(const Record &r)
{
    std::string out;
    json::Writer w(out);
    r.toJson(w);
    return json::parse(QByteArrayView(out.data(), qsizetype(out.size())));
}

// Field by field as the records compare, except that reals may differ in their last bits: the
// JSON parser (Boost.JSON 1.81) reads a written real to within a unit or two in the last place.
template <typename T>
bool alike(const T &a, const T &b)
{
    if constexpr (std::is_same_v<T, double>) {
        if (a == b || (std::isnan(a) && std::isnan(b)))
            return true;
        return std::abs(a - b) <= 4 * std::numeric_limits<double>::epsilon() * std::max(std::abs(a), std::abs(b));
    } else if constexpr (requires { a.has_value(); *a; }) {
        return a.has_value() == b.has_value() && (!a || alike(*a, *b));
    } else if constexpr (requires { a.props(); }) {
        return std::apply(
            [&](const auto &...x) {
                return std::apply([&](const auto &...y) { return (alike(x, y) && ...); }, b.props());
            },
            a.props());
    } else if constexpr (requires { typename T::value_type; a.begin(); a.size(); } &&
                         !std::is_same_v<T, QString> && !std::is_same_v<T, QByteArray>) {
        if (a.size() != b.size())
            return false;
        auto j = b.begin();
        for (auto i = a.begin(); i != a.end(); ++i, ++j) {
            if (!alike(*i, *j))
                return false;
        }
        return true;
    } else {
        return a == b;
    }
}

// The record, written and read back, is the same record: what is stored reads back as it was.
template <typename Record, typename Read>
void requireRoundTrip(const Record &r, Read read, const char *what)
{
    const std::optional<json::Value> form = written(r);
    require(form && form->is_object(), what);
    const auto again = read(form->get_object());
    if (!alike(again, r)) {
        std::string first, second;
        json::Writer w1(first), w2(second);
        r.toJson(w1);
        again.toJson(w2);
        std::fprintf(stderr, "written:   %s\nread back: %s\n", first.c_str(), second.c_str());
    }
    require(alike(again, r), what);
}

// Items are numbered from 1 in order, carry an address with a scheme and an id made of their
// kind and number; the category lists name every category of the items.
inline void checkResult(const PlaylistParseResult &r)
{
    for (qsizetype k = 0; k < r.items.size(); ++k) {
        const MediaItem &item = r.items[k];
        const QString n = QString::number(k + 1);
        require(item.streamID() == n, "running number");
        require(item.id() == wireString(item.kind()) + u'-' + n, "id");
        require(item.directURL() && item.directURL()->hasScheme(), "address with a scheme");
        require(item.categoryID().has_value() && item.groupTitle().has_value(), "category");
    }
    for (MediaKind kind : enumValues<MediaKind>()) {
        for (const MediaCategory &c : playlist_utils::categoriesFrom(r.items, kind))
            require(c.kind == kind && !c.id.isEmpty(), "category list");
    }
}

} // namespace fuzz_check
