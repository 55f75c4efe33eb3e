#pragma once

#include "core/models/enums.h"

#include <QString>

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

// What the film database refused.
enum class TmdbErrorKind {
    badKey, // status 401: the API key was not accepted
    http,   // any other status outside 200 to 299, or a successful reply that is not a JSON object (0)
};

template <>
struct EnumInfo<TmdbErrorKind>
{
    static constexpr std::string_view typeName = "TmdbErrorKind";
    static constexpr std::array values{TmdbErrorKind::badKey, TmdbErrorKind::http};
    static constexpr std::array<std::string_view, 2> names{"badKey", "http"};
};

// The error of the film-database client. Its text never holds an address (addresses carry the
// API key).
class TmdbError : public std::exception
{
public:
    explicit TmdbError(TmdbErrorKind kind, std::optional<int> status = std::nullopt);

    static TmdbError badKey() { return TmdbError(TmdbErrorKind::badKey); }
    static TmdbError http(int status) { return TmdbError(TmdbErrorKind::http, status); }

    TmdbErrorKind kind;
    std::optional<int> status; // the HTTP status

    // "TmdbError(TmdbErrorKind.http, 404)", "TmdbError(TmdbErrorKind.badKey)".
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};
