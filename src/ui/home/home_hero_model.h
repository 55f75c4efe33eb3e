#pragma once

#include "core/models/media_item.h"
#include "core/tmdb/tmdb_title.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "ui/base/services_model.h"

#include <optional>

class UiServices;

// One slide of the home page's carousel: the item's backdrop, its line of year, genres and rating
// and its plot, completed from the film database. The cached record is used at once; the basic
// one is asked for when the hero is first shown and taken when it arrives.
class HomeHeroModel : public ServicesModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("ui/base/ui_services.h")
    QML_ELEMENT

    // The slide's item (a MediaItem).
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY textsChanged)
    // The backdrop is a real one, not a poster or logo standing in for it.
    Q_PROPERTY(bool wide READ wide NOTIFY textsChanged)
    Q_PROPERTY(QString meta READ meta NOTIFY textsChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY textsChanged)
    // "Ver ahora" for a series, "Reproducir" otherwise.
    Q_PROPERTY(QString playText READ playText NOTIFY textsChanged)

public:
    explicit HomeHeroModel(QObject *parent = nullptr);
    ~HomeHeroModel() override;

    QVariant item() const { return QVariant::fromValue(m_item); }
    void setItem(const QVariant &item);

    QString backdrop() const { return m_backdrop; }
    bool wide() const { return m_wide; }
    QString meta() const { return m_meta; }
    QString plot() const { return m_plot; }
    QString playText() const { return m_playText; }

    // The film database's record the hero shows; none before one is known.
    const std::optional<TmdbTitle> &title() const { return m_title; }
    void setTitle(std::optional<TmdbTitle> title);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void itemChanged();
    void textsChanged();

private:
    void useServices(UiServices *services) override;
    void update();
    void lookUp();
    QCoro::Task<> fetch(MediaItem item, int generation);

    MediaItem m_item;
    std::optional<TmdbTitle> m_title;
    bool m_complete = false;
    // Raised whenever the item changes, so that a late answer for the old one is dropped.
    int m_generation = 0;
    QString m_backdrop;
    bool m_wide = false;
    QString m_meta;
    QString m_plot;
    QString m_playText;
};
