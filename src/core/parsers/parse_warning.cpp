/*
 * Turns warnings into text. parseWarningCodeText looks a code up by its enum value in a table of
 * names, and ParseWarning::toString builds on it, writing "null" for a format that is absent.
 */
#include "core/parsers/parse_warning.h"

#include <array>
#include <string_view>

QString parseWarningCodeText(ParseWarningCode code)
{
    // Indexed by the enum's value, so these names must stay in the order and number of
    // ParseWarningCode.
    static constexpr std::array<std::string_view, 4> names{"formatMismatch", "invalidJson",
                                                           "jsonWithoutStreams", "enigma2WithoutHttp"};
    const auto name = names[size_t(code)];
    return QStringLiteral("ParseWarningCode.") + QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString ParseWarning::toString() const
{
    const auto format = [](const std::optional<PlaylistFormat> &f) {
        return f ? enumText(*f) : QStringLiteral("null");
    };
    return QStringLiteral("ParseWarning(") + parseWarningCodeText(code) + QStringLiteral(", from: ") +
           format(from) + QStringLiteral(", to: ") + format(to) + u')';
}
