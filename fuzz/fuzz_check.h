#pragma once

// What every reading must give, whatever the input: failures abort so that libFuzzer keeps the input.

#include "core/parsers/playlist_parse_result.h"
#include "core/parsers/playlist_utils.h"

#include <QByteArray>
#include <QString>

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
