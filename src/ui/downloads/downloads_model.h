#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DownloadManager;
class KeyedRowsModel;
struct DownloadRecord;
#include "ui/base/services_model.h"

// The downloads page: the storage in use and its limit, the smart-download settings, the
// downloads in progress, the ones ready to watch offline grouped by series, and the failed ones
// on a tab of their own. It follows every change of the download manager.
class DownloadsModel : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/base/keyed_rows_model.h")

    Q_PROPERTY(bool showFailed READ showFailed WRITE setShowFailed NOTIFY changed)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY changed)
    Q_PROPERTY(QString failedTabLabel READ failedTabLabel NOTIFY changed)
    Q_PROPERTY(QString failedBanner READ failedBanner NOTIFY changed)

    Q_PROPERTY(QString storageLine READ storageLine NOTIFY changed)
    Q_PROPERTY(double storageFraction READ storageFraction NOTIFY changed)
    Q_PROPERTY(QString limitText READ limitText NOTIFY changed)
    Q_PROPERTY(bool canLowerLimit READ canLowerLimit NOTIFY changed)
    Q_PROPERTY(bool canRaiseLimit READ canRaiseLimit NOTIFY changed)

    Q_PROPERTY(bool smartEnabled READ smartEnabled NOTIFY changed)
    Q_PROPERTY(int episodesAhead READ episodesAhead NOTIFY changed)
    Q_PROPERTY(bool canLowerAhead READ canLowerAhead NOTIFY changed)
    Q_PROPERTY(bool canRaiseAhead READ canRaiseAhead NOTIFY changed)
    Q_PROPERTY(bool deleteWatched READ deleteWatched NOTIFY changed)
    Q_PROPERTY(int simultaneous READ simultaneous NOTIFY changed)
    Q_PROPERTY(bool canLowerSimultaneous READ canLowerSimultaneous NOTIFY changed)
    Q_PROPERTY(bool canRaiseSimultaneous READ canRaiseSimultaneous NOTIFY changed)

    // {key, name, logo, series, initials, determinate, progress, status, canPause, canResume}
    Q_PROPERTY(KeyedRowsModel *inProgress READ inProgress CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool hasReady READ hasReady NOTIFY changed)
    Q_PROPERTY(QString readyLine READ readyLine NOTIFY changed)
    // {key, seriesName, items: [{id, name, subtitle, line, logo, series, initials}]}
    Q_PROPERTY(KeyedRowsModel *groups READ groups CONSTANT)
    // {key, name, logo, series, initials, message, expanded}
    Q_PROPERTY(KeyedRowsModel *failed READ failed CONSTANT)

public:
    explicit DownloadsModel(QObject *parent = nullptr);
    ~DownloadsModel() override;

    bool showFailed() const { return m_showFailed; }
    void setShowFailed(bool show);
    int failedCount() const;
    QString failedTabLabel() const;
    QString failedBanner() const;
    QString storageLine() const;
    double storageFraction() const;
    QString limitText() const;
    bool canLowerLimit() const;
    bool canRaiseLimit() const;
    bool smartEnabled() const;
    int episodesAhead() const;
    bool canLowerAhead() const { return episodesAhead() >= 2; }
    bool canRaiseAhead() const { return episodesAhead() <= 4; }
    bool deleteWatched() const;
    int simultaneous() const;
    bool canLowerSimultaneous() const { return simultaneous() >= 2; }
    bool canRaiseSimultaneous() const { return simultaneous() <= 2; }
    KeyedRowsModel *inProgress() const { return m_inProgress; }
    bool empty() const;
    bool hasReady() const;
    QString readyLine() const;
    KeyedRowsModel *groups() const { return m_groups; }
    KeyedRowsModel *failed() const { return m_failed; }

    // The storage stepper (-1 or +1: 5 GB), the smart downloads' settings and steppers.
    Q_INVOKABLE void stepLimit(int direction);
    Q_INVOKABLE void setSmartEnabled(bool on);
    Q_INVOKABLE void stepAhead(int direction);
    Q_INVOKABLE void setDeleteWatched(bool on);
    Q_INVOKABLE void stepSimultaneous(int direction);

    Q_INVOKABLE void pause(const QString &id);
    Q_INVOKABLE void resume(const QString &id);
    // Deletes the download at once (in-progress and failed rows; ready rows ask first).
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void retryAll();
    Q_INVOKABLE void toggleLog(const QString &id);
    // "Película · 2.5 MB. Se borrará del aparato…" for the confirmation of a ready row.
    Q_INVOKABLE QString deleteText(const QString &id) const;
    Q_INVOKABLE void playOffline(const QString &id);
    QCoro::Task<> playedOffline(QString id);

Q_SIGNALS:
    void changed();

private:
    void useServices(UiServices *services) override;
    // Tells the user in the window's notices why a download could not start or play.
    void tell(const QString &text);
    DownloadManager *manager() const;
    // The records the page shows: while the parental lock is closed, those it hides are left out.
    QList<DownloadRecord> shown(QList<DownloadRecord> records) const;
    void refresh();
    void savePreferences();
    QCoro::Task<> saving();

    bool m_showFailed = false;
    QSet<QString> m_expandedLogs;
    KeyedRowsModel *m_inProgress = nullptr;
    KeyedRowsModel *m_groups = nullptr;
    KeyedRowsModel *m_failed = nullptr;
};
