#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "core/models/enums.h"
#include "core/models/media_item.h"
#include "ui/base/services_model.h"

class MediaItemListModel;

// The home page's search results for the applied search text: the movies and series that match,
// in two sections with the better-ranked one first, or the no-result message with a few
// suggestions, or the request for a second letter.
class GlobalSearchModel : public ServicesModel
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/widgets/media_item_list_model.h")
    QML_ELEMENT

public:
    enum Outcome { TooShort, NoHits, Hits };
    Q_ENUM(Outcome)

private:
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int outcome READ outcome NOTIFY resultsChanged)
    // "Sin resultados para “…”".
    Q_PROPERTY(QString noHitsTitle READ noHitsTitle NOTIFY resultsChanged)
    // The sections in the order shown; a section without hits has no title and no rows.
    Q_PROPERTY(QString firstTitle READ firstTitle NOTIFY resultsChanged)
    Q_PROPERTY(QString firstTotal READ firstTotal NOTIFY resultsChanged)
    Q_PROPERTY(QString firstMore READ firstMore NOTIFY resultsChanged)
    Q_PROPERTY(MediaItemListModel *first READ first CONSTANT)
    Q_PROPERTY(QString secondTitle READ secondTitle NOTIFY resultsChanged)
    Q_PROPERTY(QString secondTotal READ secondTotal NOTIFY resultsChanged)
    Q_PROPERTY(QString secondMore READ secondMore NOTIFY resultsChanged)
    Q_PROPERTY(MediaItemListModel *second READ second CONSTANT)
    // Shown with the no-result message.
    Q_PROPERTY(MediaItemListModel *suggestions READ suggestions CONSTANT)

public:
    explicit GlobalSearchModel(QObject *parent = nullptr);
    ~GlobalSearchModel() override;

    QString query() const { return m_query; }
    void setQuery(const QString &query);

    int outcome() const { return m_outcome; }
    QString noHitsTitle() const { return m_noHitsTitle; }
    QString firstTitle() const { return m_first.title; }
    QString firstTotal() const { return m_first.total; }
    QString firstMore() const { return m_first.more; }
    MediaItemListModel *first() const { return m_first.rows; }
    QString secondTitle() const { return m_second.title; }
    QString secondTotal() const { return m_second.total; }
    QString secondMore() const { return m_second.more; }
    MediaItemListModel *second() const { return m_second.rows; }
    MediaItemListModel *suggestions() const { return m_suggestions; }

    // What a result row shows beside the name: its year (four digits) and its rating (one
    // decimal), each empty when it has none.
    Q_INVOKABLE QString yearOf(const QVariant &item) const;
    Q_INVOKABLE QString ratingOf(const QVariant &item) const;
    // A row's kind tag reads "Serie" for a series and "Película" for anything else.
    Q_INVOKABLE bool isSeries(int kind) const { return MediaKind(kind) == MediaKind::series; }
    // The grid's columns and the width of a row, for the width available.
    Q_INVOKABLE int columnsFor(double width) const;
    Q_INVOKABLE double tileWidthFor(double width) const;

Q_SIGNALS:
    void queryChanged();
    void resultsChanged();

private:
    void useServices(UiServices *services) override;
    struct Section
    {
        QString title;
        QString total;
        QString more;
        MediaItemListModel *rows = nullptr;
    };
    // What a search's answer depends on. Every notification of the controller rebuilds the
    // results; a search over a big catalogue is run again only when one of these changed.
    struct SearchInputs
    {
        QString query;
        std::optional<QString> playlistId;
        const void *content = nullptr;
        qint64 updatedAt = 0;
        qsizetype movies = 0;
        qsizetype series = 0;
        bool parental = false;
        qsizetype blocked = 0;
        QList<MediaItem> suggestions;
        bool operator==(const SearchInputs &) const = default;
    };
    void refresh();

    std::optional<SearchInputs> m_searched;
    QString m_query;
    int m_outcome = TooShort;
    QString m_noHitsTitle;
    Section m_first;
    Section m_second;
    MediaItemListModel *m_suggestions = nullptr;
};
