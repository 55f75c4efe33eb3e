/*
 * Builds the requests and stream addresses for an Xtream Codes panel, and turns its JSON list
 * answers into categories and media items. The constructor packs credentials, user agent, HTTP
 * client, timeout and limits into one immutable shared Context. Each fetch hands that Context to
 * xtream_request::fetchList, together with a URL from apiUrl and a reader for each element. The
 * readers in the anonymous namespace return none for any element without an id. They are also
 * exposed through xtream_answers, so parsing an answer already held matches parsing one just
 * fetched. Playback addresses are assembled as text from the server address and the escaped
 * credentials, then parsed back into a Uri.
 */
#include "core/xtream/xtream_client.h"

#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/util/json_helpers.h"
#include "core/util/text.h"
#include "core/xtream/xtream_answers.h"
#include "core/xtream/xtream_error.h"
#include "core/xtream/xtream_request.h"

#include <algorithm>
#include <utility>

using namespace json_helpers;

namespace {

// Catalogue data, stored and shown in Spanish whatever the interface language.
constexpr QStringView kNoName = u"Sin nombre";
constexpr QStringView kChannel = u"Canal";
constexpr QStringView kMovie = u"Pel\u00edcula";
constexpr QStringView kSeries = u"Serie";

// Gives the lower-case scheme, then "://" and the authority as the parsed address holds it; the
// server's path is added by each caller in its own way.
QString schemeAndAuthority(const Uri &server)
{
    QString s = server.scheme().toString();
    s += u"://";
    s += server.authority();
    return s;
}

// The id of a record: its loose text, untrimmed, empty when missing.
QString idText(const json::Object &object, std::string_view key)
{
    return looseString(json::member(object, key)).value_or(QString());
}

// Trims a present name; the fallback is used only when looseString yields nothing, so a name of
// only spaces ends up empty.
QString nameOf(const json::Object &object, QStringView fallback)
{
    const auto name = looseString(json::member(object, "name"));
    return name ? text::trimmed(*name) : fallback.toString();
}

// Prefers "year"; "releaseDate" is read only when "year" gives no non-empty text.
std::optional<QString> yearOf(const json::Object &object)
{
    if (auto year = looseNonEmpty(json::member(object, "year")))
        return year;
    return looseNonEmpty(json::member(object, "releaseDate"));
}

// Categories need a category_id; a missing name falls back to kNoName, and the chosen name is
// trimmed either way.
std::optional<MediaCategory> readCategory(const json::Object &o, MediaKind kind)
{
    QString id = idText(o, "category_id");
    if (id.isEmpty())
        return std::nullopt;
    const QString name = looseString(json::member(o, "category_name")).value_or(kNoName.toString());
    return MediaCategory{.id = std::move(id), .name = text::trimmed(name), .kind = kind};
}

// The fields every kind reads; none when the id is empty.
std::optional<MediaItemFields> commonFields(const json::Object &o, std::string_view idKey,
                                            std::string_view logoKey)
{
    QString id = idText(o, idKey);
    if (id.isEmpty())
        return std::nullopt;
    // idKey and logoKey differ by kind: stream_id and stream_icon for live and movies, series_id
    // and cover for series. Category and number are read the same way for all kinds.
    MediaItemFields f;
    f.streamID = std::move(id);
    f.logo = looseUri(json::member(o, logoKey));
    f.categoryID = looseNonEmpty(json::member(o, "category_id"));
    f.number = looseInt(json::member(o, "num"));
    return f;
}

std::optional<MediaItem> readLive(const json::Object &o)
{
    auto f = commonFields(o, "stream_id", "stream_icon");
    if (!f)
        return std::nullopt;
    // Prefixing the kind keeps ids distinct across kinds: stream_id "42" gives "live-42" here and
    // "movie-42" in readMovie, while streamID keeps the bare "42" for building the stream address.
    f->id = QStringLiteral("live-") + f->streamID;
    f->name = nameOf(o, kChannel);
    f->kind = MediaKind::live;
    f->epgChannelID = looseNonEmpty(json::member(o, "epg_channel_id"));
    return MediaItem(std::move(*f));
}

std::optional<MediaItem> readMovie(const json::Object &o)
{
    auto f = commonFields(o, "stream_id", "stream_icon");
    if (!f)
        return std::nullopt;
    f->id = QStringLiteral("movie-") + f->streamID;
    f->name = nameOf(o, kMovie);
    f->kind = MediaKind::movie;
    f->containerExtension = looseNonEmpty(json::member(o, "container_extension"));
    f->rating = looseDouble(json::member(o, "rating"));
    f->plot = looseNonEmpty(json::member(o, "plot"));
    f->year = yearOf(o);
    f->genre = looseNonEmpty(json::member(o, "genre"));
    // Movies take their added time from "added"; readSeries fills the same field from
    // "last_modified".
    f->addedAt = looseDouble(json::member(o, "added"));
    return MediaItem(std::move(*f));
}

std::optional<MediaItem> readSeries(const json::Object &o)
{
    auto f = commonFields(o, "series_id", "cover");
    if (!f)
        return std::nullopt;
    f->id = QStringLiteral("series-") + f->streamID;
    f->name = nameOf(o, kSeries);
    f->kind = MediaKind::series;
    f->rating = looseDouble(json::member(o, "rating"));
    f->plot = looseNonEmpty(json::member(o, "plot"));
    f->year = yearOf(o);
    f->cast = looseNonEmpty(json::member(o, "cast"));
    f->director = looseNonEmpty(json::member(o, "director"));
    f->genre = looseNonEmpty(json::member(o, "genre"));
    f->addedAt = looseDouble(json::member(o, "last_modified"));
    // backdrop_path goes through looseFirstWebUri, so at most one address is kept from it.
    f->backdrop = looseFirstWebUri(json::member(o, "backdrop_path"));
    return MediaItem(std::move(*f));
}

Uri streamUrl(const XtreamCredentials &credentials, QStringView kindSegment, const QString &fileName)
{
    QString url = schemeAndAuthority(credentials.server);
    for (const QStringView segment : credentials.server.path().split(u'/', Qt::SkipEmptyParts)) {
        url += u'/';
        url += segment;
    }
    url += u'/';
    url += kindSegment;
    url += u'/';
    url += text::percentEncoded(credentials.username);
    url += u'/';
    url += text::percentEncoded(credentials.password);
    url += u'/';
    url += text::percentEncoded(fileName);
    // Every part is either taken from a parsed address or escaped, so the text always parses.
    auto uri = Uri::parse(url);
    Q_ASSERT(uri);
    // If parsing fails in a build where Q_ASSERT does nothing, an empty Uri is returned.
    return uri.value_or(Uri());
}

QString fileName(QStringView id, const std::optional<QString> &extension)
{
    // A missing or blank extension becomes "mp4": id "7" with " mkv " gives "7.mkv", and with none
    // "7.mp4". The id is not escaped here; streamUrl escapes the whole name.
    const QString ext = extension ? text::trimmed(*extension) : QString();
    return id.toString() + u'.' + (ext.isEmpty() ? QStringLiteral("mp4") : ext);
}

} // namespace

// A null client is replaced by http_client_factory::shared(). The Context is held through a
// pointer to const, so it never changes after construction and the same object reaches every
// fetchList call.
XtreamClient::XtreamClient(XtreamCredentials credentials, QString userAgent,
                           std::shared_ptr<HttpClient> client, std::chrono::milliseconds timeout,
                           XtreamLimits limits)
    : d(std::make_shared<const xtream_request::Context>(xtream_request::Context{
          std::move(credentials), std::move(userAgent),
          client ? std::move(client) : http_client_factory::shared(), timeout, limits}))
{}

const XtreamCredentials &XtreamClient::credentials() const
{
    return d->credentials;
}

const QString &XtreamClient::userAgent() const
{
    return d->userAgent;
}

std::chrono::milliseconds XtreamClient::timeout() const
{
    return d->timeout;
}

const std::shared_ptr<HttpClient> &XtreamClient::client() const
{
    return d->client;
}

std::optional<Uri> XtreamClient::normalizedServerUrl(QStringView input)
{
    QString typed = text::trimmed(input);
    if (typed.isEmpty())
        return std::nullopt;
    if (!typed.startsWith(u"http://", Qt::CaseInsensitive) &&
        !typed.startsWith(u"https://", Qt::CaseInsensitive))
        typed.prepend(u"http://");
    const auto uri = Uri::parse(typed);
    if (!uri || uri->host().isEmpty())
        return std::nullopt;

    QStringView path = uri->path();
    // A last segment ending in .php, in any letter case, is dropped together with its slash; if
    // the path has no slash at all, the whole path goes.
    if (text::toLower(path).endsWith(u".php")) {
        const qsizetype slash = path.lastIndexOf(u'/');
        path = path.first(std::max<qsizetype>(slash, 0));
    }
    // All trailing slashes are removed, so "/panel//" becomes "/panel" and a bare "/" becomes
    // empty.
    while (path.endsWith(u'/'))
        path.chop(1);

    QString out = uri->scheme().toString();
    out += u"://";
    if (!uri->userInfo().isEmpty()) {
        out += uri->userInfo();
        out += u'@';
    }
    const QStringView host = uri->host();
    // host() drops the brackets of an IPv6 literal, so a colon in it marks one and the brackets
    // must be put back.
    const bool ipLiteral = host.contains(u':');
    if (ipLiteral)
        out += u'[';
    out += host;
    if (ipLiteral)
        out += u']';
    if (const auto port = uri->port())
        out += u':' + QString::number(*port);
    out += path;
    return Uri::parse(out);
}

// Builds the query with the credentials first, then the optional action, then the extra parameters
// sorted by name. Only one trailing slash is cut from the server path before "/player_api.php" is
// appended. Sorting a local copy makes the text independent of the caller's order, and stable_sort
// keeps repeated names in the order given.
QString XtreamClient::apiUrl(const std::optional<QString> &action,
                             QList<std::pair<QString, QString>> parameters) const
{
    const XtreamCredentials &c = d->credentials;
    QStringView basePath = c.server.path();
    if (basePath.endsWith(u'/'))
        basePath.chop(1);
    QString url = schemeAndAuthority(c.server);
    url += basePath;
    url += QStringLiteral("/player_api.php?username=") + text::formEncoded(c.username) +
           QStringLiteral("&password=") + text::formEncoded(c.password);
    if (action)
        url += QStringLiteral("&action=") + text::formEncoded(*action);
    std::stable_sort(parameters.begin(), parameters.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[name, value] : parameters)
        url += u'&' + text::formEncoded(name) + u'=' + text::formEncoded(value);
    return url;
}

QCoro::Task<QList<MediaCategory>> XtreamClient::categories(MediaKind kind, std::shared_ptr<EntryBudget> budget) const
{
    QString action;
    // Radio shares the live category list. The reader captures kind so that every category carries
    // the kind asked for.
    switch (kind) {
    case MediaKind::live:
    case MediaKind::radio:
        action = QStringLiteral("get_live_categories");
        break;
    case MediaKind::movie:
        action = QStringLiteral("get_vod_categories");
        break;
    case MediaKind::series:
        action = QStringLiteral("get_series_categories");
        break;
    }
    return xtream_request::fetchList(
        d, apiUrl(action), [kind](const json::Object &o) { return readCategory(o, kind); }, std::move(budget));
}

QCoro::Task<QList<MediaItem>> XtreamClient::liveStreams(std::shared_ptr<EntryBudget> budget) const
{
    return xtream_request::fetchList(d, apiUrl(QStringLiteral("get_live_streams")), readLive, std::move(budget));
}

QCoro::Task<QList<MediaItem>> XtreamClient::movies(std::shared_ptr<EntryBudget> budget) const
{
    return xtream_request::fetchList(d, apiUrl(QStringLiteral("get_vod_streams")), readMovie, std::move(budget));
}

QCoro::Task<QList<MediaItem>> XtreamClient::series(std::shared_ptr<EntryBudget> budget) const
{
    return xtream_request::fetchList(d, apiUrl(QStringLiteral("get_series")), readSeries, std::move(budget));
}

// The format's wire string becomes the extension of the file name.
Uri XtreamClient::liveUrl(QStringView streamId, LiveFormat format) const
{
    return streamUrl(d->credentials, u"live", streamId.toString() + u'.' + wireString(format));
}

Uri XtreamClient::movieUrl(QStringView streamId, const std::optional<QString> &extension) const
{
    return streamUrl(d->credentials, u"movie", fileName(streamId, extension));
}

// Episodes are served under the "series" segment, named by the episode id.
Uri XtreamClient::episodeUrl(QStringView episodeId, const std::optional<QString> &extension) const
{
    return streamUrl(d->credentials, u"series", fileName(episodeId, extension));
}

namespace xtream_answers {

// These wrappers give outside callers the same readers that fetchList uses, so an answer parsed
// later yields the same categories and items.
std::optional<MediaCategory> category(const json::Object &element, MediaKind kind)
{
    return readCategory(element, kind);
}

std::optional<MediaItem> liveStream(const json::Object &element)
{
    return readLive(element);
}

std::optional<MediaItem> movie(const json::Object &element)
{
    return readMovie(element);
}

std::optional<MediaItem> series(const json::Object &element)
{
    return readSeries(element);
}

} // namespace xtream_answers
