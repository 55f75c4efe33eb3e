#pragma once

#include <QString>

#include <optional>

// Addresses relative to another, as redirects give them.
namespace url_reference {

// `reference` resolved against `base` (RFC 3986); none when either does not parse. Schemes
// other than http and https are resolved too, so that callers can see and refuse them.
std::optional<QString> resolved(const QString &base, const QString &reference);

} // namespace url_reference
