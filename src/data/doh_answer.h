#pragma once

// A DNS-over-HTTPS resolver's JSON answer, read on its own.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace doh_answer {

// The "data" of the first "Answer" record of type 1 (an A record) that holds an IP address;
// none when the body is not UTF-8 JSON of that form.
std::optional<QString> firstAddress(QByteArrayView body);

} // namespace doh_answer
