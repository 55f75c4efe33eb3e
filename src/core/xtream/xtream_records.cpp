// The per-account and per-title requests of XtreamClient: the account check, series and film
// information and the short guide, with the decoding of the guide's texts and times.
#include "core/util/json_helpers.h"
#include "core/util/text.h"
#include "core/util/uuid.h"
#include "core/xtream/xtream_client.h"
#include "core/xtream/xtream_answers.h"
#include "core/xtream/xtream_error.h"
#include "core/xtream/xtream_request.h"

#include <QDate>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace json_helpers;

namespace {

// Catalogue data, stored and shown in Spanish whatever the interface language.
constexpr QStringView kUnknownStatus = u"Desconocido";
constexpr QStringView kSeasonPrefix = u"Temporada ";
constexpr QStringView kEpisodePrefix = u"Episodio ";
constexpr QStringView kUntitled = u"Sin t\u00edtulo";

// A local alias, so every reader below looks up members with the same call.
const json::Value *member(const json::Object &object, std::string_view key)
{
    return json::member(object, key);
}

// Gives null both when the key is absent and when its value is not an object, so callers test one
// pointer.
const json::Object *objectMember(const json::Object &object, std::string_view key)
{
    const json::Value *v = json::member(object, key);
    return v && v->is_object() ? &v->get_object() : nullptr;
}

// Seconds since 1970 to the nearest millisecond; none for zero, negative or unrepresentable values.
std::optional<Instant> fromEpochSeconds(std::optional<double> seconds)
{
    // `!(*seconds > 0)` also rejects NaN, since every comparison with NaN is false, and isfinite
    // rejects the infinities; so 0, -5, NaN and inf all give none.
    if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds))
        return std::nullopt;
    // Rounding keeps the millisecond part: 1714593600.4567 s becomes 1714593600457 ms.
    const double millis = std::round(*seconds * 1000.0);
    // Counts above qint64's maximum divided by 1000 are refused, so the conversion to qint64 below
    // cannot overflow.
    if (millis > double(std::numeric_limits<qint64>::max() / 1000))
        return std::nullopt;
    return Instant::fromMillis(qint64(millis));
}

// A missing value counts as 0, and values outside int are pinned to its ends: 5000000000 becomes
// 2147483647.
int clampedInt(std::optional<qint64> v)
{
    return int(
        std::clamp<qint64>(v.value_or(0), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

XtreamAccountInfo readAccount(const json::Value *answer)
{
    // The checks run in a fixed order: no object gives decoding; a missing user_info or an auth
    // that is missing or false gives authFailed; only then is the status checked.
    if (!answer || !answer->is_object())
        throw XtreamError(XtreamErrorKind::decoding);
    const json::Object *user = objectMember(answer->get_object(), "user_info");
    if (!user || !looseBool(member(*user, "auth")).value_or(false))
        throw XtreamError(XtreamErrorKind::authFailed);

    XtreamAccountInfo info;
    // A missing status takes the fallback text. That text is not an accepted status, so an account
    // with no status is refused as disabled and carries that text.
    info.status = looseString(member(*user, "status")).value_or(kUnknownStatus.toString());
    // Only the comparison is in lower case, so "Active" or "ACTIVO" pass, while the error keeps
    // the status as the panel wrote it.
    const QString status = text::toLower(info.status);
    if (status != u"active" && status != u"activo")
        throw XtreamError::accountDisabled(info.status);
    // An exp_date that is missing, zero or negative leaves expiresAt empty.
    info.expiresAt = fromEpochSeconds(looseDouble(member(*user, "exp_date")));
    info.isTrial = looseBool(member(*user, "is_trial")).value_or(false);
    info.activeConnections = clampedInt(looseInt(member(*user, "active_cons")));
    info.maxConnections = clampedInt(looseInt(member(*user, "max_connections")));
    // A missing or non-array member leaves the list empty, and entries that are not strings are
    // skipped.
    if (const json::Value *formats = member(*user, "allowed_output_formats");
        formats && formats->is_array()) {
        for (const json::Value &f : formats->get_array()) {
            if (f.is_string())
                info.allowedFormats.append(json::toQString(std::string_view(f.get_string())));
        }
    }
    return info;
}

// One episode object of a series' information, before it is placed in its season.
struct RawEpisode
{
    QString id;
    QString title;
    qint64 episodeNumber = 0;
    std::optional<qint64> season;
    QString extension;
    std::optional<QString> plot;
    std::optional<double> durationSeconds;
    std::optional<Uri> still;
};

RawEpisode readRawEpisode(const json::Object &o)
{
    // An empty static object is used when "info" is absent or not an object, so the info lookups
    // below need no null checks.
    static const json::Object kNoInfo;
    const json::Object *infoObject = objectMember(o, "info");
    const json::Object &info = infoObject ? *infoObject : kNoInfo;
    RawEpisode e;
    e.id = looseString(member(o, "id")).value_or(QString());
    e.title = text::trimmed(looseString(member(o, "title")).value_or(QString()));
    e.episodeNumber = looseInt(member(o, "episode_num")).value_or(0);
    e.season = looseInt(member(o, "season"));
    // The mp4 default applies only when looseString gives none; an extension read as empty is
    // replaced later, in readSeriesInfo.
    e.extension = looseString(member(o, "container_extension")).value_or(QStringLiteral("mp4"));
    e.plot = looseNonEmpty(member(info, "plot"));
    e.durationSeconds = looseDouble(member(info, "duration_secs"));
    // The still image falls back from movie_image to cover_big.
    e.still = looseUri(member(info, "movie_image"));
    if (!e.still)
        e.still = looseUri(member(info, "cover_big"));
    return e;
}

struct EpisodeGroup
{
    QString key;
    QList<RawEpisode> episodes;
};

QList<RawEpisode> rawEpisodesOf(const json::Array &list)
{
    QList<RawEpisode> episodes;
    // Elements that are not objects are skipped, so a group may come out with fewer episodes than
    // its list has elements.
    for (const json::Value &e : list) {
        if (e.is_object())
            episodes.append(readRawEpisode(e.get_object()));
    }
    return episodes;
}

// The groups of "episodes": an object of season keys, or a list whose positions (from 1) are the
// keys; anything else holds none.
QList<EpisodeGroup> episodeGroups(const json::Value *episodes)
{
    QList<EpisodeGroup> groups;
    if (!episodes)
        return groups;
    if (episodes->is_object()) {
        for (const auto &entry : episodes->get_object()) {
            if (entry.value().is_array())
                groups.append({json::toQString(std::string_view(entry.key())),
                               rawEpisodesOf(entry.value().get_array())});
        }
    } else if (episodes->is_array()) {
        // Every element counts a position, whether it is an array or not, so [[…], 5, […]] gives
        // the keys "1" and "3".
        qint64 position = 0;
        for (const json::Value &element : episodes->get_array()) {
            ++position;
            if (element.is_array())
                groups.append({QString::number(position), rawEpisodesOf(element.get_array())});
        }
    }
    return groups;
}

QString seasonName(qint64 number)
{
    return kSeasonPrefix.toString() + QString::number(number);
}

XtreamSeriesInfo readSeriesInfo(const json::Value *answer)
{
    if (!answer || !answer->is_object())
        throw XtreamError(XtreamErrorKind::decoding);
    const json::Object &root = answer->get_object();

    // Each entry with a readable season_number is kept, and a blank name gets the default. A later
    // entry with the same number replaces an earlier one, because QHash::insert overwrites.
    QHash<qint64, QString> names;
    if (const json::Value *seasons = member(root, "seasons"); seasons && seasons->is_array()) {
        for (const json::Value &s : seasons->get_array()) {
            if (!s.is_object())
                continue;
            const auto number = looseInt(member(s.get_object(), "season_number"));
            if (!number)
                continue;
            const QString name =
                text::trimmed(looseString(member(s.get_object(), "name")).value_or(QString()));
            names.insert(*number, name.isEmpty() ? seasonName(*number) : name);
        }
    }

    // Buckets by season number, ascending; groups that share a number are merged in group order.
    QMap<qint64, QList<Episode>> buckets;
    for (const EpisodeGroup &group : episodeGroups(member(root, "episodes"))) {
        // The season is the group key when it reads as an integer after trimming, else the first
        // episode's own season, else 1.
        qint64 season = 1;
        if (const auto key = parseIntegerText(text::trimmedView(group.key)))
            season = *key;
        else if (!group.episodes.isEmpty() && group.episodes.first().season)
            season = *group.episodes.first().season;
        // operator[] creates the bucket on first use, so a group with no episodes still yields an
        // empty season.
        QList<Episode> &bucket = buckets[season];
        for (const RawEpisode &raw : group.episodes) {
            Episode e;
            // The item id carries the "ep-" prefix, while episodeID keeps the panel's bare id.
            e.id = QStringLiteral("ep-") + raw.id;
            e.episodeID = raw.id;
            // A blank title becomes the episode prefix plus the number, so episode 4 becomes
            // "Episodio 4"; genericTitle records that it was made up.
            e.genericTitle = raw.title.isEmpty();
            e.title =
                e.genericTitle ? kEpisodePrefix.toString() + QString::number(raw.episodeNumber) : raw.title;
            // The episode's own season, when given, wins over its bucket's number, so an episode
            // may report a season other than the one it is listed under.
            e.seasonNumber = raw.season.value_or(season);
            e.episodeNumber = raw.episodeNumber;
            // An empty extension from the panel is also mapped to mp4, so every episode has one.
            e.containerExtension = raw.extension.isEmpty() ? QStringLiteral("mp4") : raw.extension;
            e.plot = raw.plot;
            e.durationSeconds = raw.durationSeconds;
            e.still = raw.still;
            bucket.append(std::move(e));
        }
    }

    XtreamSeriesInfo result;
    // QMap iterates its keys in ascending order, so seasons come out sorted by number. stable_sort
    // orders the episodes by number and keeps panel order among equal numbers.
    for (auto it = buckets.begin(); it != buckets.end(); ++it) {
        QList<Episode> episodes = std::move(it.value());
        std::stable_sort(episodes.begin(), episodes.end(), [](const Episode &a, const Episode &b) {
            return a.episodeNumber < b.episodeNumber;
        });
        result.seasons.append(Season{.id = QStringLiteral("s-") + QString::number(it.key()),
                                     .number = it.key(),
                                     .name = names.value(it.key(), seasonName(it.key())),
                                     .episodes = std::move(episodes)});
    }

    // Details are set only when "info" is an object; otherwise result.details is left as
    // constructed.
    if (const json::Object *info = objectMember(root, "info")) {
        SeriesDetails details;
        details.plot = looseNonEmpty(member(*info, "plot"));
        details.cast = looseNonEmpty(member(*info, "cast"));
        details.director = looseNonEmpty(member(*info, "director"));
        details.genre = looseNonEmpty(member(*info, "genre"));
        details.year = looseNonEmpty(member(*info, "year"));
        // The year falls back from "year" to "releaseDate" and then to "release_date", in that
        // order.
        if (!details.year)
            details.year = looseNonEmpty(member(*info, "releaseDate"));
        if (!details.year)
            details.year = looseNonEmpty(member(*info, "release_date"));
        details.rating = looseDouble(member(*info, "rating"));
        details.backdrop = looseFirstWebUri(member(*info, "backdrop_path"));
        details.cover = looseUri(member(*info, "cover"));
        result.details = std::move(details);
    }
    return result;
}

std::optional<MediaItem> readMovieDetails(const json::Value *answer, const QString &id)
{
    // There is no error here: a non-object answer, or one without an "info" object, means the
    // panel has no page for the film.
    if (!answer || !answer->is_object())
        return std::nullopt;
    const json::Object *info = objectMember(answer->get_object(), "info");
    if (!info)
        return std::nullopt;
    MediaItemFields f;
    // The item id carries the "movie-" prefix, while streamID keeps the bare id that is asked for.
    f.id = QStringLiteral("movie-") + id;
    f.streamID = id;
    f.name = looseString(member(*info, "name")).value_or(QString());
    f.kind = MediaKind::movie;
    f.logo = looseUri(member(*info, "movie_image"));
    if (!f.logo)
        f.logo = looseUri(member(*info, "cover_big"));
    // The container extension comes from "movie_data", not from "info"; without that object it
    // stays unset.
    if (const json::Object *data = objectMember(answer->get_object(), "movie_data"))
        f.containerExtension = looseNonEmpty(member(*data, "container_extension"));
    f.rating = looseDouble(member(*info, "rating"));
    f.plot = looseNonEmpty(member(*info, "plot"));
    // The plot falls back to "description", and the year to "releasedate", which is spelled
    // differently from the series keys.
    if (!f.plot)
        f.plot = looseNonEmpty(member(*info, "description"));
    f.year = looseNonEmpty(member(*info, "year"));
    if (!f.year)
        f.year = looseNonEmpty(member(*info, "releasedate"));
    f.cast = looseNonEmpty(member(*info, "cast"));
    f.director = looseNonEmpty(member(*info, "director"));
    f.genre = looseNonEmpty(member(*info, "genre"));
    f.durationSeconds = looseDouble(member(*info, "duration_secs"));
    f.backdrop = looseFirstWebUri(member(*info, "backdrop_path"));
    return MediaItem(std::move(f));
}

// A programme's start or end: the epoch seconds when positive, else the guide's date-time text.
std::optional<Instant> guideTime(const json::Object &o, std::string_view timestampKey,
                                 std::string_view textKey)
{
    // A timestamp that is missing, zero or negative falls back to the text key, which must match
    // parseUtcDateTime's exact form.
    if (auto t = fromEpochSeconds(looseDouble(member(o, timestampKey))))
        return t;
    const auto s = looseString(member(o, textKey));
    return s ? xtream_client::parseUtcDateTime(*s) : std::nullopt;
}

// A guide text, decoded when it is base64, trimmed.
QString guideText(const json::Object &o, std::string_view key)
{
    // Text that is not base64 stays as it came. Trimming comes after decoding, so spaces at either
    // end of the decoded text go as well.
    QString s = looseString(member(o, key)).value_or(QString());
    if (auto decoded = xtream_client::decodeBase64Text(s))
        s = std::move(*decoded);
    return text::trimmed(s);
}

QList<EpgEntry> readShortEpg(const json::Value *answer)
{
    QList<EpgEntry> entries;
    if (!answer || !answer->is_object())
        return entries;
    // forEachObject does nothing unless "epg_listings" is an array, and it skips elements that are
    // not objects.
    xtream_request::forEachObject(member(answer->get_object(), "epg_listings"), [&](const json::Object &o) {
        const auto start = guideTime(o, "start_timestamp", "start");
        const auto end = guideTime(o, "stop_timestamp", "end");
        // An entry is dropped when either time is missing or its end is not after its start; a
        // zero-length programme is dropped too.
        if (!start || !end || !(*start < *end))
            return;
        QString title = guideText(o, "title");
        if (title.isEmpty())
            title = kUntitled.toString();
        EpgEntry entry;
        auto id = looseString(member(o, "id"));
        // Without an id, a fresh UUID is used, so the same programme gets a different id on each
        // request.
        entry.id = id ? std::move(*id) : uuid::newUuid();
        entry.title = std::move(title);
        entry.details = guideText(o, "description");
        entry.start = *start;
        entry.end = *end;
        entries.append(std::move(entry));
    });
    // Entries are ordered by start, and stable_sort keeps panel order among programmes that start
    // together.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const EpgEntry &a, const EpgEntry &b) { return a.start < b.start; });
    return entries;
}

// A letter of the base64 alphabet or its padding.
bool isBase64Char(QChar c)
{
    // '=' is accepted as well, so padding the panel sent survives the filtering in
    // decodeBase64Text.
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' ||
           u == u'/' || u == u'=';
}

// Callers check the text's length first, so every index read here is in range.
bool isDigits(QStringView s, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    }
    return true;
}

// Only called on runs that isDigits has accepted, and with at most four digits, so n cannot
// overflow.
int number(QStringView s, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i)
        n = n * 10 + (s[i].unicode() - u'0');
    return n;
}

} // namespace

QCoro::Task<XtreamAccountInfo> XtreamClient::accountInfo() const
{
    // No action: apiUrl then builds the account-check address.
    return xtream_request::fetchAndDecode(d, apiUrl(std::nullopt), readAccount);
}

QCoro::Task<XtreamSeriesInfo> XtreamClient::seriesInfo(QString seriesId) const
{
    return xtream_request::fetchAndDecode(
        d, apiUrl(QStringLiteral("get_series_info"), {{QStringLiteral("series_id"), seriesId}}),
        readSeriesInfo);
}

QCoro::Task<std::optional<MediaItem>> XtreamClient::movieDetails(QString movieId) const
{
    // The address is built before movieId is moved into the mapper below.
    const QString url = apiUrl(QStringLiteral("get_vod_info"), {{QStringLiteral("vod_id"), movieId}});
    // The mapper owns its copy of the id, because a large answer is mapped on a worker after this
    // call has returned.
    return xtream_request::fetchAndDecode(d, url, [id = std::move(movieId)](const json::Value *answer) {
        return readMovieDetails(answer, id);
    });
}

QCoro::Task<QList<EpgEntry>> XtreamClient::shortEpg(QString streamId, int limit) const
{
    return xtream_request::fetchAndDecode(
        d,
        apiUrl(QStringLiteral("get_short_epg"), {{QStringLiteral("stream_id"), std::move(streamId)},
                                                 {QStringLiteral("limit"), QString::number(limit)}}),
        readShortEpg);
}

namespace xtream_client {

std::optional<QString> decodeBase64Text(QStringView input)
{
    QByteArray chars;
    // The three extra bytes are room for the most padding the loop below can add.
    chars.reserve(input.size() + 3);
    for (const QChar c : text::trimmedView(input)) {
        if (isBase64Char(c))
            chars += char(c.unicode());
    }
    // A text made only of other characters is not base64 of anything, not the empty text.
    if (chars.isEmpty())
        return std::nullopt;
    // Padding is filled up to the next multiple of four: 6 kept characters get two '=' to make 8.
    while (chars.size() % 4 != 0)
        chars += '=';
    // Strict decoding: padding only closes the last group and never takes more than two of its
    // characters.
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        chars, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Any strict decoding error gives none, so the caller keeps the text as it came.
    if (!result)
        return std::nullopt;
    return text::strictUtf8(result.decoded);
}

std::optional<Instant> parseUtcDateTime(QStringView input)
{
    const QStringView s = text::trimmedView(input);
    // YYYY-MM-DD hh:mm:ss
    if (s.size() != 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u' ' || s[13] != u':' || s[16] != u':')
        return std::nullopt;
    if (!isDigits(s, 0, 4) || !isDigits(s, 5, 2) || !isDigits(s, 8, 2) || !isDigits(s, 11, 2) ||
        !isDigits(s, 14, 2) || !isDigits(s, 17, 2))
        return std::nullopt;
    // QDate is invalid for days that do not exist in their month, such as the 30th of February,
    // and for year 0, so these give none.
    const QDate date(number(s, 0, 4), number(s, 5, 2), number(s, 8, 2));
    const int hour = number(s, 11, 2), minute = number(s, 14, 2), second = number(s, 17, 2);
    // Hour 24 and second 60 are refused, so no leap second is accepted.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    // Days since the epoch times 86400, plus the time of day: one day after the epoch at 01:00:00
    // gives 86400 + 3600 = 90000 s. Dates before the epoch give negative seconds.
    return Instant::fromSeconds((date.toJulianDay() - kUnixEpochJulianDay) * 86400 + hour * 3600 +
                                minute * 60 + second);
}

} // namespace xtream_client

namespace xtream_answers {

// These are the same readers the client's operations use, applied to an answer that has already
// been parsed.
XtreamAccountInfo accountInfo(const json::Value *answer)
{
    return readAccount(answer);
}

XtreamSeriesInfo seriesInfo(const json::Value *answer)
{
    return readSeriesInfo(answer);
}

std::optional<MediaItem> movieDetails(const json::Value *answer, const QString &movieId)
{
    return readMovieDetails(answer, movieId);
}

QList<EpgEntry> shortEpg(const json::Value *answer)
{
    return readShortEpg(answer);
}

} // namespace xtream_answers
