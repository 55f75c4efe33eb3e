#pragma once

#include "ui/base/services_model.h"
#include "ui/widgets/media_card_rules.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What a network picture with a fallback shows: the picture of `url`, or, when there is none or
// it failed, the fallback and, once per address, a stand-in asked for with the lookup (for films
// and series, the film database's poster). A stand-in that fails only shows the fallback.
//
// Failed addresses are the artwork loader's: a picture that failed once shows its fallback at
// once wherever it appears again during the run.
class RemotePosterModel : public ServicesModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // The picture's address; empty for none.
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // The catalogue item whose film database poster stands in; none (undefined) asks for nothing.
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    // The image source to draw; empty while the fallback is shown.
    Q_PROPERTY(QString source READ source NOTIFY stateChanged)
    Q_PROPERTY(bool showsFallback READ showsFallback NOTIFY stateChanged)
    // The stand-in address once one was found; empty before.
    Q_PROPERTY(QString alt READ alt NOTIFY stateChanged)

public:
    explicit RemotePosterModel(QObject *parent = nullptr);
    ~RemotePosterModel() override;

    const QString &url() const { return m_url; }
    void setUrl(const QString &url);
    QVariant item() const { return m_item; }
    void setItem(const QVariant &item);
    // The lookup itself, for callers in C++; setItem() replaces it.
    void setAskAlt(media_card_rules::PosterLookup lookup) { m_askAlt = std::move(lookup); }

    QString source() const { return m_source; }
    bool showsFallback() const { return m_showsFallback; }
    QString alt() const { return m_alt.value_or(QString()); }
    // The lookup was started for the current address.
    bool asked() const { return m_asked; }

    // The picture of `source` could not be shown.
    Q_INVOKABLE void pictureFailed(const QString &source);

    void classBegin() override {}
    // The poster is first shown.
    void componentComplete() override;

Q_SIGNALS:
    void urlChanged();
    void itemChanged();
    void stateChanged();

private:
    void useServices(UiServices *services) override;
    bool urlUnusable() const;
    void askAlt();
    QCoro::Task<> runLookup(media_card_rules::PosterLookup lookup, int generation);
    void update();
    QString sourceOf(const QString &address) const;
    void rebuildLookup();

    QString m_url;
    QVariant m_item;
    media_card_rules::PosterLookup m_askAlt;
    std::optional<QString> m_alt;
    bool m_asked = false;
    bool m_urlFailed = false;
    bool m_altFailed = false;
    bool m_complete = false;
    // Raised whenever the address changes, so that a late answer for the old one is dropped.
    int m_lookups = 0;

    QString m_source;
    bool m_showsFallback = true;
    QString m_reportedAlt;
};
