/*
 * Builds the screenshots' demo data from captured fixtures. The constructor points the fake panel
 * at a captured account folder, then replaces three of its answers with copies whose picture
 * addresses lead to the picture server. store() writes a rewritten channel list into the data
 * folder and stores the account and the list as playlists, keeping their ids. playlistId() and
 * markFavourites() rely on those ids, so they only give results after store() has run.
 */
#include "demo_data.h"

#include "core/data/directory_json_files.h"
#include "core/data/secret_store.h"
#include "core/data/user_data.h"
#include "core/models/playlist.h"
#include "core/util/json.h"
#include "core/util/text.h"
#include "state/app_controller.h"

#include "support/temp_dir.h"

#include <boost/json.hpp>

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace screenshots {

using namespace Qt::StringLiterals;

namespace {

using Kind = PictureServer::Kind;

// The captured account: live channels, films and series with their categories.
constexpr auto kPanelFolder = "xtream/panel-4";
// The captured channel list (Spanish channels, most of them with a logo).
constexpr auto kChannelList = "playlists/m3u-free-tv/playlist_spain.m3u8";
// This name is used both for the file written into the data folder and for the local playlist's
// file, so the two always match.
constexpr auto kChannelFileName = "canales-demo.m3u8";

// The answers whose records carry artwork, and where.
struct Artwork
{
    const char *action;
    const char *idKey;
    const char *keyPrefix;
    const char *pictureKey;
    Kind kind;
    // Series records also carry a list of backdrops.
    bool backdrops = false;
};

// The prefix and the record's id make the picture key: a film with stream_id 42 gets "movie-42".
constexpr Artwork kArtwork[] = {
    {"get_live_streams", "stream_id", "live", "stream_icon", Kind::logo},
    {"get_vod_streams", "stream_id", "movie", "stream_icon", Kind::poster},
    {"get_series", "series_id", "series", "cover", Kind::poster, true},
};

// Captures hold ids both as numbers and as strings, so 42 and "42" both give "42". Null or any
// other type gives an empty text, and withPictures then skips the record.
QString idText(const json::Value *value)
{
    if (!value)
        return {};
    if (value->is_int64())
        return QString::number(value->as_int64());
    if (value->is_uint64())
        return QString::number(value->as_uint64());
    if (value->is_string())
        return json::toQString(value->as_string());
    return {};
}

QString stringOf(const json::Value *value)
{
    return value && value->is_string() ? json::toQString(value->as_string()) : QString();
}

// The captured answer with each picture address that was there replaced by one of the picture
// server; records that came without a picture keep none, so the screens show their fallbacks.
QByteArray withPictures(const QByteArray &answer, const Artwork &artwork, const PictureServer &pictures)
{
    std::optional<json::Value> document = json::parse(answer);
    if (!document || !document->is_array())
        throw std::runtime_error(std::string("a captured panel answer is not a list: ") + artwork.action);
    for (json::Value &record : document->as_array()) {
        json::Object *object = record.if_object();
        // List entries that are not objects are left as captured.
        if (!object)
            continue;
        const QString id = idText(json::member(*object, artwork.idKey));
        const QString title = text::trimmed(stringOf(json::member(*object, "name")));
        if (id.isEmpty())
            continue;
        const QString key = QString::fromLatin1(artwork.keyPrefix) + u'-' + id;
        if (!text::trimmed(stringOf(json::member(*object, artwork.pictureKey))).isEmpty())
            (*object)[artwork.pictureKey] = json::fromQString(pictures.address(artwork.kind, key, title));
        // Whatever backdrops a series record held are replaced by a single-address list, keyed
        // like its cover but drawn as a backdrop.
        if (artwork.backdrops) {
            json::Array list;
            list.push_back(json::fromQString(pictures.address(Kind::backdrop, key, title)));
            (*object)["backdrop_path"] = std::move(list);
        }
    }
    // The answer is encoded again, so the panel serves the rewritten records.
    return json::encode(*document);
}

// The value of an attribute of an #EXTINF line ("tvg-logo"), with where it starts and ends.
struct Attribute
{
    qsizetype start = -1;
    qsizetype end = -1;
    QString value;
};

// Only the first occurrence of name=" is used. For tvg-logo="a.png" the range covers a.png,
// between the quotes. Without a closing quote the default, with start -1, is returned.
Attribute attribute(const QString &line, QStringView name)
{
    const QString opening = name.toString() + u"=\""_s;
    const qsizetype at = line.indexOf(opening);
    if (at < 0)
        return {};
    const qsizetype start = at + opening.size();
    const qsizetype end = line.indexOf(u'"', start);
    if (end < 0)
        return {};
    return {start, end, line.mid(start, end - start)};
}

} // namespace

QString localChannelList(const QString &text, const PictureServer &pictures, const QString &streamBase)
{
    QStringList out;
    // Counts the #EXTINF lines. The n-th channel's logo key is "m3u-n" and the address line after
    // it becomes streamBase/stream/n.m3u8, so each address must follow its own #EXTINF.
    int channel = 0;
    for (const QString &raw : text.split(u'\n')) {
        QString line = raw;
        // Lists saved with CRLF endings lose the carriage return here, and the output is joined
        // with bare newlines.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = text::trimmed(line);
        if (trimmed.startsWith(u"#EXTM3U")) {
            // The header is written bare, dropping any attributes it carried.
            out.append(QStringLiteral("#EXTM3U"));
        } else if (trimmed.startsWith(u"#EXTINF")) {
            ++channel;
            const Attribute logo = attribute(line, u"tvg-logo");
            if (logo.start >= 0 && !text::trimmed(logo.value).isEmpty()) {
                QString title = attribute(line, u"tvg-name").value;
                if (title.isEmpty())
                    title = text::trimmed(line.mid(line.lastIndexOf(u',') + 1));
                const QString address =
                    pictures.address(Kind::logo, QStringLiteral("m3u-") + QString::number(channel), title);
                // Only the range between the quotes is replaced, so the rest of the line is kept.
                line.replace(logo.start, logo.end - logo.start, address);
            }
            out.append(line);
        } else if (!trimmed.isEmpty() && !trimmed.startsWith(u'#')) {
            out.append(streamBase + QStringLiteral("/stream/") + QString::number(channel) +
                       QStringLiteral(".m3u8"));
        } else {
            out.append(line);
        }
    }
    return out.join(u'\n');
}

DemoData::DemoData()
    : m_panel(QStringLiteral("demo"), QStringLiteral("demo-clave"))
    , m_pictures(m_panel.server())
{
    const QString folder =
        QDir(QStringLiteral(PALIMOR_TEST_DATA_DIR)).filePath(QLatin1StringView(kPanelFolder));
    m_panel.serveFolder(folder);
    for (const Artwork &artwork : kArtwork) {
        const QByteArray captured = test_support::fixture(QString::fromLatin1(kPanelFolder) + u'/' +
                                                          QString::fromLatin1(artwork.action) + u".json"_s);
        m_panel.answer(QLatin1StringView(artwork.action), withPictures(captured, artwork, m_pictures));
    }
}

QCoro::Task<> DemoData::store(QString dataFolder, std::shared_ptr<SecureSecretStore> secrets)
{
    const QString channels =
        localChannelList(QString::fromUtf8(test_support::fixture(QLatin1StringView(kChannelList))),
                         m_pictures, m_panel.server().baseUrl());
    QFile file(QDir(dataFolder).filePath(QLatin1StringView(kChannelFileName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(channels.toUtf8()) < 0)
        throw std::runtime_error("cannot write the demo channel list");
    file.close();

    auto opening = UserData::open(std::make_shared<DirectoryJsonFiles>(dataFolder), std::move(secrets));
    std::unique_ptr<UserData> data = co_await opening;

    Playlist account;
    account.name = QStringLiteral("Panel de demostración");
    account.kind = PlaylistKind::xtream;
    account.serverURL = m_panel.serverUrl();
    account.username = m_panel.username();
    // The id comes from the Playlist as constructed and is kept before storing, so playlistId()
    // can return it later.
    m_xtreamId = account.id;
    auto addingAccount = data->addPlaylist(account, m_panel.password());
    co_await addingAccount;

    Playlist list;
    list.name = QStringLiteral("Canales de España");
    list.kind = PlaylistKind::localFile;
    list.localFileName = QLatin1StringView(kChannelFileName);
    m_m3uId = list.id;
    auto addingList = data->addPlaylist(list, QString());
    co_await addingList;

    // The task finishes only after the flush, so the playlists are written before the caller goes
    // on.
    auto flushing = data->flush();
    co_await flushing;
}

QString DemoData::playlistId(DemoPlaylist playlist) const
{
    // Any value other than xtream gives the list's id. Both are empty before store().
    return playlist == DemoPlaylist::xtream ? m_xtreamId : m_m3uId;
}

int DemoData::markFavourites(AppController &controller) const
{
    const auto content = controller.contents().constFind(m_xtreamId);
    // When the account's catalogue is not loaded, nothing is marked.
    if (content == controller.contents().constEnd())
        return 0;
    int marked = 0;
    for (const MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
        int ofKind = 0;
        for (const MediaItem &item : content->items(kind)) {
            // At most three per kind, so nine in all. Items without a logo are skipped. An item
            // that is already a favourite is counted without being toggled, since toggling would
            // unmark it.
            if (ofKind == 3)
                break;
            if (!item.logo())
                continue;
            if (!controller.data().isFavorite(m_xtreamId, item.id()))
                controller.data().toggleFavorite(m_xtreamId, item.id());
            ++ofKind;
        }
        marked += ofKind;
    }
    return marked;
}

} // namespace screenshots
