#pragma once

// The web service's answer to the version request, read on its own.

#include "core/util/json_fwd.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

struct UpdateReply
{
    QString version; // a string, else empty; at most kMaxVersionLength, elided beyond
    qint64 build = 0;
    qint64 minimum = 0; // "minimo"
    QString site;       // "url": a string, else empty
};

namespace update_reply {

// A version is a short label ("2.4.0", "2.4.0-beta.3 (2024-05-01)"). A longer text is cut with an
// ellipsis, so the dialog that quotes it stays a sentence long whatever the service sends.
inline constexpr qsizetype kMaxVersionLength = 64;

// Any JSON number, its integer part; anything else 0.
qint64 buildNumber(const json::Value *value);

// The answer's fields; none when the body is not UTF-8 or not one JSON object. The answer may be
// as large as the request allows: call it off the event loop.
std::optional<UpdateReply> read(QByteArrayView body);

} // namespace update_reply
