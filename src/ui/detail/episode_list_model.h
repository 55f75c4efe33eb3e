#pragma once

#include "ui/base/keyed_list_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DownloadButtonModel;

// The episode rows of the season on show, applied in place by episode, so the focus stays on its
// row while marks and downloads change.
class EpisodeListModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the title page")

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

    void setRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};
