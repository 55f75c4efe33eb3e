#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "core/models/enums.h"
#include "ui/base/services_model.h"

class MediaItem;
class MediaItemListModel;
class QQuickItem;

// The home page: which state it is in (no playlist yet, the catalogue still loading, or its
// content), the search bar's text, the carousel's slides and the rows of cards from the home feed.
class HomeModel : public ServicesModel
{
    Q_OBJECT
    Q_MOC_INCLUDE("ui/widgets/media_item_list_model.h")
    Q_MOC_INCLUDE(<QQuickItem>)
    QML_ELEMENT

public:
    enum PageState { NoPlaylist, Loading, Content };
    Q_ENUM(PageState)

private:
    // The item that shows the page: a channel opened from it plays only if it is still shown
    // once its playback is ready.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int pageState READ pageState NOTIFY stateChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY stateChanged)
    // The text typed into the search bar, and whether it holds more than blanks.
    Q_PROPERTY(QString searchInput READ searchInput NOTIFY stateChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY stateChanged)
    // The search text once typing paused.
    Q_PROPERTY(QString searchApplied READ searchApplied NOTIFY stateChanged)
    // {itemId, name, label, kind, item} of each slide.
    Q_PROPERTY(QVariantList slides READ slides NOTIFY slidesChanged)
    Q_PROPERTY(QString slidesKey READ slidesKey NOTIFY slidesChanged)
    Q_PROPERTY(MediaItemListModel *continueWatching READ continueWatching CONSTANT)
    // {label, progress, remaining} of each continue-watching card, by row.
    Q_PROPERTY(QVariantList continueInfo READ continueInfo NOTIFY rowsChanged)
    Q_PROPERTY(MediaItemListModel *premieres READ premieres CONSTANT)
    Q_PROPERTY(MediaItemListModel *newestSeries READ newestSeries CONSTANT)
    Q_PROPERTY(MediaItemListModel *newestMovies READ newestMovies CONSTANT)
    Q_PROPERTY(MediaItemListModel *suggestedSeries READ suggestedSeries CONSTANT)
    Q_PROPERTY(MediaItemListModel *suggestedMovies READ suggestedMovies CONSTANT)
    Q_PROPERTY(MediaItemListModel *channels READ channels CONSTANT)
    // The kinds as MediaKind values: the chosen one and the one shown.
    Q_PROPERTY(int premiereKind READ premiereKind NOTIFY premieresChanged)
    Q_PROPERTY(bool premieresShowSeries READ premieresShowSeries NOTIFY premieresChanged)
    Q_PROPERTY(bool hasPremiereMovies READ hasPremiereMovies NOTIFY premieresChanged)
    Q_PROPERTY(bool hasPremiereSeries READ hasPremiereSeries NOTIFY premieresChanged)

public:
    using OpenAction = std::function<void(const MediaItem &)>;

    explicit HomeModel(QObject *parent = nullptr);
    ~HomeModel() override;

    QQuickItem *page() const;
    void setPage(QQuickItem *page);
    // What opening an item does; the services' navigator unless replaced.
    void setOpenAction(OpenAction action) { m_open = std::move(action); }

    int pageState() const { return m_pageState; }
    QString loadingText() const { return m_loadingText; }
    QString searchInput() const { return m_searchInput; }
    bool searching() const { return m_searching; }
    QString searchApplied() const { return m_searchApplied; }
    QVariantList slides() const { return m_slides; }
    QString slidesKey() const { return m_slidesKey; }
    MediaItemListModel *continueWatching() const { return m_continue; }
    QVariantList continueInfo() const { return m_continueInfo; }
    MediaItemListModel *premieres() const { return m_premieres; }
    MediaItemListModel *newestSeries() const { return m_newestSeries; }
    MediaItemListModel *newestMovies() const { return m_newestMovies; }
    MediaItemListModel *suggestedSeries() const { return m_suggestedSeries; }
    MediaItemListModel *suggestedMovies() const { return m_suggestedMovies; }
    MediaItemListModel *channels() const { return m_channels; }
    int premiereKind() const { return int(m_premiereKind); }
    bool premieresShowSeries() const;
    bool hasPremiereMovies() const { return m_hasPremiereMovies; }
    bool hasPremiereSeries() const { return m_hasPremiereSeries; }

    Q_INVOKABLE void setSearch(const QString &text);
    Q_INVOKABLE void clearSearch();
    // A row's link: the section it leads to (a Section value).
    Q_INVOKABLE void showSection(int section);
    // The premieres row's chips: movies (false) or series (true).
    Q_INVOKABLE void choosePremieres(bool series);
    // Once another kind is to be shown, the premieres list keeps the old one (premiereSwitchStarted)
    // until the view, having faded it out, asks for the new one here.
    Q_INVOKABLE void showChosenPremieres();
    // The premieres row's arrow: the section of the kind shown, with its premiere category.
    Q_INVOKABLE void openPremieres();
    // Opens a card's, a slide's or a search row's item (its `item` role).
    Q_INVOKABLE void open(const QVariant &item);
    // The empty state's button: the playlist editor opens for a new playlist.
    Q_INVOKABLE void addPlaylist();
    // Takes the card's item out of the playback history of the selected playlist.
    Q_INVOKABLE void forgetFromHistory(int row);
    // The removal menu of a continue-watching card: {action, label, icon, destructive}.
    Q_INVOKABLE QVariantList continueActions(int row) const;

    // The carousel: the page its beat turns to (-1: it stays), and the page an arrow key turns to
    // from the focused outer button (-1: the key moves the focus as usual).
    Q_INVOKABLE int nextSlide(int page, int count, bool focusInside, bool pendingFocus, bool shown,
                              bool laidOut) const;
    Q_INVOKABLE int slideForKey(int key, int page, int count, bool playFocused, bool infoFocused) const;

Q_SIGNALS:
    void stateChanged();
    void slidesChanged();
    void rowsChanged();
    void premieresChanged();
    void premiereSwitchStarted();
    void pageChanged();

private:
    void useServices(UiServices *services) override;
    void refresh();
    void refreshPremieres();
    void showPremieres(MediaKind kind);

    QPointer<QQuickItem> m_page;
    OpenAction m_open;
    int m_pageState = NoPlaylist;
    QString m_loadingText;
    QString m_searchInput;
    bool m_searching = false;
    QString m_searchApplied;
    QVariantList m_slides;
    QString m_slidesKey;
    QVariantList m_continueInfo;
    MediaItemListModel *m_continue = nullptr;
    MediaItemListModel *m_premieres = nullptr;
    MediaItemListModel *m_newestSeries = nullptr;
    MediaItemListModel *m_newestMovies = nullptr;
    MediaItemListModel *m_suggestedSeries = nullptr;
    MediaItemListModel *m_suggestedMovies = nullptr;
    MediaItemListModel *m_channels = nullptr;
    MediaKind m_premiereKind = MediaKind::movie;
    // The kind the premieres list holds, and whether it waits to be switched to the visible one.
    MediaKind m_premiereListKind = MediaKind::movie;
    bool m_premiereSwitchPending = false;
    bool m_hasPremiereMovies = false;
    bool m_hasPremiereSeries = false;
};
