/*
 * Reads enum values from JSON by exact wire string, falling back to each type's fallback, and maps
 * app sections to the item kind they list. The generic template is defined here and explicitly
 * instantiated for each type that uses it. PlaylistKind has its own version that accepts two older
 * strings before the usual lookup.
 */
#include "core/models/enums.h"

#include "core/util/json_helpers.h"

template <WireEnum E>
E fromWire(const boost::json::value *raw)
{
    return json_helpers::enumFromWire(
        EnumInfo<E>::values, [](E e) { return wireView(e); }, raw, EnumInfo<E>::fallback);
}

template <>
PlaylistKind fromWire<PlaylistKind>(const boost::json::value *raw)
{
    if (raw && raw->is_string()) {
        const auto &s = raw->get_string();
        const std::string_view text(s.data(), s.size());
        // The older strings are matched before the table: "m3uURL" reads as remoteUrl and
        // "m3uFile" as localFile.
        if (text == "m3uURL")
            return PlaylistKind::remoteUrl;
        if (text == "m3uFile")
            return PlaylistKind::localFile;
    }
    // Any other input, including the current wire strings, goes through the usual lookup.
    return json_helpers::enumFromWire(
        EnumInfo<PlaylistKind>::values, [](PlaylistKind e) { return wireView(e); }, raw,
        EnumInfo<PlaylistKind>::fallback);
}

// The template body is visible only in this file, so other files link against these
// instantiations; a new WireEnum read elsewhere needs its own line here.
template MediaKind fromWire<MediaKind>(const boost::json::value *);
template PlaylistFormat fromWire<PlaylistFormat>(const boost::json::value *);
template LiveFormat fromWire<LiveFormat>(const boost::json::value *);
template AppLanguage fromWire<AppLanguage>(const boost::json::value *);
template AppearanceMode fromWire<AppearanceMode>(const boost::json::value *);
template VideoEngine fromWire<VideoEngine>(const boost::json::value *);
template RatingScale fromWire<RatingScale>(const boost::json::value *);
template DarkPaletteKind fromWire<DarkPaletteKind>(const boost::json::value *);

std::optional<MediaKind> mediaKind(AppSection section)
{
    switch (section) {
    case AppSection::live:
        return MediaKind::live;
    case AppSection::radio:
        return MediaKind::radio;
    case AppSection::movies:
    case AppSection::seenMovies:
        return MediaKind::movie;
    case AppSection::series:
    case AppSection::seenSeries:
        return MediaKind::series;
    // Home, favorites, watch later, recents, downloads, playlists and settings list no single
    // kind.
    default:
        return std::nullopt;
    }
}
