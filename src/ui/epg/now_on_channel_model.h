#pragma once

#include "ui/base/services_model.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class EpgWatch;

// The line over the player about a channel's programme on air and the one after it:
// "Ahora: <title> · quedan 12 min   A continuación: <title> 21:30". Nothing while nothing is on
// air; the part about the next programme is left out when compact or when there is none.
class NowOnChannelModel : public ServicesModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY keyChanged)
    Q_PROPERTY(QString streamId READ streamId WRITE setStreamId NOTIFY keyChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY spansChanged)
    // The line's runs of text in order, each with its style: {text, dim, strong}.
    Q_PROPERTY(QVariantList spans READ spans NOTIFY spansChanged)

public:
    explicit NowOnChannelModel(QObject *parent = nullptr);
    ~NowOnChannelModel() override;

    QString playlistId() const;
    void setPlaylistId(const QString &id);
    QString streamId() const;
    void setStreamId(const QString &id);
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    EpgWatch &watch() const { return *m_watch; }

    bool shown() const { return !m_spans.isEmpty(); }
    QVariantList spans() const { return m_spans; }
    // The line as plain text.
    QString text() const;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void keyChanged();
    void compactChanged();
    void spansChanged();

private:
    void useServices(UiServices *services) override;
    void rebuild();

    EpgWatch *m_watch = nullptr;
    bool m_compact = false;
    QVariantList m_spans;
};
