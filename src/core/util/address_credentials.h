#pragma once

#include "core/util/uri.h"

#include <QString>

#include <optional>

// Addresses that carry an account password: Xtream stream addresses (".../live/<user>/<password>/..."
// and the same under /movie/ and /series/), a "password" query parameter, or user info
// ("user:password@host"). Every address the program keeps on disk or shows goes through mask();
// whatever plays or downloads it goes through complete() with the password from the secure store.
namespace address_credentials {

// What stands in for a password in a masked address.
inline constexpr auto kMask = "***";

// The password the address carries, decoded; none when it carries none.
std::optional<QString> passwordIn(const Uri &address);

// The address with every password replaced by the mask; the address itself when it has none.
Uri mask(const Uri &address);

// True when the address holds a masked password.
bool isMasked(const Uri &address);

// The masked address with the mask replaced by the password, encoded for its place. An address
// without a mask comes back unchanged.
Uri complete(const Uri &address, const QString &password);

} // namespace address_credentials
