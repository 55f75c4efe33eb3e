#pragma once

#include <QString>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/models/enums.h"
#include "core/util/value_equality.h"

// What failed when a content source was read. The order is the one the user's messages follow.
enum class XtreamErrorKind { badServerUrl, authFailed, accountDisabled, http, emptyResponse, decoding };

template <>
struct EnumInfo<XtreamErrorKind>
{
    static constexpr std::string_view typeName = "XtreamErrorKind";
    static constexpr std::array values{XtreamErrorKind::badServerUrl,    XtreamErrorKind::authFailed,
                                       XtreamErrorKind::accountDisabled, XtreamErrorKind::http,
                                       XtreamErrorKind::emptyResponse,   XtreamErrorKind::decoding};
    static constexpr std::array<std::string_view, 6> names{"badServerUrl", "authFailed",    "accountDisabled",
                                                           "http",         "emptyResponse", "decoding"};
};

// The one error of the content sources (playlist download, Xtream Codes panels, catalogue
// loading). Errors of the HTTP engine itself are not wrapped in it.
class XtreamError : public std::exception, public ValueEquality<XtreamError>
{
public:
    explicit XtreamError(XtreamErrorKind kind, std::optional<QString> status = std::nullopt,
                         std::optional<int> httpCode = std::nullopt);

    static XtreamError http(int code) { return XtreamError(XtreamErrorKind::http, std::nullopt, code); }
    static XtreamError accountDisabled(std::optional<QString> status)
    {
        return XtreamError(XtreamErrorKind::accountDisabled, std::move(status));
    }

    XtreamErrorKind kind;
    // For accountDisabled: the status the panel reported.
    std::optional<QString> status;
    // For http: the HTTP status.
    std::optional<int> httpCode;

    // "XtreamError(XtreamErrorKind.http, httpCode: 404)".
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    auto props() const { return std::tie(kind, status, httpCode); }

private:
    std::string m_what;
};
