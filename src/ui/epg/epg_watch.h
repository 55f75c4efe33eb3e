#pragma once

#include "state/epg_key.h"
#include "state/epg_store.h"
#include "state/guide_follower.h"
#include "ui/base/services_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Keeps one channel's guide followed (GuideFollower) while a view shows it: from when the view is
// first shown, switching when it shows another channel, until the view goes. With a key, every
// notification of the store tells the view to redraw; without one the view is drawn once.
//
// It also gives the programme on air, which is all a card needs.
class EpgWatch : public ServicesModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // The channel's key; an empty part means no key.
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY keyChanged)
    Q_PROPERTY(QString streamId READ streamId WRITE setStreamId NOTIFY keyChanged)
    // The player and the guide sheet go ahead of the cards of a grid.
    Q_PROPERTY(bool priority READ priority WRITE setPriority NOTIFY priorityChanged)
    Q_PROPERTY(bool onAir READ onAir NOTIFY currentChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentChanged)
    // How far the programme on air has run, 0 to 1, as of the last redraw.
    Q_PROPERTY(double currentProgress READ currentProgress NOTIFY currentChanged)

public:
    explicit EpgWatch(QObject *parent = nullptr);
    ~EpgWatch() override;

    // The store itself, for owners in C++; services set later replace it.
    void setStore(EpgStore *store);
    EpgStore *store() const { return m_guide.store(); }

    QString playlistId() const { return m_playlistId; }
    void setPlaylistId(const QString &id);
    QString streamId() const { return m_streamId; }
    void setStreamId(const QString &id);
    // Both parts at once; a shown view switches to it at once.
    void setKey(const std::optional<EpgKey> &key);
    std::optional<EpgKey> key() const { return m_key; }
    bool priority() const { return m_priority; }
    void setPriority(bool priority);

    bool onAir() const { return m_onAir; }
    QString currentTitle() const { return m_currentTitle; }
    double currentProgress() const { return m_currentProgress; }

    void classBegin() override {}
    // The view is shown: the key is requested.
    void componentComplete() override;

Q_SIGNALS:
    void keyChanged();
    void priorityChanged();
    void currentChanged();
    // The view's content is to be drawn again from the store.
    void refreshed();

private:
    static std::optional<EpgKey> keyOf(const QString &playlistId, const QString &streamId);
    void scheduleKey();
    void applyKey(const std::optional<EpgKey> &key);
    void useServices(UiServices *services) override;
    void followKey();
    void redraw();

    GuideFollower m_guide;
    QString m_playlistId;
    QString m_streamId;
    std::optional<EpgKey> m_key; // the key requested (once shown)
    bool m_priority = false;
    bool m_shown = false;
    bool m_keyScheduled = false;

    bool m_onAir = false;
    QString m_currentTitle;
    double m_currentProgress = 0;
};
