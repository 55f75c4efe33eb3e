/*
 * Tests the enum helpers. enumValues<E>() lists each type's values in a fixed order, wireView and
 * wireString give the string stored in JSON, and fromWire<E> reads a JSON value back. enumText
 * gives a "Type.value" name for messages, and mediaKind maps an app section to the media kind it
 * shows. The checks pin the wire strings and their order, a round trip for every value, and that
 * any other input, including a null pointer, reads as a fixed default per type.
 */
#include "core/models/enums.h"

#include "core/util/json.h"

#include <gtest/gtest.h>

namespace {

// Parses a JSON literal from a test case; the cases include non-strings such as a number and an
// array.
json::Value v(const char *jsonText)
{
    return *json::parse(QByteArray(jsonText));
}

// Collects the wire strings of all values of E in enumValues order, so one comparison checks both
// the strings and the order.
template <typename E>
std::vector<std::string_view> wires()
{
    std::vector<std::string_view> out;
    for (E e : enumValues<E>())
        out.push_back(wireView(e));
    return out;
}

TEST(Enums, OrderAndWireStrings)
{
    using L = std::vector<std::string_view>;
    // Wire strings are the stored spellings and can differ from the enumerator names. For example,
    // PlaylistKind::remoteUrl is written "remoteURL", and VideoEngine::auto_ is written "auto".
    EXPECT_EQ(wires<MediaKind>(), (L{"live", "radio", "movie", "series"}));
    EXPECT_EQ(wires<PlaylistKind>(), (L{"xtream", "remoteURL", "localFile"}));
    EXPECT_EQ(wires<PlaylistFormat>(), (L{"auto", "m3u", "json", "enigma2"}));
    EXPECT_EQ(wires<LiveFormat>(), (L{"m3u8", "ts"}));
    EXPECT_EQ(wires<AppLanguage>(), (L{"system", "spanish", "english"}));
    EXPECT_EQ(wires<AppearanceMode>(), (L{"system", "light", "dark"}));
    EXPECT_EQ(wires<VideoEngine>(), (L{"auto", "avkit", "vlc"}));
    EXPECT_EQ(wires<RatingScale>(), (L{"ten", "five"}));
    EXPECT_EQ(wires<DarkPaletteKind>(), (L{"night", "black"}));
    // AppSection has thirteen values and settings is the last, at index 12.
    EXPECT_EQ(enumValues<AppSection>().size(), 13u);
    EXPECT_EQ(enumValues<AppSection>()[12], AppSection::settings);
    // enumText uses the enumerator's name without a trailing underscore, as VideoEngine.auto
    // shows.
    EXPECT_EQ(enumText(MediaKind::live), QStringLiteral("MediaKind.live"));
    EXPECT_EQ(enumText(PlaylistKind::remoteUrl), QStringLiteral("PlaylistKind.remoteUrl"));
    EXPECT_EQ(enumText(AppSection::watchLater), QStringLiteral("AppSection.watchLater"));
    EXPECT_EQ(enumText(VideoEngine::auto_), QStringLiteral("VideoEngine.auto"));
}

// Every wire string reads back as its value.
template <typename E>
void expectWireRoundTrip()
{
    for (E e : enumValues<E>()) {
        SCOPED_TRACE(enumText(e).toStdString());
        // The wire string is wrapped in a JSON string value, so fromWire sees the same kind of
        // value a stored file holds.
        const json::Value raw = json::fromQString(wireString(e));
        EXPECT_EQ(fromWire<E>(&raw), e);
    }
}

TEST(Enums, WireStringsReadBack)
{
    expectWireRoundTrip<MediaKind>();
    expectWireRoundTrip<PlaylistKind>();
    expectWireRoundTrip<PlaylistFormat>();
    expectWireRoundTrip<LiveFormat>();
    expectWireRoundTrip<AppLanguage>();
    expectWireRoundTrip<AppearanceMode>();
    expectWireRoundTrip<VideoEngine>();
    expectWireRoundTrip<RatingScale>();
    expectWireRoundTrip<DarkPaletteKind>();
}

TEST(Enums, AnythingElseReadsAsTheDefault)
{
    const struct
    {
        const char *raw;
        MediaKind media;
        PlaylistKind playlist;
        LiveFormat live;
        AppearanceMode appearance;
    } cases[] = {
        {R"("Movie")", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::hls, AppearanceMode::system},
        {"2", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::hls, AppearanceMode::system},
        {R"("m3uFile")", MediaKind::live, PlaylistKind::localFile, LiveFormat::hls, AppearanceMode::system},
        {R"("m3uURL")", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::hls, AppearanceMode::system},
        {R"("xtreamcodes")", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::hls,
         AppearanceMode::system},
        {R"("remoteUrl")", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::hls, AppearanceMode::system},
        {R"("ts")", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::ts, AppearanceMode::system},
        {R"("hls")", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::hls, AppearanceMode::system},
        {R"("TS")", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::hls, AppearanceMode::system},
        {R"("dark")", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::hls, AppearanceMode::dark},
        {R"(["series"])", MediaKind::live, PlaylistKind::remoteUrl, LiveFormat::hls, AppearanceMode::system},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw);
        const auto raw = v(c.raw);
        EXPECT_EQ(fromWire<MediaKind>(&raw), c.media);
        EXPECT_EQ(fromWire<PlaylistKind>(&raw), c.playlist);
        EXPECT_EQ(fromWire<LiveFormat>(&raw), c.live);
        EXPECT_EQ(fromWire<AppearanceMode>(&raw), c.appearance);
    }
    // A missing value (null pointer) gives the same per-type default as unmatched input, e.g.
    // PlaylistFormat::auto_ and RatingScale::ten.
    EXPECT_EQ(fromWire<MediaKind>(nullptr), MediaKind::live);
    EXPECT_EQ(fromWire<PlaylistKind>(nullptr), PlaylistKind::remoteUrl);
    EXPECT_EQ(fromWire<PlaylistFormat>(nullptr), PlaylistFormat::auto_);
    EXPECT_EQ(fromWire<RatingScale>(nullptr), RatingScale::ten);
}

TEST(Enums, SectionMediaKind)
{
    // Only sections that list one media kind map to it, so seenSeries and seenMovies give series
    // and movie. Mixed or non-media sections such as home, favorites and settings give no kind.
    const std::pair<AppSection, std::optional<MediaKind>> cases[] = {
        {AppSection::home, std::nullopt},
        {AppSection::live, MediaKind::live},
        {AppSection::movies, MediaKind::movie},
        {AppSection::series, MediaKind::series},
        {AppSection::radio, MediaKind::radio},
        {AppSection::favorites, std::nullopt},
        {AppSection::watchLater, std::nullopt},
        {AppSection::recents, std::nullopt},
        {AppSection::seenSeries, MediaKind::series},
        {AppSection::seenMovies, MediaKind::movie},
        {AppSection::downloads, std::nullopt},
        {AppSection::playlists, std::nullopt},
        {AppSection::settings, std::nullopt},
    };
    for (const auto &[section, kind] : cases) {
        SCOPED_TRACE(enumText(section).toStdString());
        EXPECT_EQ(mediaKind(section), kind);
    }
}

} // namespace
