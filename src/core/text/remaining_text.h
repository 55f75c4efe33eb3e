#pragma once

#include <QString>

// The time left of something, in the user's language: "quedan 12 min", "quedan 2 h",
// "quedan 1 h 5 min".
namespace remaining_text {

// The text for a whole number of minutes (callers round and keep it at 1 or more).
QString forMinutes(qint64 minutes);

} // namespace remaining_text
