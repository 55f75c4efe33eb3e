#pragma once

#include "ui/base/services_model.h"

#include <QList>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class EpgWatch;
struct EpgEntry;

// The guide sheet of one channel: its coming programmes, one row each in start order, or, with
// none, whether the guide is still loading or the channel has none. At most one row with details
// is expanded; it is remembered by the programme's id and start, so it stays expanded when the
// store redraws the list.
class ChannelGuideModel : public ServicesListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY keyChanged)
    Q_PROPERTY(QString streamId READ streamId WRITE setStreamId NOTIFY keyChanged)
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString expandedKey READ expandedKey NOTIFY expandedKeyChanged)

public:
    enum class Body { Loading, NoGuide, Programmes };
    Q_ENUM(Body)

    enum Role {
        RowKeyRole = Qt::UserRole + 1,
        TimeRangeRole, // "21:00 – 22:30"
        TitleRole,
        DetailsRole,
        HasDetailsRole,
        OnAirRole,
        ProgressRole,  // elapsed fraction of the programme on air
        RemainingRole, // "quedan 12 min" for the programme on air
        ExpandedRole,
    };
    Q_ENUM(Role)

    explicit ChannelGuideModel(QObject *parent = nullptr);
    ~ChannelGuideModel() override;

    // What a row is remembered by: the programme's id and its start in ISO 8601.
    static QString rowKey(const EpgEntry &entry);

    QString playlistId() const;
    void setPlaylistId(const QString &id);
    QString streamId() const;
    void setStreamId(const QString &id);
    EpgWatch &watch() const { return *m_watch; }

    Body body() const { return m_body; }
    QString expandedKey() const { return m_expanded.value_or(QString()); }

    // A tap on a row: a row with details expands, or collapses when it is the expanded one; a
    // row without details does nothing.
    Q_INVOKABLE void tap(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void keyChanged();
    void bodyChanged();
    void expandedKeyChanged();

private:
    void useServices(UiServices *services) override;

    struct Row
    {
        QString key;
        QString timeRange;
        QString title;
        QString details;
        bool onAir = false;
        double progress = 0;
        QString remaining;

        bool operator==(const Row &) const = default;
    };

    void rebuild();

    EpgWatch *m_watch = nullptr;
    QList<Row> m_rows;
    Body m_body = Body::Loading;
    std::optional<QString> m_expanded;
};
