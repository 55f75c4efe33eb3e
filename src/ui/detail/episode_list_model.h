#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DownloadButtonModel;

// The episode rows of the season on show. Rows of the same episodes are refreshed in place, so
// the focus stays on its row while marks and downloads change.
class EpisodeListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the title page")

    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row
    {
        QString key; // "episode-" + the episode id
        QString title;  // "3. Piloto"
        bool resume = false;
        QString info;   // "42 min · quedan 12 min"
        QString plot;
        QString picture;
        bool watched = false;
        bool bar = false;
        double barProgress = 0;
        DownloadButtonModel *download = nullptr;

        friend bool operator==(const Row &, const Row &) = default;
    };

    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleRole,
        ResumeRole,
        InfoRole,
        PlotRole,
        PictureRole,
        WatchedRole,
        BarRole,
        BarProgressRole,
        DownloadRole,
    };
    Q_ENUM(Role)

    explicit EpisodeListModel(QObject *parent = nullptr);

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};
