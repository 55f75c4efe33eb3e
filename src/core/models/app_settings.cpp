/*
 * Holds, edits and stores the user's preferences. copyWith starts from a full copy and overwrites
 * only the fields whose Changes member is set, so showPosters, showChannelNumbers,
 * openInspectorOnPlay and videoEngine always pass through unchanged. toJson writes every field.
 * fromJson starts from the member defaults and reads each key on its own, so a missing or
 * unreadable key yields that field's default and never fails the whole read. userAgentHeader
 * derives a header-ready copy of the stored text without changing the stored value.
 */
#include "core/models/app_settings.h"

#include "core/models/json_write.h"
#include "core/util/json_helpers.h"

using namespace json_helpers;

AppSettings AppSettings::copyWith(const Changes &c) const
{
    // Copying first is what lets every member that Changes leaves unset, or does not have at all,
    // keep its current value.
    AppSettings s = *this;
    if (c.liveFormat)
        s.liveFormat = *c.liveFormat;
    if (c.vodBufferSeconds)
        s.vodBufferSeconds = *c.vodBufferSeconds;
    if (c.nextEpisodeLeadSeconds)
        s.nextEpisodeLeadSeconds = *c.nextEpisodeLeadSeconds;
    if (c.language)
        s.language = *c.language;
    if (c.parental)
        s.parental = *c.parental;
    if (c.userAgent)
        s.userAgent = *c.userAgent;
    if (c.autoplay)
        s.autoplay = *c.autoplay;
    if (c.cacheMinutes)
        s.cacheMinutes = *c.cacheMinutes;
    if (c.appearance)
        s.appearance = *c.appearance;
    if (c.showSignalMeter)
        s.showSignalMeter = *c.showSignalMeter;
    if (c.allowInsecureFallback)
        s.allowInsecureFallback = *c.allowInsecureFallback;
    if (c.darkPalette)
        s.darkPalette = *c.darkPalette;
    if (c.ratingScale)
        s.ratingScale = *c.ratingScale;
    return s;
}

QString AppSettings::userAgentHeader() const
{
    QString s = userAgent;
    // Each occurrence is removed, not only those at the ends: "A\r\nB" becomes "AB".
    s.remove(u'\r');
    s.remove(u'\n');
    s.remove(QChar(0));
    return s;
}

void AppSettings::toJson(json::Writer &w) const
{
    // fromJson looks keys up by name, so the order written here need not match props() or the read
    // order.
    w.beginObject();
    json_write::put(w, "liveFormat", liveFormat);
    json_write::put(w, "vodBufferSeconds", vodBufferSeconds);
    json_write::put(w, "nextEpisodeLeadSeconds", nextEpisodeLeadSeconds);
    json_write::put(w, "parental", parental);
    json_write::put(w, "language", language);
    json_write::put(w, "userAgent", userAgent);
    json_write::put(w, "autoplay", autoplay);
    json_write::put(w, "showPosters", showPosters);
    json_write::put(w, "showChannelNumbers", showChannelNumbers);
    json_write::put(w, "cacheMinutes", cacheMinutes);
    json_write::put(w, "appearance", appearance);
    json_write::put(w, "showSignalMeter", showSignalMeter);
    json_write::put(w, "openInspectorOnPlay", openInspectorOnPlay);
    json_write::put(w, "allowInsecureFallback", allowInsecureFallback);
    json_write::put(w, "videoEngine", videoEngine);
    json_write::put(w, "darkPalette", darkPalette);
    json_write::put(w, "ratingScale", ratingScale);
    w.endObject();
}

AppSettings AppSettings::fromJson(const json::Object &o)
{
    // Each value_or default and each enum fallback below equals the member default, so an empty
    // object reads back as a default AppSettings.
    AppSettings s;
    s.liveFormat = fromWire<LiveFormat>(o.if_contains("liveFormat"));
    s.vodBufferSeconds = looseFiniteDouble(o.if_contains("vodBufferSeconds")).value_or(30);
    s.nextEpisodeLeadSeconds = looseFiniteDouble(o.if_contains("nextEpisodeLeadSeconds")).value_or(60);
    s.language = fromWire<AppLanguage>(o.if_contains("language"));
    // A "parental" value that is missing or not an object leaves the default ParentalSettings.
    if (const json::Value *p = o.if_contains("parental"); p && p->is_object())
        s.parental = ParentalSettings::fromJson(p->get_object());
    // The default user agent stays when the key is absent or looseString yields nothing.
    if (auto ua = looseString(o.if_contains("userAgent")))
        s.userAgent = *ua;
    // The older "autoplayOnSelect" key is consulted only when "autoplay" is absent entirely; an
    // "autoplay" of the wrong kind does not fall back to it and reads as true.
    const json::Value *autoplay = o.if_contains("autoplay");
    if (!autoplay)
        autoplay = o.if_contains("autoplayOnSelect");
    s.autoplay = looseBool(autoplay).value_or(true);
    s.showPosters = looseBool(o.if_contains("showPosters")).value_or(true);
    s.showChannelNumbers = looseBool(o.if_contains("showChannelNumbers")).value_or(false);
    // Read without a range check, so zero or a negative count is kept as stored.
    s.cacheMinutes = looseInt(o.if_contains("cacheMinutes")).value_or(180);
    s.appearance = fromWire<AppearanceMode>(o.if_contains("appearance"));
    s.showSignalMeter = looseBool(o.if_contains("showSignalMeter")).value_or(true);
    s.openInspectorOnPlay = looseBool(o.if_contains("openInspectorOnPlay")).value_or(false);
    s.allowInsecureFallback = looseBool(o.if_contains("allowInsecureFallback")).value_or(true);
    s.videoEngine = fromWire<VideoEngine>(o.if_contains("videoEngine"));
    s.darkPalette = fromWire<DarkPaletteKind>(o.if_contains("darkPalette"));
    s.ratingScale = fromWire<RatingScale>(o.if_contains("ratingScale"));
    return s;
}
