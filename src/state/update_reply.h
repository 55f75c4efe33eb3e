#pragma once

// The web service's answer to the version request, read on its own.

#include "core/util/json_fwd.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

struct UpdateReply
{
    QString version; // a string, else empty
    qint64 build = 0;
    qint64 minimum = 0; // "minimo"
    QString site;       // "url": a string, else empty
};

namespace update_reply {

// Any JSON number, its integer part; anything else 0.
qint64 buildNumber(const json::Value *value);

// The answer's fields; none when the body is not UTF-8 or not one JSON object.
std::optional<UpdateReply> read(QByteArrayView body);

} // namespace update_reply
