#pragma once

#include "core/models/enums.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// What went wrong while reading a playlist. The order is kept: the message builder relies on it.
enum class ParseWarningCode { formatMismatch, invalidJson, jsonWithoutStreams, enigma2WithoutHttp };

// "ParseWarningCode.invalidJson".
QString parseWarningCodeText(ParseWarningCode code);

// A warning of one reading; `from` and `to` only for formatMismatch (the format asked for or
// detected, and the one that finally read the text).
struct ParseWarning : ValueEquality<ParseWarning>
{
    ParseWarningCode code = ParseWarningCode::formatMismatch;
    std::optional<PlaylistFormat> from;
    std::optional<PlaylistFormat> to;

    ParseWarning() = default;
    explicit ParseWarning(ParseWarningCode code, std::optional<PlaylistFormat> from = std::nullopt,
                          std::optional<PlaylistFormat> to = std::nullopt)
        : code(code)
        , from(from)
        , to(to)
    {}

    auto props() const { return std::tie(code, from, to); }

    // "ParseWarning(ParseWarningCode.formatMismatch, from: PlaylistFormat.json, to: PlaylistFormat.m3u)".
    QString toString() const;
};
