#include "core/parsers/playlist_parser.h"

#include "core/parsers/enigma2_parser.h"
#include "core/parsers/json_playlist_parser.h"
#include "core/parsers/m3u_parser.h"
#include "core/util/text.h"

#include <array>

namespace playlist_parser {

namespace {

PlaylistParseResult readAs(QStringView text, PlaylistFormat format)
{
    switch (format) {
    case PlaylistFormat::json:
        return json_playlist_parser::parse(text);
    case PlaylistFormat::enigma2:
        return enigma2_parser::parse(text);
    case PlaylistFormat::m3u:
    case PlaylistFormat::auto_:
        break;
    }
    return m3u_parser::parse(text);
}

} // namespace

PlaylistFormat detectFormat(QStringView text)
{
    QString head = text.first(std::min<qsizetype>(text.size(), 4096)).toString();
    head.remove(QChar(0xFEFF));
    const QStringView piece = text::trimmedView(head);
    if (piece.startsWith(u"#EXTM3U") || piece.contains(u"#EXTINF"))
        return PlaylistFormat::m3u;
    if (piece.contains(u"#SERVICE ") || piece.startsWith(u"#NAME "))
        return PlaylistFormat::enigma2;
    if (piece.startsWith(u'{') || piece.startsWith(u'['))
        return PlaylistFormat::json;
    return PlaylistFormat::m3u;
}

PlaylistParseResult parse(QStringView text, PlaylistFormat format)
{
    if (format == PlaylistFormat::auto_)
        format = detectFormat(text);
    PlaylistParseResult first = readAs(text, format);
    first.format = format;
    if (!first.items.isEmpty())
        return first;

    static constexpr std::array kCandidates{PlaylistFormat::m3u, PlaylistFormat::json,
                                            PlaylistFormat::enigma2};
    for (PlaylistFormat candidate : kCandidates) {
        if (candidate == format)
            continue;
        PlaylistParseResult other = readAs(text, candidate);
        if (other.items.isEmpty())
            continue;
        other.format = candidate;
        other.warnings.append(ParseWarning(ParseWarningCode::formatMismatch, format, candidate));
        return other;
    }
    return first;
}

} // namespace playlist_parser
