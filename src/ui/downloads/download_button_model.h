#pragma once

#include "core/models/download_record.h"
#include "core/models/playback_request.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class DownloadManager;

// The download control of one film or episode: it downloads the title and then shows and controls
// its download (pause, resume, delete after a confirmation, a fresh try after a failure). The
// round form sits in the episode rows, the pill form in a film's header.
class DownloadButtonModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the title page")

    // "download", "waiting", "pause" (a ring with a pause symbol), "resume" (the ring with a play
    // symbol), "done", "failed".
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // Tooltip of the round form.
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
    // Label of the pill form.
    Q_PROPERTY(QString label READ label NOTIFY changed)
    // What failed, for the line under the pill form: empty unless the download failed.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)

public:
    // Yields the playback request of the title, or none when it cannot be prepared.
    using Resolver = std::function<QCoro::Task<std::optional<PlaybackRequest>>()>;
    using Notify = std::function<void(const QString &)>;

    struct Params
    {
        std::optional<QString> playlistId;
        QString itemId;
        Resolver request;
        std::optional<QString> seriesName;
        std::optional<double> durationSeconds;
    };

    DownloadButtonModel(DownloadManager *downloads, Params params, Notify notify, QObject *parent = nullptr);

    void setPlaylistId(const std::optional<QString> &playlistId);
    void setDurationSeconds(const std::optional<double> &seconds);
    void setRequest(Resolver request) { m_params.request = std::move(request); }

    // The record shown: none without a playlist.
    std::optional<DownloadRecord> record() const;

    QString icon() const { return m_icon; }
    double progress() const { return m_progress; }
    QString helpText() const { return m_helpText; }
    QString failure() const;
    QString label() const { return m_label; }

    // A tap on either form.
    Q_INVOKABLE void tap();
    QCoro::Task<> tapped();
    // The user confirmed the deletion of the finished download.
    Q_INVOKABLE void confirmDelete();
    QCoro::Task<> deleteConfirmed();

    static QString iconOf(const std::optional<DownloadRecord> &record);
    static QString helpTextOf(const std::optional<DownloadRecord> &record);
    static QString labelOf(const std::optional<DownloadRecord> &record);
    // "42 %"
    static QString percent(double fraction);

Q_SIGNALS:
    void changed();
    // Asks the user whether to delete the finished download (the page's dialog).
    void confirmationRequested();

private:
    void refresh();

    QPointer<DownloadManager> m_downloads;
    Params m_params;
    Notify m_notify;
    QString m_icon;
    double m_progress = 0;
    QString m_helpText;
    bool m_failed = false;
    QString m_label;
};

// The pill in a series' header that queues every episode of the season on show.
class DownloadSeasonButtonModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the title page")

public:
    // Yields the requests of the season's episodes that could be prepared.
    using Resolver = std::function<QCoro::Task<QList<PlaybackRequest>>()>;

    DownloadSeasonButtonModel(DownloadManager *downloads, Resolver episodes, std::optional<QString> seriesName,
                              DownloadButtonModel::Notify notify, QObject *parent = nullptr);

    void setEpisodes(Resolver episodes) { m_episodes = std::move(episodes); }

    Q_INVOKABLE void tap();
    QCoro::Task<> tapped();

private:
    QPointer<DownloadManager> m_downloads;
    Resolver m_episodes;
    std::optional<QString> m_seriesName;
    DownloadButtonModel::Notify m_notify;
};
