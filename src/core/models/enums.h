#pragma once

// The closed value sets of the domain model. Values keep their declared order: code compares
// them by position and iterates them in this order. All but AppSection travel in JSON as their
// wire string.

#include <QString>

#include <array>
#include <optional>
#include <string_view>

#include "core/util/json_fwd.h"

enum class MediaKind { live, radio, movie, series };
enum class PlaylistKind { xtream, remoteUrl, localFile };
enum class PlaylistFormat { auto_, m3u, json, enigma2 };
enum class LiveFormat { hls, ts };
enum class AppLanguage { system, spanish, english };
enum class AppearanceMode { system, light, dark };
enum class VideoEngine { auto_, avkit, vlc };
enum class RatingScale { ten, five };
enum class DarkPaletteKind { night, black };
enum class AppSection {
    home,
    live,
    movies,
    series,
    radio,
    favorites,
    watchLater,
    recents,
    seenSeries,
    seenMovies,
    downloads,
    playlists,
    settings
};

// Per-type facts: the values in order, their names and, for the types that travel in JSON, the
// wire strings and the value any other input reads as.
template <typename E>
struct EnumInfo;

template <>
struct EnumInfo<MediaKind>
{
    static constexpr std::string_view typeName = "MediaKind";
    static constexpr std::array values{MediaKind::live, MediaKind::radio, MediaKind::movie,
                                       MediaKind::series};
    static constexpr std::array<std::string_view, 4> names{"live", "radio", "movie", "series"};
    static constexpr auto wires = names;
    static constexpr MediaKind fallback = MediaKind::live;
};

template <>
struct EnumInfo<PlaylistKind>
{
    static constexpr std::string_view typeName = "PlaylistKind";
    static constexpr std::array values{PlaylistKind::xtream, PlaylistKind::remoteUrl,
                                       PlaylistKind::localFile};
    static constexpr std::array<std::string_view, 3> names{"xtream", "remoteUrl", "localFile"};
    static constexpr std::array<std::string_view, 3> wires{"xtream", "remoteURL", "localFile"};
    static constexpr PlaylistKind fallback = PlaylistKind::remoteUrl;
};

template <>
struct EnumInfo<PlaylistFormat>
{
    static constexpr std::string_view typeName = "PlaylistFormat";
    static constexpr std::array values{PlaylistFormat::auto_, PlaylistFormat::m3u, PlaylistFormat::json,
                                       PlaylistFormat::enigma2};
    static constexpr std::array<std::string_view, 4> names{"auto", "m3u", "json", "enigma2"};
    static constexpr auto wires = names;
    static constexpr PlaylistFormat fallback = PlaylistFormat::auto_;
};

template <>
struct EnumInfo<LiveFormat>
{
    static constexpr std::string_view typeName = "LiveFormat";
    static constexpr std::array values{LiveFormat::hls, LiveFormat::ts};
    static constexpr std::array<std::string_view, 2> names{"hls", "ts"};
    // The wire string is the file extension of the live stream address.
    static constexpr std::array<std::string_view, 2> wires{"m3u8", "ts"};
    static constexpr LiveFormat fallback = LiveFormat::hls;
};

template <>
struct EnumInfo<AppLanguage>
{
    static constexpr std::string_view typeName = "AppLanguage";
    static constexpr std::array values{AppLanguage::system, AppLanguage::spanish, AppLanguage::english};
    static constexpr std::array<std::string_view, 3> names{"system", "spanish", "english"};
    static constexpr auto wires = names;
    static constexpr AppLanguage fallback = AppLanguage::system;
};

template <>
struct EnumInfo<AppearanceMode>
{
    static constexpr std::string_view typeName = "AppearanceMode";
    static constexpr std::array values{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark};
    static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
    static constexpr auto wires = names;
    static constexpr AppearanceMode fallback = AppearanceMode::system;
};

template <>
struct EnumInfo<VideoEngine>
{
    static constexpr std::string_view typeName = "VideoEngine";
    static constexpr std::array values{VideoEngine::auto_, VideoEngine::avkit, VideoEngine::vlc};
    static constexpr std::array<std::string_view, 3> names{"auto", "avkit", "vlc"};
    static constexpr auto wires = names;
    static constexpr VideoEngine fallback = VideoEngine::auto_;
};

template <>
struct EnumInfo<RatingScale>
{
    static constexpr std::string_view typeName = "RatingScale";
    static constexpr std::array values{RatingScale::ten, RatingScale::five};
    static constexpr std::array<std::string_view, 2> names{"ten", "five"};
    static constexpr auto wires = names;
    static constexpr RatingScale fallback = RatingScale::ten;
};

template <>
struct EnumInfo<DarkPaletteKind>
{
    static constexpr std::string_view typeName = "DarkPaletteKind";
    static constexpr std::array values{DarkPaletteKind::night, DarkPaletteKind::black};
    static constexpr std::array<std::string_view, 2> names{"night", "black"};
    static constexpr auto wires = names;
    static constexpr DarkPaletteKind fallback = DarkPaletteKind::night;
};

template <>
struct EnumInfo<AppSection>
{
    static constexpr std::string_view typeName = "AppSection";
    static constexpr std::array values{AppSection::home,       AppSection::live,      AppSection::movies,
                                       AppSection::series,     AppSection::radio,     AppSection::favorites,
                                       AppSection::watchLater, AppSection::recents,   AppSection::seenSeries,
                                       AppSection::seenMovies, AppSection::downloads, AppSection::playlists,
                                       AppSection::settings};
    static constexpr std::array<std::string_view, 13> names{
        "home",    "live",       "movies",     "series",    "radio",     "favorites", "watchLater",
        "recents", "seenSeries", "seenMovies", "downloads", "playlists", "settings"};
};

template <typename E>
concept WireEnum = requires
{
    EnumInfo<E>::wires;
};

// All values of an enumeration in their declared order.
template <typename E>
constexpr const auto &enumValues()
{
    return EnumInfo<E>::values;
}

// The value's name ("live", "remoteUrl", "auto").
template <typename E>
constexpr std::string_view enumNameView(E v)
{
    return EnumInfo<E>::names[size_t(v)];
}

template <typename E>
QString enumName(E v)
{
    const auto n = enumNameView(v);
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

// The text form for logs: the type name, a point and the value name ("MediaKind.live").
template <typename E>
QString enumText(E v)
{
    const auto t = EnumInfo<E>::typeName;
    return QString::fromLatin1(t.data(), qsizetype(t.size())) + u'.' + enumName(v);
}

// The string written to JSON ("remoteURL", "m3u8").
template <WireEnum E>
constexpr std::string_view wireView(E v)
{
    return EnumInfo<E>::wires[size_t(v)];
}

template <WireEnum E>
QString wireString(E v)
{
    const auto w = wireView(v);
    return QString::fromLatin1(w.data(), qsizetype(w.size()));
}

// Reads a raw JSON value (null when absent): an exact, case-sensitive match of a wire string,
// else the type's fallback. PlaylistKind also reads its older forms "m3uURL" and "m3uFile".
template <WireEnum E>
E fromWire(const boost::json::value *raw);

template <>
PlaylistKind fromWire<PlaylistKind>(const boost::json::value *raw);

// The kind of item a section lists; none for sections that list no single kind.
std::optional<MediaKind> mediaKind(AppSection section);
