/*
 * Bridges one view's list of keys to an EpgStore. follow() compares the old and new lists, and the
 * store's changed() is relayed through a single held connection that setStore() swaps.
 */
#include "state/guide_follower.h"

#include "state/epg_store.h"

GuideFollower::GuideFollower(QObject *parent)
    : QObject(parent)
{}

GuideFollower::~GuideFollower()
{
    setStore(nullptr);
}

EpgStore *GuideFollower::store() const
{
    return m_store;
}

void GuideFollower::setStore(EpgStore *store)
{
    if (store == m_store)
        return;
    disconnect(m_connection);
    if (m_store) {
        for (const EpgKey &key : std::as_const(m_keys))
            m_store->abandon(key);
    }
    // The keys are cleared even when there was no old store, so keys followed before a store is
    // set are never requested.
    m_keys.clear();
    m_store = store;
    if (m_store)
        m_connection = connect(m_store, &EpgStore::changed, this, &GuideFollower::storeChanged);
}

void GuideFollower::follow(QList<EpgKey> keys)
{
    if (m_store) {
        for (const EpgKey &key : std::as_const(m_keys)) {
            if (!keys.contains(key))
                m_store->abandon(key);
        }
        for (const EpgKey &key : std::as_const(keys)) {
            if (!m_keys.contains(key))
                m_store->request(key, m_priority);
        }
    }
    m_keys = std::move(keys);
}

void GuideFollower::storeChanged()
{
    if (!m_store || m_keys.isEmpty())
        return;
    for (const EpgKey &key : std::as_const(m_keys)) {
        // request() returns at once for loading or fresh keys, so the changed() it emits while
        // pumping does not loop back here without end.
        if (!m_store->current(key))
            m_store->request(key, m_priority);
    }
    Q_EMIT changed();
}
