#include "state/sync_manager.h"

#include "core/data/directory_json_files.h"
#include "core/data/user_data.h"
#include "core/models/media_item.h"
#include "core/models/playlist.h"
#include "core/models/playlist_content.h"
#include "core/net/http_client.h"
#include "core/net/http_client_factory.h"
#include "core/net/url_reference.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/json_helpers.h"
#include "core/util/json_writer.h"
#include "core/util/text.h"
#include "core/util/uuid.h"
#include "core/xtream/xtream_client.h"
#include "state/app_controller.h"
#include "state/update_checker.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <boost/json/monotonic_resource.hpp>

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QHash>
#include <QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

const QString SyncManager::kFile = QStringLiteral("sync.json");
const QString SyncManager::kInstallationFile = QStringLiteral("installation-id.json");
const QString SyncManager::kVersionTag = QStringLiteral("palimor-key-1");

namespace {

constexpr MediaKind kKindOrder[] = {MediaKind::live, MediaKind::radio, MediaKind::movie, MediaKind::series};

bool startsWith(std::string_view key, std::string_view prefix)
{
    return key.substr(0, prefix.size()) == prefix;
}

// Marks carry no progress: their time says when they were made, which the service uses to order
// them across devices.
bool isMark(std::string_view key)
{
    return startsWith(key, "fav:") || startsWith(key, "later:") || startsWith(key, "seen:");
}

json::Object withTime(json::Object entry, std::int64_t t)
{
    entry["t"] = t;
    return entry;
}

// Numbers compare by value (a stored 12.0 equals a fresh 12), everything else as JSON.
bool sameMember(const json::Object &a, const json::Object &b, std::string_view name)
{
    const json::Value *x = a.if_contains(name);
    const json::Value *y = b.if_contains(name);
    if (!x || !y)
        return !x && !y;
    if (x->is_number() && y->is_number())
        return x->to_number<double>() == y->to_number<double>();
    return *x == *y;
}

// What changed between the photo the service last accepted and the current one.
json::Object deltaOf(const json::Object *stored, const json::Object &photo, std::int64_t now)
{
    json::Object delta;
    if (!stored) {
        for (const auto &m : photo) {
            if (!m.value().is_object())
                continue;
            delta.emplace(m.key(), isMark(m.key()) ? withTime(m.value().get_object(), 1) : m.value());
        }
        return delta;
    }
    for (const auto &m : photo) {
        if (!m.value().is_object())
            continue;
        const json::Value *before = stored->if_contains(m.key());
        if (!before) {
            delta.emplace(m.key(), isMark(m.key()) ? withTime(m.value().get_object(), now) : m.value());
        } else if (startsWith(m.key(), "prog:")) {
            const json::Object &now_ = m.value().get_object();
            if (!before->is_object() || !sameMember(before->get_object(), now_, "pos") ||
                !sameMember(before->get_object(), now_, "t"))
                delta.emplace(m.key(), m.value());
        }
    }
    for (const auto &m : *stored) {
        if (photo.contains(m.key()))
            continue;
        json::Object tombstone;
        tombstone.emplace("t", now);
        tombstone.emplace("d", 1);
        delta.emplace(m.key(), std::move(tombstone));
    }
    return delta;
}

// The names the service shows for the favourites and watch-later items of a loaded catalogue.
UserData::Describer describerFor(const PlaylistContent *content, const UserData &data,
                                 const QString &playlistId)
{
    if (!content)
        return {};
    QSet<QString> wanted;
    for (const QString &id : data.favoriteIds(playlistId))
        wanted.insert(id);
    for (const QString &id : data.watchLaterIds(playlistId))
        wanted.insert(id);
    if (wanted.isEmpty())
        return {};
    auto described = std::make_shared<QHash<QString, json::Object>>();
    for (const MediaKind kind : kKindOrder) {
        for (const MediaItem &item : content->items(kind)) {
            if (!wanted.contains(item.id()) || described->contains(item.id()))
                continue;
            json::Object o;
            o.emplace("title", json::fromQString(item.name()));
            o.emplace("kind", json::fromQString(wireString(item.kind())));
            if (item.logo())
                o.emplace("logo", json::fromQString(item.logo()->toString()));
            if (item.containerExtension())
                o.emplace("ext", json::fromQString(*item.containerExtension()));
            described->insert(item.id(), std::move(o));
        }
    }
    return [described](const QString &itemId) -> std::optional<json::Object> {
        const auto it = described->constFind(itemId);
        if (it == described->constEnd())
            return std::nullopt;
        return *it;
    };
}

// Stream addresses of history lines from the playlist's own catalogue: the direct address of the
// first item with that id, kinds in catalogue order.
// Only the items the reply's history names are looked up, in one walk over the catalogue.
UserData::UrlFor catalogueAddresses(const PlaylistContent &content, const json::Object &entries)
{
    QHash<QString, std::optional<Uri>> byId;
    QSet<QString> wanted;
    for (const auto &m : entries) {
        if (startsWith(m.key(), "prog:"))
            wanted.insert(json::toQString(std::string_view(m.key().data(), m.key().size()).substr(5)));
    }
    for (const MediaKind kind : kKindOrder) {
        if (wanted.isEmpty())
            break;
        for (const MediaItem &item : content.items(kind)) {
            if (wanted.remove(item.id()))
                byId.insert(item.id(), item.directURL());
        }
    }
    return [byId = std::move(byId)](const QString &itemId, const std::optional<QString> &) {
        return byId.value(itemId);
    };
}

// A stored photo as the history can still hold it: of its history lines at most as many as the
// history keeps, the newest. A photo stored by an earlier version may hold every line the
// service ever sent.
json::Object withHistoryCap(const json::Object &photo)
{
    std::vector<std::int64_t> times;
    for (const auto &m : photo) {
        if (startsWith(m.key(), "prog:") && m.value().is_object())
            times.push_back(json_helpers::looseInt(m.value().get_object().if_contains("t")).value_or(0));
    }
    if (times.size() <= size_t(UserData::kHistoryLimit))
        return photo;
    // The newest kHistoryLimit: every line newer than the last of them, and as many as fit of
    // those as old as it, in the photo's order.
    std::nth_element(times.begin(), times.begin() + (UserData::kHistoryLimit - 1), times.end(),
                     std::greater<>());
    const std::int64_t last = times[UserData::kHistoryLimit - 1];
    qsizetype newer = 0;
    for (const std::int64_t t : times)
        newer += t > last ? 1 : 0;
    qsizetype sameLeft = UserData::kHistoryLimit - newer;
    json::Object kept;
    for (const auto &m : photo) {
        if (startsWith(m.key(), "prog:") && m.value().is_object()) {
            const std::int64_t t =
                json_helpers::looseInt(m.value().get_object().if_contains("t")).value_or(0);
            if (t < last || (t == last && sameLeft-- <= 0))
                continue;
        }
        kept.emplace(m.key(), m.value());
    }
    return kept;
}

// The sync reply, parsed on a worker into an arena of its own that goes with it.
struct ParsedReply
{
    boost::json::monotonic_resource arena;
    std::optional<json::Value> value;
};

UserData::UrlFor xtreamAddresses(XtreamClient client, LiveFormat liveFormat)
{
    return [client = std::move(client), liveFormat](const QString &itemId,
                                                    const std::optional<QString> &ext) -> std::optional<Uri> {
        if (itemId.startsWith(u"live-"))
            return client.liveUrl(QStringView(itemId).sliced(5), liveFormat);
        if (itemId.startsWith(u"movie-"))
            return client.movieUrl(QStringView(itemId).sliced(6), ext);
        if (itemId.startsWith(u"episode-"))
            return client.episodeUrl(QStringView(itemId).sliced(8), ext);
        return std::nullopt;
    };
}

// The exchange's request: this device's changes under the playlist's key and the account's code.
HttpRequest syncRequest(const QString &address, const QString &key, const QString &code,
                        const QString &device, json::Object entries, std::chrono::milliseconds timeout)
{
    json::Object body;
    body.emplace("key", json::fromQString(key));
    body.emplace("code", json::fromQString(code));
    body.emplace("device", json::fromQString(device));
    body.emplace("entries", std::move(entries));

    HttpRequest request;
    request.method = "POST";
    request.url = address;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = json::encode(json::Value(std::move(body)));
    request.timeouts.total = timeout;
    request.bodyLimits.maxBytes = SyncManager::kMaxReplyBytes;
    return request;
}

// The reply's bytes parsed into `reply` on a worker; whether they are JSON.
QFuture<bool> parseOnWorker(const std::shared_ptr<ParsedReply> &reply, QByteArray bytes)
{
    return QtConcurrent::run([reply, bytes = std::move(bytes)]() mutable {
        reply->value = json::parse(bytes, boost::json::storage_ptr(&reply->arena));
        bytes = QByteArray();
        return reply->value.has_value();
    });
}

// The answer merged into `state` on a worker, its history lines' addresses from `urlFor` when it
// is set, else from the catalogue.
QFuture<UserData::SyncMerge> mergeOnWorker(std::shared_ptr<ParsedReply> reply, const json::Object *answer,
                                           std::shared_ptr<UserData::UrlFor> urlFor,
                                           std::optional<PlaylistContent> content, UserData::SyncState state)
{
    return QtConcurrent::run([reply = std::move(reply), answer, urlFor = std::move(urlFor),
                              content = std::move(content), state = std::move(state)]() mutable {
        const UserData::UrlFor addresses =
            *urlFor ? *urlFor : (content ? catalogueAddresses(*content, *answer) : UserData::UrlFor());
        UserData::SyncMerge merge = UserData::mergeSync(state, *answer, addresses);
        // What the loop shares goes back to it before the result does: the last of each is
        // let go there.
        reply.reset();
        urlFor.reset();
        return merge;
    });
}

} // namespace

SyncManager::SyncManager(QString webServiceBase, QString accountCode, std::shared_ptr<HttpClient> client,
                         const Clock *clock, QObject *parent)
    : QObject(parent)
    , m_webServiceBase(std::move(webServiceBase))
    , m_accountCode(std::move(accountCode))
    , m_client(client ? std::move(client) : http_client_factory::create())
    , m_clock(clock ? clock : &Clock::system())
    , m_photos(std::make_unique<json::Object>())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { syncNow(); });
}

SyncManager::~SyncManager() = default;

SyncManager &SyncManager::shared()
{
    // Never destroyed: a pass may still be waiting when the program ends.
    static SyncManager *manager = new SyncManager;
    return *manager;
}

QString SyncManager::webServiceBase() const
{
    return m_webServiceBase.isEmpty() ? UpdateChecker::shared().webServiceBase() : m_webServiceBase;
}

QCoro::Task<> SyncManager::start(AppController &controller, std::shared_ptr<JsonFileStore> files)
{
    m_controller = &controller;
    m_files = std::move(files);
    QPointer<SyncManager> self(this);

    // Read, on a worker when the file is large, into what the manager keeps.
    auto photos = std::make_shared<json::Object>();
    try {
        const std::shared_ptr<JsonFileStore> store = m_files;
        std::function<void(const json::Value &)> consume = [photos](const json::Value &stored) {
            if (!stored.is_object())
                return;
            for (const auto &m : stored.get_object()) {
                if (m.value().is_object())
                    photos->emplace(m.key(), withHistoryCap(m.value().get_object()));
            }
        };
        auto reading = store->readWith(kFile, std::move(consume));
        co_await std::move(reading);
    } catch (const std::exception &) {
        photos->clear(); // every playlist starts again with a first exchange
    }
    if (!self)
        co_return;
    *m_photos = std::move(*photos);

    if (m_installationId.isEmpty()) {
        try {
            const std::shared_ptr<JsonFileStore> store = m_files;
            auto reading = store->read(kInstallationFile);
            const std::optional<json::Value> stored = co_await std::move(reading);
            if (stored && stored->is_string() && !stored->get_string().empty())
                m_installationId = json::toQString(stored->get_string());
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
        if (m_installationId.isEmpty()) {
            m_installationId = uuid::newUuid();
            const std::shared_ptr<JsonFileStore> store = m_files;
            const QString id = m_installationId;
            [](std::shared_ptr<JsonFileStore> store, QString id) -> QCoro::Task<> {
                try {
                    std::function<void(json::Writer &)> encode = [id](json::Writer &w) { w.value(id); };
                    auto write = store->writeWith(kInstallationFile, std::move(encode));
                    co_await std::move(write);
                } catch (const std::exception &) {
                    // Kept for this run; the next one makes another.
                }
            }(store, id);
        }
    }

    if (!m_controller)
        co_return;
    m_controller->data().onSyncableChange = [self] {
        if (self)
            self->schedule(8);
    };
    connect(m_controller.data(), &AppController::changed, this, [this] {
        if (!m_controller)
            return;
        const std::optional<QString> current = m_controller->selectedPlaylistId();
        if (current == m_lastPlaylistId)
            return;
        m_lastPlaylistId = current;
        schedule(1);
    });
    m_lastPlaylistId = m_controller->selectedPlaylistId();
    schedule(2);
}

void SyncManager::schedule(double seconds)
{
    if (m_applying || m_accountCode.isEmpty())
        return;
    m_timer.start(int(std::lround(seconds * 1000)));
}

QCoro::Task<> SyncManager::syncNow()
{
    if (m_running) {
        m_again = true;
        co_return;
    }
    QPointer<SyncManager> self(this);
    m_running = true;
    try {
        do {
            m_again = false;
            auto one = pass();
            co_await std::move(one);
            if (!self)
                co_return;
        } while (m_again);
    } catch (...) {
        // Background work fails quietly; the photos are unchanged, so the next pass sends the
        // same changes again.
        if (!self)
            co_return;
        m_again = false;
    }
    m_running = false;
}

QCoro::Task<> SyncManager::pass()
{
    if (m_accountCode.isEmpty() || !m_controller)
        co_return;
    const std::optional<Playlist> playlist = m_controller->selectedPlaylist();
    if (!playlist)
        co_return;
    const QString base = webServiceBase();
    const std::optional<QString> address =
        base.isEmpty() ? std::nullopt : url_reference::resolved(base, QStringLiteral("/v1/sync"));
    if (!address)
        co_return;

    QPointer<SyncManager> self(this);
    QString password;
    if (playlist->kind == PlaylistKind::xtream) {
        auto stored = m_controller->data().storedPassword(*playlist);
        const std::optional<QString> read = co_await stored;
        if (!self || !m_controller)
            co_return;
        // The password is part of the key: without it the marks would go to another key, one that
        // anyone who knows the panel and the user name could work out.
        if (!read)
            co_return;
        password = *read;
    }
    const std::optional<QString> key = keyFor(*playlist, password);
    if (!key)
        co_return;
    const std::string keyUtf8 = key->toStdString();

    // The catalogue may be replaced while the request is out: looked up afresh each time.
    const auto catalogue = [this, &playlist]() -> const PlaylistContent * {
        const auto it = m_controller->contents().constFind(playlist->id);
        return it == m_controller->contents().constEnd() ? nullptr : &it.value();
    };
    const quint64 changesBefore = m_controller->data().syncableChangeCount();
    const json::Object photo = m_controller->data().syncPhoto(
        playlist->id, describerFor(catalogue(), m_controller->data(), playlist->id));
    const qint64 micros = m_clock->now().micros;
    const std::int64_t now = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const json::Value *stored = m_photos->if_contains(keyUtf8);
    json::Object delta = deltaOf(stored && stored->is_object() ? &stored->get_object() : nullptr, photo, now);

    const std::shared_ptr<HttpClient> client = m_client;
    auto sending = client->send(
        syncRequest(*address, *key, m_accountCode, m_installationId, std::move(delta), m_timeout));
    HttpResponse response = co_await std::move(sending);
    auto reading = response.readAll();
    QByteArray bytes = co_await std::move(reading);
    if (!self || !m_controller)
        co_return;
    // A reply may hold a hundred thousand history lines: it is parsed, and then merged, on a
    // worker; what the loop does with it stays the size of the history.
    auto reply = std::make_shared<ParsedReply>();
    QFuture<bool> parsing = parseOnWorker(reply, std::move(bytes));
    const bool parsed = co_await parsing;
    if (!self || !m_controller)
        co_return;
    if (!parsed)
        throw std::runtime_error("the sync reply is not JSON");

    const json::Value *entries =
        reply->value->is_object() ? reply->value->get_object().if_contains("entries") : nullptr;
    if (response.statusCode() != 200 || !entries || !entries->is_object() ||
        m_controller->selectedPlaylistId() != playlist->id)
        co_return;

    UserData &data = m_controller->data();
    // The reply knows nothing of marks or history changed while it was awaited: merging it would
    // undo them, and the photo taken after the merge would keep them from ever being sent. So the
    // reply is left unmerged and one more pass sends them; its reply, which has them, is merged.
    if (data.syncableChangeCount() != changesBefore) {
        m_again = true;
        co_return;
    }
    // The catalogue is shared with the worker, which looks the reply's items up in it.
    std::optional<PlaylistContent> content;
    if (const PlaylistContent *loaded = catalogue())
        content = *loaded;
    auto urlFor = std::make_shared<UserData::UrlFor>();
    if (playlist->kind == PlaylistKind::xtream) {
        // Throws when the panel address does not read: nothing is merged then.
        *urlFor = xtreamAddresses(
            m_controller->loader().xtreamClient(*playlist, password, data.settings().userAgent),
            data.settings().liveFormat);
    }
    const json::Object *answer = &entries->get_object();
    QFuture<UserData::SyncMerge> merging =
        mergeOnWorker(reply, answer, urlFor, std::move(content), data.syncState(playlist->id));
    UserData::SyncMerge merge = co_await merging;
    if (!self || !m_controller)
        co_return;
    // The same holds for changes made while the merge ran.
    if (m_controller->selectedPlaylistId() != playlist->id)
        co_return;
    if (data.syncableChangeCount() != changesBefore) {
        m_again = true;
        co_return;
    }
    m_applying = true;
    const bool applied = data.applySyncMerge(std::move(merge));
    m_applying = false;
    if (!applied)
        co_return; // an answer beyond what a user makes: photos unchanged

    const PlaylistContent *current = catalogue();
    (*m_photos)[keyUtf8] = data.syncPhoto(playlist->id, describerFor(current, data, playlist->id));
    saveFile();
}

void SyncManager::saveFile()
{
    if (!m_files)
        return;
    [](std::shared_ptr<JsonFileStore> files, json::Value photos) -> QCoro::Task<> {
        try {
            std::function<void(json::Writer &)> encode = [photos = std::move(photos)](json::Writer &w) {
                w.value(photos);
            };
            auto write = files->writeWith(kFile, std::move(encode));
            co_await std::move(write);
        } catch (const std::exception &) {
            // The photos stay in memory; the next accepted merge writes them again.
        }
    }(m_files, json::Value(*m_photos));
}

std::optional<QString> SyncManager::keyFor(const Playlist &playlist, const QString &password)
{
    QStringList lines{kVersionTag};
    switch (playlist.kind) {
    case PlaylistKind::localFile:
        return std::nullopt;
    case PlaylistKind::remoteUrl: {
        const QString address = text::trimmed(playlist.sourceURLString);
        if (address.isEmpty())
            return std::nullopt;
        lines << QStringLiteral("m3u") << address;
        break;
    }
    case PlaylistKind::xtream:
        lines << QStringLiteral("xtream") << normalizedServer(playlist.serverURL) << playlist.username
              << password;
        break;
    }
    const QByteArray digest =
        QCryptographicHash::hash(lines.join(u'\n').toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

QString SyncManager::normalizedServer(QStringView input)
{
    QString s = text::trimmed(input);
    if (const qsizetype q = s.indexOf(u'?'); q >= 0)
        s.truncate(q);
    const QString lower = text::toLower(s);
    if (!lower.startsWith(u"http://") && !lower.startsWith(u"https://"))
        s.prepend(u"http://"_s);
    const qsizetype sep = s.indexOf(u"://");
    const QString scheme = text::toLower(QStringView(s).first(sep));
    const QStringView rest = QStringView(s).sliced(sep + 3);
    const qsizetype slash = rest.indexOf(u'/');
    QString host = text::toLower(slash < 0 ? rest : rest.first(slash));
    QString path = slash < 0 ? QString() : rest.sliced(slash).toString();
    if (scheme == u"http" && host.endsWith(u":80"))
        host.chop(3);
    else if (scheme == u"https" && host.endsWith(u":443"))
        host.chop(4);
    if (text::toLower(path).endsWith(u"/player_api.php"))
        path.chop(15);
    while (path.endsWith(u'/'))
        path.chop(1);
    return scheme + u"://"_s + host + path;
}
