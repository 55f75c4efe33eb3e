#pragma once

#include "core/models/media_item.h"
#include "core/models/season.h"
#include "core/models/series_details.h"
#include "core/tmdb/tmdb_episode.h"
#include "core/tmdb/tmdb_title.h"
#include "core/xtream/xtream_client.h"
#include "ui/detail/detail_rules.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class DownloadButtonModel;
class DownloadSeasonButtonModel;
class EpisodeListModel;
class KeyedRowsModel;
class UiServices;

// The title page of a film or series: the header made of the account's details, the catalogue
// item and the film database (in that order of preference), its buttons, and for a series the
// seasons and episodes. Everything follows the controller's notifications while the page is
// shown; answers that arrive after it closed are dropped. It plays through the player launcher and
// tells the user through the window's notices.
class DetailModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator's title-page factory")
    Q_MOC_INCLUDE("ui/detail/episode_list_model.h")
    Q_MOC_INCLUDE("ui/downloads/download_button_model.h")
    Q_MOC_INCLUDE("ui/base/keyed_rows_model.h")

    Q_PROPERTY(bool isSeries READ isSeries CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString tagline READ tagline NOTIFY viewChanged)
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY viewChanged)
    Q_PROPERTY(bool hasRating READ hasRating NOTIFY viewChanged)
    // "full", "half" or "empty" per star drawn.
    Q_PROPERTY(QStringList ratingStars READ ratingStars NOTIFY viewChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY viewChanged)
    // The source label and the vote count, as in "TMDB (1532)".
    Q_PROPERTY(QString ratingNote READ ratingNote NOTIFY viewChanged)
    Q_PROPERTY(QStringList genres READ genres NOTIFY viewChanged)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY viewChanged)
    Q_PROPERTY(double progress READ progress NOTIFY viewChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY viewChanged)
    Q_PROPERTY(bool hasMainButton READ hasMainButton NOTIFY viewChanged)
    Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY viewChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY viewChanged)
    Q_PROPERTY(QString directorLabel READ directorLabel NOTIFY viewChanged)
    Q_PROPERTY(QString directorText READ directorText NOTIFY viewChanged)
    // {name, character, photo, initials} of the first 20 people.
    Q_PROPERTY(QVariantList cast READ cast NOTIFY viewChanged)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY viewChanged)
    Q_PROPERTY(bool backdropWide READ backdropWide NOTIFY viewChanged)
    Q_PROPERTY(bool canMark READ canMark NOTIFY viewChanged)
    Q_PROPERTY(bool favourite READ favourite NOTIFY viewChanged)
    Q_PROPERTY(bool inWatchLater READ inWatchLater NOTIFY viewChanged)
    Q_PROPERTY(bool hasTrailer READ hasTrailer NOTIFY viewChanged)

    // The episode list of a series.
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(bool noSeasons READ noSeasons NOTIFY viewChanged)
    // {key, name, selected} of every season, when there are at least two.
    Q_PROPERTY(KeyedRowsModel *seasonChips READ seasonChips CONSTANT)
    Q_PROPERTY(QString seasonName READ seasonName NOTIFY viewChanged)
    Q_PROPERTY(QString seasonCounts READ seasonCounts NOTIFY viewChanged)
    Q_PROPERTY(EpisodeListModel *episodes READ episodes CONSTANT)

    // A film's download button (none for a series) and a series' season button (shown while it
    // has a season).
    Q_PROPERTY(DownloadButtonModel *movieDownload READ movieDownload CONSTANT)
    Q_PROPERTY(DownloadSeasonButtonModel *seasonDownload READ seasonDownload CONSTANT)
    Q_PROPERTY(bool hasSeasonDownload READ hasSeasonDownload NOTIFY viewChanged)

public:
    // Where the page's details come from; left empty, from the controller and its film database.
    struct Sources
    {
        std::function<QCoro::Task<XtreamSeriesInfo>(MediaItem)> seriesInfo;
        std::function<QCoro::Task<std::optional<MediaItem>>(MediaItem)> movieDetails;
        std::function<std::optional<TmdbTitle>(const MediaItem &)> tmdbCached;
        std::function<QCoro::Task<std::optional<TmdbTitle>>(MediaItem)> tmdbFull;
        std::function<QCoro::Task<std::optional<TmdbTitle>>(MediaItem)> tmdbBasic;
        std::function<QCoro::Task<QMap<qint64, TmdbEpisode>>(qint64 seriesId, qint64 season)> tmdbEpisodes;
    };

    DetailModel(UiServices *services, MediaItem item, QObject *parent = nullptr, Sources sources = {});
    ~DetailModel() override;

    // The page is shown: the details are asked for. Once only.
    Q_INVOKABLE void start();
    // The page was removed; nothing changes after this.
    Q_INVOKABLE void close();
    bool isClosed() const { return m_closed; }

    // The main button: the film, or the series' next episode.
    Q_INVOKABLE void playMain();
    Q_INVOKABLE void playEpisodeAt(int row);
    QCoro::Task<> playMovie();
    QCoro::Task<> playEpisode(Episode episode);
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void toggleWatchLater();
    Q_INVOKABLE void openTrailer();
    // A genre chip: the section of the item's kind filtered by the genre (the page asks the
    // window to close the pages above the shell).
    Q_INVOKABLE void browseGenre(const QString &genre);
    Q_INVOKABLE void selectSeason(int index);
    QCoro::Task<> seasonChosen(int index);
    // The entries of an episode's menu: {action, label, destructive}; empty without a playlist.
    Q_INVOKABLE QVariantList episodeMenu(int row) const;
    Q_INVOKABLE void runEpisodeAction(int row, const QString &action);

    // The page's state, for the tests.
    const MediaItem &item() const { return m_item; }
    const QList<Season> &seasons() const { return m_seasons; }
    std::optional<Season> selectedSeason() const { return m_selectedSeason; }
    const QMap<qint64, TmdbEpisode> &tmdbEpisodes() const { return m_tmdbEpisodes; }
    const std::optional<TmdbTitle> &tmdb() const { return m_tmdb; }
    // The first load of the page has ended (details, series information, film database).
    bool loaded() const { return m_loaded; }
    // The episode the main button plays, for a series.
    std::optional<Episode> nextEpisode() const { return m_next; }
    std::optional<Episode> episodeAt(int row) const;

    bool isSeries() const { return m_item.kind() == MediaKind::series; }
    QString title() const { return m_item.name(); }
    QString tagline() const { return m_view.tagline; }
    QString metaLine() const { return m_view.metaLine; }
    bool hasRating() const { return m_view.hasRating; }
    QStringList ratingStars() const { return m_view.ratingStars; }
    QString ratingText() const { return m_view.ratingText; }
    QString ratingNote() const { return m_view.ratingNote; }
    QStringList genres() const { return m_view.genres; }
    bool hasProgress() const { return m_view.hasProgress; }
    double progress() const { return m_view.progress; }
    QString progressText() const { return m_view.progressText; }
    bool hasMainButton() const { return m_view.hasMainButton; }
    QString mainLabel() const { return m_view.mainLabel; }
    QString plot() const { return m_view.plot; }
    QString directorLabel() const { return m_view.directorLabel; }
    QString directorText() const { return m_view.directorText; }
    QVariantList cast() const { return m_view.cast; }
    QString backdrop() const { return m_view.backdrop; }
    bool backdropWide() const { return m_view.backdropWide; }
    bool canMark() const { return m_view.canMark; }
    bool favourite() const { return m_view.favourite; }
    bool inWatchLater() const { return m_view.inWatchLater; }
    bool hasTrailer() const { return m_view.hasTrailer; }
    bool loading() const { return m_view.loading; }
    QString errorText() const { return m_view.errorText; }
    bool noSeasons() const { return m_view.noSeasons; }
    KeyedRowsModel *seasonChips() const { return m_seasonChips; }
    QString seasonName() const { return m_view.seasonName; }
    QString seasonCounts() const { return m_view.seasonCounts; }
    EpisodeListModel *episodes() const { return m_episodes; }
    DownloadButtonModel *movieDownload() const { return m_movieDownload; }
    DownloadSeasonButtonModel *seasonDownload() const { return m_seasonDownload; }
    bool hasSeasonDownload() const { return m_view.hasSeasonDownload; }

Q_SIGNALS:
    void viewChanged();
    void closed();
    // A genre was chosen: the pages above the shell close.
    void genreBrowsed();
    // Asks whether to delete a finished download of this download button.
    void deleteConfirmationRequested(DownloadButtonModel *button);

private:
    struct View
    {
        QString tagline, metaLine;
        bool hasRating = false;
        QStringList ratingStars;
        QString ratingText, ratingNote;
        QStringList genres;
        bool hasProgress = false;
        double progress = 0;
        QString progressText;
        bool hasMainButton = false;
        QString mainLabel, plot, directorLabel, directorText;
        QVariantList cast;
        QString backdrop;
        bool backdropWide = true;
        bool canMark = false, favourite = false, inWatchLater = false, hasTrailer = false;
        bool loading = false;
        QString errorText;
        bool noSeasons = false;
        QString seasonName, seasonCounts;
        bool hasSeasonDownload = false;

        friend bool operator==(const View &, const View &) = default;
    };

    QCoro::Task<> load();
    QCoro::Task<> loadTmdb();
    QCoro::Task<> loadMovie();
    QCoro::Task<> loadSeries();
    QCoro::Task<> loadTmdbEpisodes();
    void recompute();
    // The season list and the episodes of the season shown, into `v` and the page's lists.
    void recomputeEpisodes(View &v, const std::optional<detail_rules::Pending> &pending,
                           const QString &fallbackPicture);
    std::optional<QString> playlistId() const;
    // The season the list shows: the chosen one, else the first.
    std::optional<Season> shownSeason() const;
    std::optional<TmdbEpisode> tmdbEpisodeOf(const Episode &episode) const;
    DownloadButtonModel *downloadFor(const Episode &episode);
    void notify(const QString &text);

    QPointer<UiServices> m_services;
    MediaItem m_item;
    Sources m_sources;
    bool m_started = false;
    bool m_closed = false;
    bool m_loaded = false;

    QList<Season> m_seasons;
    std::optional<Season> m_selectedSeason;
    std::optional<MediaItem> m_movieDetails;
    std::optional<SeriesDetails> m_seriesDetails;
    std::optional<TmdbTitle> m_tmdb;
    QMap<qint64, TmdbEpisode> m_tmdbEpisodes;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<Episode> m_next;

    View m_view;
    KeyedRowsModel *m_seasonChips = nullptr;
    EpisodeListModel *m_episodes = nullptr;
    DownloadButtonModel *m_movieDownload = nullptr;
    DownloadSeasonButtonModel *m_seasonDownload = nullptr;
    QHash<QString, DownloadButtonModel *> m_episodeDownloads;
};
