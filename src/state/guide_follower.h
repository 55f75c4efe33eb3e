#pragma once

#include "state/epg_key.h"

#include <QList>
#include <QObject>
#include <QPointer>

class EpgStore;

// Keeps the guides of the channels a view shows requested from the guide store: a key that joins
// is requested, one that leaves is abandoned (a fetch in flight goes on; only the queued request is
// taken back), and all are abandoned when the follower goes. On every notification of the store it
// asks again for the keys with nothing on air (the store's freshness rules decide whether that
// fetches) and then tells its owner, which draws them again.
class GuideFollower : public QObject
{
    Q_OBJECT

public:
    explicit GuideFollower(QObject *parent = nullptr);
    ~GuideFollower() override;

    // Another store: the keys are abandoned at the old one and no longer followed.
    void setStore(EpgStore *store);
    EpgStore *store() const;
    // Requests with priority (the player, the guide sheet) go ahead of those of the cards.
    void setPriority(bool priority) { m_priority = priority; }

    // The keys followed from now on.
    void follow(QList<EpgKey> keys);
    const QList<EpgKey> &keys() const { return m_keys; }

Q_SIGNALS:
    // The store changed while keys are followed.
    void changed();

private:
    void storeChanged();

    QPointer<EpgStore> m_store;
    QMetaObject::Connection m_connection;
    QList<EpgKey> m_keys;
    bool m_priority = false;
};
