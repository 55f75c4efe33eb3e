/*
 * Turns a DownloadRecord into JSON and back, and derives its progress and short title. toJson
 * writes optional members only when set and the two flags only when true; speed is never written.
 * fromJson refuses only a non-object, a non-string id, or a remoteURL that is not a string or that
 * is a non-empty string which does not parse. Every other member falls back: ids and the file name
 * take a text form of whatever is there, enums and dates take fixed defaults, and byte counts are
 * floored at zero.
 */
#include "core/models/download_record.h"

#include "core/models/json_write.h"
#include "core/util/iso_date.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"

#include <algorithm>
#include <cmath>

using namespace json_helpers;

namespace {

// A value written out as text: strings as they are, numbers and flags in their JSON form, an
// absent value as "null".
QString textForm(const json::Value *v)
{
    // A missing playlistID, itemID or fileName therefore becomes the four-letter text "null".
    if (!v)
        return QStringLiteral("null");
    // Anything looseString does not take is encoded as JSON text, for example the number 42
    // becomes "42".
    if (auto s = looseString(v))
        return *s;
    const QByteArray encoded = json::encode(*v);
    return QString::fromUtf8(encoded);
}

std::optional<QString> stringOnly(const json::Value *v)
{
    // Requires a real JSON string before looseString is tried.
    if (!v || !v->is_string())
        return std::nullopt;
    return looseString(v);
}

std::optional<Instant> readDate(const json::Value *v)
{
    if (!v || !v->is_string())
        return std::nullopt;
    return looseIsoDate(v);
}

} // namespace

QString DownloadRecord::makeId(const QString &playlistID, const QString &itemID)
{
    // For example, "p1" and "42" give "p1|42".
    return playlistID + u'|' + itemID;
}

double DownloadRecord::progress() const
{
    // A zero or negative total gives 0, which also avoids dividing by zero.
    if (totalBytes < 1)
        return 0;
    // More bytes received than the total caps at 1: 150 of 100 gives 1.0.
    return std::clamp(double(receivedBytes) / double(totalBytes), 0.0, 1.0);
}

QString DownloadRecord::shortTitle() const
{
    // Both numbers must be set: season 2 and episode 5 give "T2 · E5"; with only one set, the
    // title is returned.
    if (seasonNumber && episodeNumber)
        return u'T' + QString::number(*seasonNumber) + QStringLiteral(" · E") +
               QString::number(*episodeNumber);
    return title;
}

void DownloadRecord::toJson(json::Writer &w) const
{
    w.beginObject();
    json_write::put(w, "id", id);
    json_write::put(w, "playlistID", playlistID);
    json_write::put(w, "itemID", itemID);
    json_write::put(w, "kind", kind);
    json_write::put(w, "title", title);
    json_write::putIf(w, "subtitle", subtitle);
    json_write::putIf(w, "seriesItemID", seriesItemID);
    json_write::putIf(w, "seriesName", seriesName);
    json_write::putIf(w, "seasonNumber", seasonNumber);
    json_write::putIf(w, "episodeNumber", episodeNumber);
    json_write::put(w, "remoteURL", remoteURL);
    json_write::put(w, "fileName", fileName);
    json_write::putIf(w, "logo", logo);
    json_write::putIf(w, "durationSeconds", durationSeconds);
    json_write::put(w, "totalBytes", totalBytes);
    json_write::put(w, "receivedBytes", receivedBytes);
    w.key("state");
    // The state is written by its name; for DownloadState the wire strings equal the names.
    w.utf8(enumNameView(state));
    json_write::putIf(w, "errorText", errorText);
    w.key("addedAt");
    // addedAt is always written, while finishedAt is written only when set.
    w.value(iso_date::formatLocal(addedAt));
    if (finishedAt) {
        w.key("finishedAt");
        w.value(iso_date::formatLocal(*finishedAt));
    }
    // Only true is written; fromJson reads a missing flag as false, so the round trip keeps the
    // value.
    if (smart)
        json_write::put(w, "smart", true);
    if (pendingDeletion)
        json_write::put(w, "pendingDeletion", true);
    w.endObject();
}

std::optional<DownloadRecord> DownloadRecord::fromJson(const json::Value &value, Instant now)
{
    if (!value.is_object())
        return std::nullopt;
    const json::Object &o = value.get_object();
    const json::Value *id = o.if_contains("id");
    // The id is the only member that must be present with the right kind.
    if (!id || !id->is_string())
        return std::nullopt;
    // A missing address reads as an empty one, and so does the empty text the record is then
    // saved with; anything else must be a readable address.
    Uri remote;
    // An absent key and an empty string both leave the default Uri.
    if (const json::Value *raw = o.if_contains("remoteURL")) {
        if (!raw->is_string())
            return std::nullopt;
        if (!raw->get_string().empty()) {
            const auto parsed = looseUri(raw);
            if (!parsed)
                return std::nullopt;
            remote = *parsed;
        }
    }

    DownloadRecord r;
    r.id = *looseString(id);
    r.playlistID = textForm(o.if_contains("playlistID"));
    r.itemID = textForm(o.if_contains("itemID"));
    // The fallback here is movie, not EnumInfo<MediaKind>::fallback, which is live.
    r.kind = enumFromWire(
        EnumInfo<MediaKind>::values, [](MediaKind k) { return wireView(k); }, o.if_contains("kind"),
        MediaKind::movie);
    // A title that is missing or not a string becomes empty.
    r.title = stringOnly(o.if_contains("title")).value_or(QString());
    r.subtitle = stringOnly(o.if_contains("subtitle"));
    r.seriesItemID = stringOnly(o.if_contains("seriesItemID"));
    r.seriesName = stringOnly(o.if_contains("seriesName"));
    r.seasonNumber = looseInt(o.if_contains("seasonNumber"));
    r.episodeNumber = looseInt(o.if_contains("episodeNumber"));
    r.remoteURL = remote;
    r.fileName = textForm(o.if_contains("fileName"));
    if (const json::Value *logo = o.if_contains("logo"); logo && logo->is_string())
        r.logo = looseUri(logo);
    r.durationSeconds = looseDouble(o.if_contains("durationSeconds"));
    // Infinite or NaN durations are dropped rather than kept.
    if (r.durationSeconds && !std::isfinite(*r.durationSeconds))
        r.durationSeconds.reset();
    // A negative or unreadable count becomes 0.
    r.totalBytes = std::max<qint64>(0, looseInt(o.if_contains("totalBytes")).value_or(0));
    r.receivedBytes = std::max<qint64>(0, looseInt(o.if_contains("receivedBytes")).value_or(0));
    // State is matched by name; any other text reads as failed.
    r.state = enumFromWire(
        EnumInfo<DownloadState>::values, [](DownloadState s) { return enumNameView(s); },
        o.if_contains("state"), DownloadState::failed);
    r.errorText = stringOnly(o.if_contains("errorText"));
    // An unreadable or non-string addedAt takes the caller's `now`.
    r.addedAt = readDate(o.if_contains("addedAt")).value_or(now);
    r.finishedAt = readDate(o.if_contains("finishedAt"));
    // Only the JSON value true counts; "true" as text or the number 1 reads as false.
    const auto exactlyTrue = [&](std::string_view key) {
        const json::Value *v = o.if_contains(key);
        return v && v->is_bool() && v->get_bool();
    };
    r.smart = exactlyTrue("smart");
    r.pendingDeletion = exactlyTrue("pendingDeletion");
    return r;
}
