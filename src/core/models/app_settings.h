#pragma once

#include "core/models/enums.h"
#include "core/models/parental_settings.h"
#include "core/util/json_fwd.h"
#include "core/util/value_equality.h"

#include <QString>

#include <optional>
#include <tuple>

// Every user preference, stored as settings.json. Reading never checks ranges.
struct AppSettings : ValueEquality<AppSettings>
{
    static constexpr auto kDefaultUserAgent = "VLC/3.0.20 LibVLC/3.0.20";

    LiveFormat liveFormat = LiveFormat::hls;
    double vodBufferSeconds = 30;
    double nextEpisodeLeadSeconds = 60;
    AppLanguage language = AppLanguage::system;
    ParentalSettings parental;
    QString userAgent = QLatin1StringView(kDefaultUserAgent);
    bool autoplay = true;
    bool showPosters = true;
    bool showChannelNumbers = false;
    qint64 cacheMinutes = 180;
    AppearanceMode appearance = AppearanceMode::system;
    bool showSignalMeter = true;
    bool openInspectorOnPlay = false;
    bool allowInsecureFallback = true;
    VideoEngine videoEngine = VideoEngine::auto_;
    DarkPaletteKind darkPalette = DarkPaletteKind::night;
    RatingScale ratingScale = RatingScale::ten;

    auto props() const
    {
        return std::tie(liveFormat, vodBufferSeconds, nextEpisodeLeadSeconds, language, parental, userAgent,
                        autoplay, showPosters, showChannelNumbers, cacheMinutes, appearance, showSignalMeter,
                        openInspectorOnPlay, allowInsecureFallback, videoEngine, darkPalette, ratingScale);
    }

    // The fields a screen may change; the others come only from the file.
    struct Changes
    {
        std::optional<LiveFormat> liveFormat;
        std::optional<double> vodBufferSeconds;
        std::optional<double> nextEpisodeLeadSeconds;
        std::optional<AppLanguage> language;
        std::optional<ParentalSettings> parental;
        std::optional<QString> userAgent;
        std::optional<bool> autoplay;
        std::optional<qint64> cacheMinutes;
        std::optional<AppearanceMode> appearance;
        std::optional<bool> showSignalMeter;
        std::optional<bool> allowInsecureFallback;
        std::optional<DarkPaletteKind> darkPalette;
        std::optional<RatingScale> ratingScale;
    };
    AppSettings copyWith(const Changes &changes) const;

    // The user agent as it may go into a request header: line breaks would end the header and
    // let the text add headers of its own, so CR, LF and NUL are removed.
    QString userAgentHeader() const;

    void toJson(json::Writer &w) const;
    static AppSettings fromJson(const json::Object &object);
};
