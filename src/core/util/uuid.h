#pragma once

#include <QString>

namespace uuid {

// A random RFC 4122 version 4 identifier in lower-case hexadecimal (36 characters), drawn from
// the system's cryptographically secure source.
QString newUuid();

} // namespace uuid
