/*
 * Picks a reader for a playlist and falls back to the others when it finds no entries. An auto
 * format is first detected from the head of the text. parseWithFallback tries the chosen reader,
 * then m3u, json and enigma2 in that order, skipping the one already tried. A result from another
 * format carries a formatMismatch warning. The rvalue-bytes overload lets the M3U reader give
 * memory back as it reads.
 */
#include "core/parsers/playlist_parser.h"

#include "core/parsers/enigma2_parser.h"
#include "core/parsers/json_playlist_parser.h"
#include "core/parsers/m3u_parser.h"
#include "core/parsers/playlist_bytes.h"
#include "core/util/text.h"

#include <array>

namespace playlist_parser {

namespace {

// `text` is a QStringView or a PlaylistBytes: every reader reads both alike.
template <typename Text>
PlaylistParseResult readAs(const Text &text, PlaylistFormat format)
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

template <typename Text>
PlaylistParseResult parseWithFallback(const Text &text, PlaylistFormat format)
{
    PlaylistParseResult first = readAs(text, format);
    // When no other reader finds entries, this empty result comes back with the requested format
    // and no warning.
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
        // E.g. detected json, m3u finds items: format m3u, warning formatMismatch from json to
        // m3u.
        other.warnings.append(ParseWarning(ParseWarningCode::formatMismatch, format, candidate));
        return other;
    }
    return first;
}

} // namespace

PlaylistFormat detectFormat(QStringView text)
{
    // A copy, so removing byte-order marks leaves the caller's text alone and a BOM-led text still
    // starts with #EXTM3U.
    QString head = text.first(std::min<qsizetype>(text.size(), kDetectionUnits)).toString();
    head.remove(QChar(0xFEFF));
    const QStringView piece = text::trimmedView(head);
    // The M3U markers are checked first: a head holding #EXTINF is M3U even when it starts with
    // "{" or "[".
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
    return parseWithFallback(text, format);
}

PlaylistParseResult parse(const PlaylistBytes &bytes, PlaylistFormat format)
{
    if (format == PlaylistFormat::auto_)
        format = detectFormat(bytes);
    return parseWithFallback(bytes, format);
}

PlaylistParseResult parse(PlaylistBytes &&bytes, PlaylistFormat format)
{
    if (format == PlaylistFormat::auto_)
        format = detectFormat(bytes);
    if (format == PlaylistFormat::m3u) {
        // The M3U reader gives the bytes back as it goes only when it finds entries, so the text
        // is still whole for the other readers when it does not.
        PlaylistParseResult first = m3u_parser::consume(bytes);
        if (!first.items.isEmpty()) {
            first.format = format;
            return first;
        }
    }
    // The cast picks the const, non-consuming path. When consume found nothing it released
    // nothing, so the bytes are still whole.
    return parseWithFallback(static_cast<const PlaylistBytes &>(bytes), format);
}

PlaylistFormat detectFormat(const PlaylistBytes &bytes)
{
    // head gives at least kDetectionUnits units, which the text overload then cuts to exactly that
    // many.
    return detectFormat(bytes.head(kDetectionUnits));
}

} // namespace playlist_parser
