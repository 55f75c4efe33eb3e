#include "core/models/app_settings.h"
#include "core/models/json_write.h"
#include "core/models/parental_settings.h"

#include <gtest/gtest.h>

namespace {

json::Object obj(const char *jsonText)
{
    return json::parse(QByteArray(jsonText))->as_object();
}

TEST(AppSettings, DefaultsAndKeyOrder)
{
    EXPECT_EQ(
        json_write::encode(AppSettings()).toStdString(),
        R"({"liveFormat":"m3u8","vodBufferSeconds":30.0,"nextEpisodeLeadSeconds":60.0,)"
        R"("parental":{"enabled":false,"hideAdult":true,"blockedCategoryIDs":[],"lockSystem":true},)"
        R"("language":"system","userAgent":"VLC/3.0.20 LibVLC/3.0.20","autoplay":true,"showPosters":true,)"
        R"("showChannelNumbers":false,"cacheMinutes":180,"appearance":"system","showSignalMeter":true,)"
        R"("openInspectorOnPlay":false,"allowInsecureFallback":true,"videoEngine":"auto",)"
        R"("darkPalette":"night","ratingScale":"ten"})");
    EXPECT_EQ(AppSettings::fromJson(obj("{}")), AppSettings());
    const AppSettings changed = AppSettings().copyWith({.liveFormat = LiveFormat::ts, .cacheMinutes = 5});
    EXPECT_EQ(AppSettings::fromJson(json_write::toValue(changed).as_object()), changed);
}

TEST(AppSettings, OlderKeyAndOddValues)
{
    const auto s = AppSettings::fromJson(obj(R"({"autoplayOnSelect":false})"));
    EXPECT_FALSE(s.autoplay);
    EXPECT_EQ(s, AppSettings().copyWith({.autoplay = false}));
    const std::string written = json_write::encode(s).toStdString();
    EXPECT_NE(written.find(R"("autoplay":false)"), std::string::npos);
    EXPECT_EQ(written.find("autoplayOnSelect"), std::string::npos);

    EXPECT_TRUE(AppSettings::fromJson(obj(R"({"autoplay":true,"autoplayOnSelect":false})")).autoplay);
    const auto odd =
        AppSettings::fromJson(obj(R"({"parental":[1],"userAgent":"","cacheMinutes":"-3",)"
                                  R"("vodBufferSeconds":"12,5","liveFormat":"hls","language":"english"})"));
    EXPECT_EQ(odd.parental, ParentalSettings());
    EXPECT_EQ(odd.userAgent, QString()) << "an empty user agent in the file stays empty";
    EXPECT_EQ(odd.cacheMinutes, -3) << "ranges are not checked";
    EXPECT_EQ(odd.vodBufferSeconds, 12.5);
    EXPECT_EQ(odd.liveFormat, LiveFormat::hls);
    EXPECT_EQ(odd.language, AppLanguage::english);
}

TEST(AppSettings, CopyKeepsFileOnlyFields)
{
    const auto fromFile = AppSettings::fromJson(obj(
        R"({"videoEngine":"vlc","showPosters":false,"showChannelNumbers":true,"openInspectorOnPlay":true})"));
    const auto copy = fromFile.copyWith({.language = AppLanguage::spanish, .userAgent = QStringLiteral("X")});
    EXPECT_EQ(copy.videoEngine, VideoEngine::vlc);
    EXPECT_FALSE(copy.showPosters);
    EXPECT_TRUE(copy.showChannelNumbers);
    EXPECT_TRUE(copy.openInspectorOnPlay);
    EXPECT_EQ(copy.language, AppLanguage::spanish);
    EXPECT_EQ(copy.userAgent, QStringLiteral("X"));
}

TEST(AppSettings, UserAgentHeaderCannotBreakTheHeader)
{
    AppSettings s;
    s.userAgent = QStringLiteral("Agent/1.0\r\nX-Injected: 1\n");
    EXPECT_EQ(s.userAgentHeader(), QStringLiteral("Agent/1.0X-Injected: 1"));
    EXPECT_EQ(AppSettings().userAgentHeader(), QStringLiteral("VLC/3.0.20 LibVLC/3.0.20"));
}

TEST(ParentalSettings, ReadsBlockedIdsLeniently)
{
    const auto p = ParentalSettings::fromJson(obj(R"({"blockedCategoryIDs":[12,"7",null,{"a":1},"7"]})"));
    EXPECT_EQ(p.blockedCategoryIds, (QSet<QString>{QStringLiteral("12"), QStringLiteral("7")}));
    EXPECT_FALSE(p.enabled);
    EXPECT_TRUE(p.hideAdult);
    EXPECT_TRUE(p.lockSystem);
    ParentalSettings sorted;
    sorted.blockedCategoryIds = {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("1")};
    EXPECT_EQ(json_write::encode(sorted).toStdString(),
              R"({"enabled":false,"hideAdult":true,"blockedCategoryIDs":["1","10","9"],"lockSystem":true})");
    EXPECT_EQ(ParentalSettings::fromJson(obj(R"({"blockedCategoryIDs":"7"})")).blockedCategoryIds.size(), 0);
    const auto changed = sorted.copyWith({.enabled = true, .blockedCategoryIds = QSet<QString>{}});
    EXPECT_TRUE(changed.enabled);
    EXPECT_TRUE(changed.blockedCategoryIds.isEmpty());
    EXPECT_TRUE(changed.hideAdult);
}

TEST(ParentalSettings, LooksAdult)
{
    const struct
    {
        const char16_t *name;
        bool adult;
    } cases[] = {
        {u"Cine XXX", true},     {u"Canal +18", true},        {u"Hot Movies", true}, {u"ADULTOS 24h", true},
        {u"Er\u00d3tica", true}, {u"Sex and the City", true}, {u"Only sex", true},   {u"Playboy TV", true},
        {u"18+ only", true},     {u"Hotel", false},           {u"Essex", false},     {u"", false},
        {u"Wessex", false},      {u"Deportes", false},        {u"Hot", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(ParentalSettings::looksAdult(QString::fromUtf16(c.name)), c.adult);
    }
}

} // namespace
