#pragma once

#include "core/util/instant.h"

#include <QString>
#include <QStringView>

#include <optional>

// ISO-8601 instants as the program writes and reads them.
namespace iso_date {

// UTC with "Z": three fractional digits, six when the instant has microseconds
// ("2024-05-01T20:15:00.000Z", "2024-05-01T20:15:00.000123Z"). A year outside 0000..9999 has
// the expanded form, a sign and six digits ("+056303-01-09T00:00:00.000Z").
QString format(Instant t);

// The local wall-clock time of the instant with the same fraction rule and no zone
// ("2024-05-01T22:15:00.000"); parse() reads it back as local time.
QString formatLocal(Instant t);

// Reads the written form, expanded years included, and the usual variants: date only ("2024-05-01"), a blank instead of
// "T", no seconds fraction or any number of fraction digits (kept to the microsecond), "Z" or a
// zone offset ("+02:00", "+0200", "+02"). A text without a zone is local time.
// None when the text is not such a date or a field is out of range.
std::optional<Instant> parse(QStringView text);

} // namespace iso_date
