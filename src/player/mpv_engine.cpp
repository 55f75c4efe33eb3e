/*
 * Plays sources through one libmpv core: the constructor sets its options and starts it, open
 * loads one address as the only play-list entry, and the transport and track calls set properties
 * or send commands. libmpv reports new events through a wakeup callback on its own threads; that
 * queues one drainEvents onto this object's thread, which reads every pending event. Property
 * changes, log lines and file start and end go into m_machine and the PlayerEngine setters.
 * m_openGeneration and m_entryId tie late awaits and events to the open that started them. After
 * detach or dispose the player calls return early.
 */
#include "player/mpv_engine.h"

#include "core/text/error_text.h"
#include "core/util/address_policy.h"
#include "player/mpv_handle.h"
#include "player/mpv_options.h"
#include "player/mpv_video_surface.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <mpv/client.h>

#include <cmath>
#include <deque>
#include <stdexcept>
#include <vector>

namespace {

// How long an error end of file waits for libmpv's own error message before the machine is failed
// with the generic reason.
constexpr std::chrono::milliseconds kEndFileGrace{100};

// The observed properties, in the order they are observed (and given up).
enum Observed : uint64_t {
    // These values are passed as reply_userdata when observing; each property change event carries
    // its id back, and handlePropertyChange switches on it.
    kPause = 1,
    kCoreIdle,
    kPausedForCache,
    kEofReached,
    kTimePos,
    kDuration,
    kCacheTime,
    kVideoParams,
    kTrackList,
    kAudioBitrate,
    kSubText,
    kCurrentAo,
};

struct Observation
{
    Observed id;
    const char *name;
    mpv_format format;
};

// Observed in this order in the constructor and unobserved by id in detach. The format fixes how
// handlePropertyChange reads property->data: int for FLAG, double for DOUBLE, char* for STRING,
// mpv_node for NODE.
constexpr Observation kObservations[] = {
    {kPause, "pause", MPV_FORMAT_FLAG},
    {kCoreIdle, "core-idle", MPV_FORMAT_FLAG},
    {kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
    {kEofReached, "eof-reached", MPV_FORMAT_FLAG},
    {kTimePos, "time-pos", MPV_FORMAT_DOUBLE},
    {kDuration, "duration", MPV_FORMAT_DOUBLE},
    {kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE},
    {kVideoParams, "video-params", MPV_FORMAT_NODE},
    {kTrackList, "track-list", MPV_FORMAT_NODE},
    {kAudioBitrate, "audio-bitrate", MPV_FORMAT_DOUBLE},
    {kSubText, "sub-text", MPV_FORMAT_STRING},
    {kCurrentAo, "current-ao", MPV_FORMAT_STRING},
};

// A libmpv node of texts (a list or a map) whose storage lives as long as the builder.
class NodeBuilder
{
public:
    explicit NodeBuilder(mpv_format format)
        : m_format(format)
    {}

    // The string node points into the builder's own copy of the text, so it is valid only while
    // this builder lives.
    void add(const char *key, const QByteArray &value)
    {
        m_texts.push_back(value);
        mpv_node node{};
        node.format = MPV_FORMAT_STRING;
        node.u.string = m_texts.back().data();
        // Keys are not copied: they must be literals or otherwise outlive the builder. For list
        // builders the key is null and node() leaves the keys out.
        m_keys.push_back(const_cast<char *>(key));
        m_values.push_back(node);
    }
    // The nested node points at the nested builder's list, so `nested` must stay alive and
    // unchanged until this builder's node has been used.
    void add(const char *key, NodeBuilder &nested)
    {
        m_keys.push_back(const_cast<char *>(key));
        m_values.push_back(nested.node());
    }
    void append(const QByteArray &value) { add(nullptr, value); }

    // Refills the list header on each call because later adds may reallocate m_values. The
    // returned node is valid only until the next add or the builder's end.
    mpv_node node()
    {
        m_list.num = int(m_values.size());
        m_list.values = m_values.data();
        m_list.keys = m_format == MPV_FORMAT_NODE_MAP ? m_keys.data() : nullptr;
        mpv_node node{};
        node.format = m_format;
        node.u.list = &m_list;
        return node;
    }

private:
    mpv_format m_format;
    std::deque<QByteArray> m_texts;
    std::vector<char *> m_keys;
    std::vector<mpv_node> m_values;
    mpv_node_list m_list{};
};

// Linear search of a map node by key; null for a missing key or a node that is not a map.
const mpv_node *mapValue(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

// Takes integers, or finite doubles truncated toward zero (720.9 gives 720). NaN, infinities and
// any other kind give no value.
std::optional<qint64> intValue(const mpv_node &map, const char *key)
{
    const mpv_node *value = mapValue(map, key);
    if (!value)
        return std::nullopt;
    if (value->format == MPV_FORMAT_INT64)
        return value->u.int64;
    if (value->format == MPV_FORMAT_DOUBLE && std::isfinite(value->u.double_))
        return qint64(value->u.double_);
    return std::nullopt;
}

// Strings as they are and integers as decimal text (a track id of 3 gives "3"); any other kind
// gives an empty string.
QString textValue(const mpv_node &map, const char *key)
{
    const mpv_node *value = mapValue(map, key);
    if (!value)
        return {};
    if (value->format == MPV_FORMAT_STRING)
        return QString::fromUtf8(value->u.string);
    if (value->format == MPV_FORMAT_INT64)
        return QString::number(value->u.int64);
    return {};
}

// One MpvTrack per entry of libmpv's track-list array. Fields missing from an entry come out empty
// or unset, and a node that is not an array gives no tracks.
QList<MpvTrack> tracksFrom(const mpv_node &list)
{
    QList<MpvTrack> tracks;
    if (list.format != MPV_FORMAT_NODE_ARRAY)
        return tracks;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node &entry = list.u.list->values[i];
        tracks.append(MpvTrack{
            .id = textValue(entry, "id"),
            .type = textValue(entry, "type"),
            .title = textValue(entry, "title"),
            .lang = textValue(entry, "lang"),
            .height = intValue(entry, "demux-h"),
            .bitrate = intValue(entry, "demux-bitrate"),
        });
    }
    return tracks;
}

// Seconds to rounded milliseconds: 12.3456 gives 12346. NaN, infinities, zero and negatives give
// 0.
std::chrono::milliseconds toMilliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

// The "mpv" folder under the platform cache location, used when the options name none.
QString defaultCacheDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("mpv"));
}

// What libmpv opens: the path of a file on this machine, the encoded address otherwise.
QByteArray target(const Uri &url)
{
    // No scheme: the text as written, such as a plain path. file: addresses become local paths;
    // every other address is passed encoded.
    if (!url.hasScheme())
        return url.toString().toUtf8();
    if (url.scheme() == u"file")
        return url.toQUrl().toLocalFile().toUtf8();
    return url.toEncoded();
}

} // namespace

MpvEngine::MpvEngine(QObject *parent)
    : MpvEngine(Options{}, parent)
{}

// Options go in before mpv_initialize and properties after it. Failing to create or start libmpv
// throws, so the constructor yields no engine.
MpvEngine::MpvEngine(const Options &options, QObject *parent)
    : PlayerEngine(parent)
    , m_options(options)
{
    mpv_handle *raw = mpv_create();
    if (!raw)
        throw std::runtime_error("libmpv could not create a player");
    m_handle = std::make_shared<MpvHandle>(raw);

    const QString cacheDir = m_options.cacheDir.isEmpty() ? defaultCacheDir() : m_options.cacheDir;
    QDir().mkpath(cacheDir);
    // Video stays off while the core starts; it is set to auto below, once the output is chosen.
    mpv_set_option_string(raw, "vid", "no");
    // No scripts: the built-in youtube-dl hook would run every failing address, password included.
    mpv_set_option_string(raw, "load-scripts", "no");
    mpv_set_option_string(raw, "ytdl", "no");
    mpv_set_option_string(raw, "cache-dir", cacheDir.toUtf8().constData());
    if (!m_options.audioOutput) {
        mpv_set_option_string(raw, "ao", "null");
    } else {
        // A sound device that cannot be opened would end every file with "no sound": libmpv
        // plays on through its null output instead, and "current-ao" tells the page.
        mpv_set_option_string(raw, "audio-fallback-to-null", "yes");
        if (!m_options.audioDevice.isEmpty())
            mpv_set_option_string(raw, "audio-device", m_options.audioDevice.toUtf8().constData());
    }
    if (mpv_initialize(raw) < 0)
        throw std::runtime_error("libmpv could not start");

    // Settings libmpv takes only once running; setProperty skips any it refuses.
    for (const mpv_options::Setting &setting : mpv_options::afterInitialisation())
        setProperty(setting.name, setting.text);
    // Only warnings and worse come as log events; handleEvent passes them to m_machine.logMessage.
    mpv_request_log_messages(raw, "warn");

    // The video surface attaches.
    if (m_options.videoOutput) {
        // libmpv's render-API output, which draws through the video surface and its render
        // context.
        setProperty("vo", QStringLiteral("libmpv"));
        // "auto" also tries decoder wrappers such as V4L2 memory-to-memory, whose failure to open
        // is logged as a decoder error before libmpv falls back to software: that would fail
        // every source on machines that list such a device. The safe set falls back quietly.
        setProperty("hwdec", QStringLiteral("auto-safe"));
    }
    setProperty("vid", QStringLiteral("auto"));
    m_surface = new MpvVideoSurface(m_handle, this);

    // Kept to pass to mpv_options::forOpen on each open; empty if libmpv reports none.
    m_defaultUserAgent = propertyText("user-agent").value_or(QString());

    // The machine turns libmpv's events into a status and a log; these callbacks pass each change
    // on to the PlayerEngine setters.
    m_machine.setListeners([this](PlaybackStatus status) { setStatus(status); },
                           [this] { setLog(m_machine.log(), m_machine.lastError()); });
    for (const Observation &observation : kObservations)
        mpv_observe_property(raw, observation.id, observation.name, observation.format);

    // libmpv calls this from its own threads, possibly many times in a row. The atomic flag lets
    // only the first call since the last drain queue a drainEvents on this object's thread, so a
    // burst of events costs one queued call.
    mpv_set_wakeup_callback(
        raw,
        [](void *context) {
            auto *self = static_cast<MpvEngine *>(context);
            if (self->m_wakeupPending.exchange(true))
                return;
            QMetaObject::invokeMethod(
                self, [self] { self->drainEvents(); }, Qt::QueuedConnection);
        },
        this);
}

// Detaches, dropping this engine's reference; the core is destroyed wherever its last reference
// goes.
MpvEngine::~MpvEngine()
{
    detach();
}

VideoSurface *MpvEngine::controller() const
{
    return m_surface;
}

QCoro::Task<> MpvEngine::open(PlaybackSource source)
{
    if (m_disposed)
        co_return;
    // Each open takes a new generation, so an older open still waiting for the render context sees
    // the change and stops.
    const quint64 generation = ++m_openGeneration;
    // The entry id is cleared so start and end events of the previous file are ignored until the
    // new entry is known; track choices go back to auto.
    m_entryId = -1;
    m_selectedAudioId = m_selectedSubtitleId = m_selectedVideoId = QStringLiteral("auto");
    updateTracks();
    m_machine.opened(source.password, source.isLive);

    for (const mpv_options::Setting &setting :
         mpv_options::forOpen(source, m_options.networkTimeoutSeconds, m_defaultUserAgent)) {
        // List settings go as a node array; the builder must live until mpv_set_property returns,
        // since the node points into it.
        if (setting.list) {
            NodeBuilder list(MPV_FORMAT_NODE_ARRAY);
            for (const QString &entry : *setting.list)
                list.append(entry.toUtf8());
            mpv_node node = list.node();
            mpv_set_property(m_handle->get(), setting.name, MPV_FORMAT_NODE, &node);
        } else {
            setProperty(setting.name, setting.text);
        }
    }

    // The last gate before libmpv: whatever built the source, an address of another kind (edl:,
    // lavf:, a file a server named) is never loaded. What played before stops, and the settings
    // above left no file access behind.
    if (!address_policy::mayPlay(source.url, source.localFileAllowed)) {
        command({QByteArrayLiteral("stop")});
        m_machine.loadRefused(
            error_text::errorText(RefusedAddressError(RefusedAddressError::Use::play, source.url)));
        co_return;
    }

    // libmpv's own video output cannot load a file before the view made its render context.
    while (m_options.videoOutput && m_surface && m_surface->handle() && !m_surface->hasRenderContext()) {
        // Waits for the next change, then rechecks the whole condition. A dispose or a newer open
        // during the wait ends this open.
        auto changed = qCoro(m_surface.data(), &MpvVideoSurface::renderContextChanged);
        co_await std::move(changed);
        if (m_disposed || generation != m_openGeneration)
            co_return;
    }
    if (m_disposed || generation != m_openGeneration)
        co_return;

    // loadfile is sent as a node map, so the address and options need no quoting. The start option
    // is added only when the source gives one.
    NodeBuilder options(MPV_FORMAT_NODE_MAP);
    if (const std::optional<QString> start = mpv_options::startOption(source))
        options.add("start", start->toUtf8());
    NodeBuilder load(MPV_FORMAT_NODE_MAP);
    load.add("name", QByteArrayLiteral("loadfile"));
    load.add("url", target(source.url));
    // replace drops whatever played before, leaving this entry alone in the play list.
    load.add("flags", QByteArrayLiteral("replace"));
    load.add("options", options);
    mpv_node args = load.node();
    mpv_node result{};
    // Runs synchronously and puts the new entry's id into result, whose contents must be freed
    // with mpv_free_node_contents.
    const int loaded = mpv_command_node(m_handle->get(), &args, &result);
    if (loaded < 0) {
        m_machine.loadRefused(QString::fromUtf8(mpv_error_string(loaded)));
        co_return;
    }
    if (const std::optional<qint64> id = intValue(result, "playlist_entry_id"))
        m_entryId = *id;
    mpv_free_node_contents(&result);
    if (m_entryId < 0) {
        // The entry just loaded is the whole play list.
        int64_t id = -1;
        if (mpv_get_property(m_handle->get(), "playlist/0/id", MPV_FORMAT_INT64, &id) >= 0)
            m_entryId = id;
    }
    // The new file starts unpaused, even if the user had paused the previous one.
    m_machine.resumedByUser();
    setProperty("pause", QStringLiteral("no"));
}

void MpvEngine::play()
{
    if (m_disposed)
        return;
    // At the end libmpv holds the last frame; play then seeks back to 0 and reports that seek to
    // the machine after resuming.
    const bool fromTheEnd = m_machine.isCompleted();
    if (fromTheEnd)
        command(
            {QByteArrayLiteral("seek"), mpv_options::seekTarget(0).toUtf8(), QByteArrayLiteral("absolute")});
    setProperty("pause", QStringLiteral("no"));
    m_machine.resumedByUser();
    if (fromTheEnd)
        m_machine.seeked();
}

void MpvEngine::pause()
{
    if (m_disposed)
        return;
    m_machine.pausedByUser();
    setProperty("pause", QStringLiteral("yes"));
}

void MpvEngine::seek(std::chrono::milliseconds position)
{
    if (m_disposed)
        return;
    // libmpv pauses at the end of a file: a seek back from there plays on, as play does.
    const bool fromTheEnd = m_machine.isCompleted();
    command({QByteArrayLiteral("seek"), mpv_options::seekTarget(position.count()).toUtf8(),
             QByteArrayLiteral("absolute")});
    if (fromTheEnd) {
        setProperty("pause", QStringLiteral("no"));
        m_machine.resumedByUser();
    }
    m_machine.seeked();
}

void MpvEngine::setFit(VideoFit fit)
{
    if (m_disposed)
        return;
    // libmpv scales the picture itself: panscan crops to fill, keepaspect off distorts.
    setProperty("keepaspect", fit == VideoFit::stretch ? QStringLiteral("no") : QStringLiteral("yes"));
    // For example, stretch sets keepaspect no and panscan 0.0, fill sets keepaspect yes and
    // panscan 1.0, and any other fit sets keepaspect yes and panscan 0.0.
    setProperty("panscan", fit == VideoFit::fill ? QStringLiteral("1.0") : QStringLiteral("0.0"));
    setFitValue(fit);
}

// Finds a track of the given libmpv type ("audio", "sub", "video") in the last track list. The
// pointer is valid until m_tracks next changes.
const MpvTrack *MpvEngine::findTrack(QStringView type, const QString &id) const
{
    for (const MpvTrack &track : m_tracks) {
        if (track.type == type && track.id == id)
            return &track;
    }
    return nullptr;
}

void MpvEngine::selectAudio(const MediaTrack &track)
{
    // Ids not in the current track list are ignored, so a choice left over from an earlier file
    // selects nothing.
    if (m_disposed || !findTrack(u"audio", track.id))
        return;
    setProperty("aid", track.id);
    m_selectedAudioId = track.id;
    updateTracks();
}

void MpvEngine::selectSubtitle(const std::optional<MediaTrack> &track)
{
    if (m_disposed)
        return;
    if (!track) {
        // No track means subtitles off, libmpv's "no".
        setProperty("sid", QStringLiteral("no"));
        m_selectedSubtitleId = QStringLiteral("no");
    } else {
        if (!findTrack(u"sub", track->id))
            return;
        setProperty("sid", track->id);
        m_selectedSubtitleId = track->id;
    }
    updateTracks();
}

void MpvEngine::selectQuality(const std::optional<QString> &id)
{
    if (m_disposed)
        return;
    if (!id) {
        // No id lets libmpv pick the video track again.
        setProperty("vid", QStringLiteral("auto"));
        m_selectedVideoId = QStringLiteral("auto");
    } else {
        if (!findTrack(u"video", *id))
            return;
        setProperty("vid", *id);
        m_selectedVideoId = *id;
    }
    updateTracks();
}

QCoro::Task<> MpvEngine::dispose()
{
    // A second dispose returns at once.
    if (m_disposed)
        co_return;
    // Copied before detach drops the engine's reference, so this copy's release, and the core's
    // destruction if it is the last, happens on a worker thread.
    std::shared_ptr<MpvHandle> handle = m_handle;
    detach();
    // Destroying the core waits for its threads and audio output: not on the main loop.
    auto released = QtConcurrent::run([handle = std::move(handle)]() mutable { handle.reset(); });
    co_await released;
}

void MpvEngine::detach()
{
    // Set first so later player calls return early, whatever happens below.
    m_disposed = true;
    m_machine.close();
    if (!m_handle)
        return;
    mpv_handle *raw = m_handle->get();
    // The callback goes first so no wakeup queues work for an engine that is going away; the
    // observers and the log request follow, then playback stops.
    mpv_set_wakeup_callback(raw, nullptr, nullptr);
    for (const Observation &observation : kObservations)
        mpv_unobserve_property(raw, observation.id);
    mpv_request_log_messages(raw, "no");
    command({QByteArrayLiteral("stop")});
    // Drops only this engine's reference; the core is destroyed with the last one.
    m_handle.reset();
    if (m_surface)
        m_surface->release();
}

std::optional<QString> MpvEngine::propertyText(const char *name) const
{
    if (!m_handle)
        return std::nullopt;
    // libmpv allocates the text; it is copied, then freed with mpv_free. Null means the property
    // is unknown or unavailable.
    char *value = mpv_get_property_string(m_handle->get(), name);
    if (!value)
        return std::nullopt;
    QString text = QString::fromUtf8(value);
    mpv_free(value);
    return text;
}

bool MpvEngine::setProperty(const char *name, const QString &value)
{
    // A property libmpv refuses is skipped.
    return m_handle && mpv_set_property_string(m_handle->get(), name, value.toUtf8().constData()) >= 0;
}

// Builds libmpv's null-terminated argument array. The QByteArrays in the initializer list outlive
// the call, so the pointers stay valid.
bool MpvEngine::command(std::initializer_list<QByteArray> arguments)
{
    if (!m_handle)
        return false;
    std::vector<const char *> args;
    for (const QByteArray &argument : arguments)
        args.push_back(argument.constData());
    args.push_back(nullptr);
    return mpv_command(m_handle->get(), args.data()) >= 0;
}

void MpvEngine::drainEvents()
{
    // Cleared before reading, so a wakeup during the drain queues another pass instead of being
    // lost.
    m_wakeupPending = false;
    // Stops once detach has dropped the handle, even in the middle of a drain.
    while (m_handle) {
        // A timeout of 0 returns at once, with MPV_EVENT_NONE once the queue is empty.
        const mpv_event *event = mpv_wait_event(m_handle->get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvEngine::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        m_machine.logMessage(QString::fromUtf8(message->prefix), QString::fromUtf8(message->level),
                             QString::fromUtf8(message->text));
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        // Starts of other entries, or starts before open learned the entry id, are ignored.
        if (m_entryId >= 0 && start->playlist_entry_id == m_entryId)
            m_machine.fileStarted();
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        m_machine.playbackRestarted();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        // Only errors of the current entry count here; ends for any other reason are not failures.
        if (m_entryId < 0 || end->playlist_entry_id != m_entryId || end->reason != MPV_END_FILE_REASON_ERROR)
            break;
        // libmpv's error message usually says more and may come just after this event: it
        // gets a moment to fail the source first.
        QTimer::singleShot(
            kEndFileGrace, this,
            [this, entry = m_entryId, reason = QString::fromUtf8(mpv_error_string(end->error))] {
                // The entry id was captured, so a timer firing after a newer open has changed
                // m_entryId does nothing.
                if (entry == m_entryId)
                    m_machine.fileFailed(reason);
            });
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    default:
        break;
    }
}

void MpvEngine::handlePropertyChange(const mpv_event &event)
{
    const auto *property = static_cast<const mpv_event_property *>(event.data);
    // MPV_FORMAT_NONE means the property is unavailable now, such as a duration between files;
    // flags then read false and numbers read 0.
    const bool has = property->format != MPV_FORMAT_NONE && property->data;
    const auto flag = [&] { return has && *static_cast<const int *>(property->data) != 0; };
    const auto number = [&] { return has ? *static_cast<const double *>(property->data) : 0.0; };

    switch (event.reply_userdata) {
    case kPause:
        if (has)
            m_machine.pauseChanged(flag());
        break;
    case kCoreIdle:
        if (has)
            m_machine.coreIdleChanged(flag());
        break;
    case kPausedForCache:
        if (has)
            m_machine.pausedForCacheChanged(flag());
        break;
    case kEofReached:
        if (has)
            m_machine.eofReachedChanged(flag());
        break;
    case kTimePos:
        if (has) {
            setPosition(toMilliseconds(number()));
            m_machine.positionChanged(number());
        }
        break;
    case kDuration:
        // The duration is published even when unavailable, as 0, but the machine hears only real
        // values.
        setDuration(toMilliseconds(number()));
        if (has)
            m_machine.durationChanged(number());
        break;
    case kCacheTime:
        setBuffered(toMilliseconds(number()));
        break;
    case kVideoParams: {
        std::optional<qint64> width;
        std::optional<qint64> height;
        if (has) {
            const auto &params = *static_cast<const mpv_node *>(property->data);
            width = intValue(params, "dw");
            height = intValue(params, "dh");
            // A rotation of 90 or 270 degrees swaps the displayed size: 1920x1080 rotated by 90
            // becomes 1080x1920.
            const qint64 rotate = intValue(params, "rotate").value_or(0);
            if (rotate % 180 != 0)
                std::swap(width, height);
        }

        // Missing params give no width and no height, which clears the published size.
        setVideoSize(width, height);
        if (width)
            m_machine.videoWidthChanged(*width);
        break;
    }
    case kTrackList:
        // All tracks are replaced at once, and the published lists and selections are rebuilt from
        // them.
        m_tracks = has ? tracksFrom(*static_cast<const mpv_node *>(property->data)) : QList<MpvTrack>();
        updateTracks();
        break;
    case kAudioBitrate:
        // NaN, infinities, negatives and missing values are published as 0.
        setAudioBitrate(std::isfinite(number()) && number() > 0 ? number() : 0.0);
        break;
    case kSubText:
        // STRING-format data is a char*; an unavailable property clears the text.
        setSubtitleText(has ? QString::fromUtf8(*static_cast<char *const *>(property->data)) : QString());
        break;
    case kCurrentAo:
        // The output libmpv opened; none between files. "null" unasked is the fallback of a sound
        // device that could not be opened.
        if (has && m_options.audioOutput)
            setAudioOutputFailed(qstrcmp(*static_cast<char *const *>(property->data), "null") == 0);
        break;
    default:
        break;
    }
}

void MpvEngine::updateTracks()
{
    // The quality options are derived from m_tracks by player_mapping. chosenQuality matches the
    // libmpv selection, "auto" or a track id, against them.
    QList<QualityOption> offered = player_mapping::qualities(m_tracks);
    std::optional<QString> chosen = player_mapping::chosenQuality(m_selectedVideoId, offered);
    setTracks(std::move(offered), std::move(chosen), player_mapping::mediaTracks(m_tracks, u"audio"),
              player_mapping::mediaTracks(m_tracks, u"sub"), m_selectedAudioId, m_selectedSubtitleId);
}
