/*
 * Follows one channel's guide through a GuideFollower and reports the programme on air. Nothing is
 * followed until componentComplete marks the view as shown. After that, the string setters apply
 * the key on a queued call, while setKey applies it at once. Every redraw updates the on-air
 * fields and emits refreshed.
 */
#include "ui/epg/epg_watch.h"

#include "state/epg_store.h"
#include "ui/base/ui_services.h"

EpgWatch::EpgWatch(QObject *parent)
    : ServicesModel(parent)
{
    connect(&m_guide, &GuideFollower::changed, this, &EpgWatch::redraw);
}

EpgWatch::~EpgWatch() = default;

std::optional<EpgKey> EpgWatch::keyOf(const QString &playlistId, const QString &streamId)
{
    // If either part is empty there is no key, so a half-set key follows nothing.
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
    if (store == m_guide.store())
        return;
    m_guide.setStore(store);
    // Before the view is shown, componentComplete does the following instead.
    if (m_shown)
        followKey();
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
    m_guide.setPriority(priority);
    Q_EMIT priorityChanged();
}

void EpgWatch::scheduleKey()
{
    // Before the view is shown, the strings are only stored. A call that is already pending is not
    // queued again, because it reads both strings when it runs.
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
    // An unchanged key is not followed again, so a part that was set and then reset before the
    // queued call runs causes nothing.
    if (key == m_key)
        return;
    m_key = key;
    followKey();
}

void EpgWatch::componentComplete()
{
    if (m_shown)
        return;
    m_shown = true;
    m_key = keyOf(m_playlistId, m_streamId);
    followKey();
}

void EpgWatch::followKey()
{
    m_guide.follow(m_key ? QList<EpgKey>{*m_key} : QList<EpgKey>{});
    redraw();
}

void EpgWatch::redraw()
{
    const EpgStore *store = m_guide.store();
    const std::optional<EpgEntry> current = store ? store->current(m_key) : std::nullopt;
    const bool onAir = current.has_value();
    const QString title = current ? current->title : QString();
    const double progress = current ? store->progress(*current) : 0.0;
    // currentChanged is emitted only when one of the three values differs. refreshed is emitted
    // every time, so owners can rebuild their own content.
    if (onAir != m_onAir || title != m_currentTitle || progress != m_currentProgress) {
        m_onAir = onAir;
        m_currentTitle = title;
        m_currentProgress = progress;
        Q_EMIT currentChanged();
    }
    Q_EMIT refreshed();
}
