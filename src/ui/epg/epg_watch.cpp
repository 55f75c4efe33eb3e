#include "ui/epg/epg_watch.h"

#include "state/epg_store.h"
#include "ui/base/ui_services.h"

EpgWatch::EpgWatch(QObject *parent)
    : ServicesModel(parent)
{}

EpgWatch::~EpgWatch()
{
    // A fetch in flight goes on; only the queued request is taken back.
    if (m_shown && m_store)
        m_store->abandon(m_key);
}

std::optional<EpgKey> EpgWatch::keyOf(const QString &playlistId, const QString &streamId)
{
    if (playlistId.isEmpty() || streamId.isEmpty())
        return std::nullopt;
    return EpgKey{.playlistId = playlistId, .streamId = streamId};
}

void EpgWatch::useServices(UiServices *services)
{
    setStore(services ? services->guide() : nullptr);
}

void EpgWatch::setStore(EpgStore *store)
{
    if (store == m_store)
        return;
    if (m_shown && m_store)
        m_store->abandon(m_key);
    m_store = store;
    if (m_shown)
        followStore();
}

void EpgWatch::setPlaylistId(const QString &id)
{
    if (id == m_playlistId)
        return;
    m_playlistId = id;
    Q_EMIT keyChanged();
    scheduleKey();
}

void EpgWatch::setStreamId(const QString &id)
{
    if (id == m_streamId)
        return;
    m_streamId = id;
    Q_EMIT keyChanged();
    scheduleKey();
}

void EpgWatch::setKey(const std::optional<EpgKey> &key)
{
    const QString playlistId = key ? key->playlistId : QString();
    const QString streamId = key ? key->streamId : QString();
    if (playlistId == m_playlistId && streamId == m_streamId)
        return;
    m_playlistId = playlistId;
    m_streamId = streamId;
    Q_EMIT keyChanged();
    if (m_shown)
        applyKey(keyOf(m_playlistId, m_streamId));
}

void EpgWatch::setPriority(bool priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    Q_EMIT priorityChanged();
}

void EpgWatch::scheduleKey()
{
    if (!m_shown || m_keyScheduled)
        return;
    // Both parts of a key usually change together: the view switches once, after both.
    m_keyScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_keyScheduled = false;
            applyKey(keyOf(m_playlistId, m_streamId));
        },
        Qt::QueuedConnection);
}

void EpgWatch::applyKey(const std::optional<EpgKey> &key)
{
    if (key == m_key)
        return;
    if (m_store)
        m_store->abandon(m_key);
    m_key = key;
    followStore();
}

void EpgWatch::componentComplete()
{
    if (m_shown)
        return;
    m_shown = true;
    m_key = keyOf(m_playlistId, m_streamId);
    followStore();
}

void EpgWatch::followStore()
{
    disconnect(m_storeConnection);
    if (m_store && m_key) {
        m_store->request(m_key, m_priority);
        m_storeConnection = connect(m_store, &EpgStore::changed, this, &EpgWatch::storeChanged);
    }
    redraw();
}

void EpgWatch::storeChanged()
{
    if (m_store && m_key && !m_store->current(m_key))
        m_store->request(m_key, m_priority);
    redraw();
}

void EpgWatch::redraw()
{
    const std::optional<EpgEntry> current = m_store ? m_store->current(m_key) : std::nullopt;
    const bool onAir = current.has_value();
    const QString title = current ? current->title : QString();
    const double progress = current ? m_store->progress(*current) : 0.0;
    if (onAir != m_onAir || title != m_currentTitle || progress != m_currentProgress) {
        m_onAir = onAir;
        m_currentTitle = title;
        m_currentProgress = progress;
        Q_EMIT currentChanged();
    }
    Q_EMIT refreshed();
}
