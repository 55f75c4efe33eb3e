#include "ui/detail/detail_model.h"

#include "core/catalog/genre_text.h"
#include "core/catalog/library_view.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/text/display_text.h"
#include "core/text/episode_title.h"
#include "core/text/error_text.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/text.h"
#include "data/download_manager.h"
#include "state/app_controller.h"
#include "state/playback_service.h"
#include "ui/base/keyed_rows_model.h"
#include "ui/base/notices.h"
#include "ui/base/ui_services.h"
#include "ui/detail/detail_rules.h"
#include "ui/detail/episode_list_model.h"
#include "ui/downloads/download_button_model.h"
#include "ui/player/player_launcher.h"
#include "ui/player/player_queues.h"
#include "ui/widgets/media_card_rules.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

namespace {

QCoro::Task<> runAlone(QCoro::Task<> task)
{
    co_await task;
}

QString textOf(const std::optional<Uri> &uri)
{
    return uri ? uri->toString() : QString();
}

DetailModel::Sources controllerSources(QPointer<AppController> controller)
{
    DetailModel::Sources s;
    s.seriesInfo = [controller](MediaItem item) -> QCoro::Task<XtreamSeriesInfo> {
        return controller->loadSeriesInfo(std::move(item));
    };
    s.movieDetails = [controller](MediaItem item) { return controller->loadMovieDetails(std::move(item)); };
    s.tmdbCached = [controller](const MediaItem &item) -> std::optional<TmdbTitle> {
        return controller ? controller->tmdb().cached(item) : std::nullopt;
    };
    s.tmdbFull = [controller](MediaItem item) { return controller->tmdb().full(std::move(item)); };
    s.tmdbBasic = [controller](MediaItem item) { return controller->tmdb().basic(std::move(item)); };
    s.tmdbEpisodes = [controller](qint64 id, qint64 season) { return controller->tmdb().episodes(id, season); };
    return s;
}

// The requests of prepared jobs; a job that fails to prepare is left out.
QCoro::Task<std::optional<PlaybackRequest>> movieRequest(QPointer<AppController> controller, MediaItem item)
{
    if (!controller)
        co_return std::nullopt;
    const std::optional<PlaybackJob> job = co_await controller->jobFor(std::move(item));
    if (!job)
        co_return std::nullopt;
    co_return job->request;
}

QCoro::Task<std::optional<PlaybackRequest>> episodeRequest(QPointer<AppController> controller, Episode episode,
                                                           MediaItem series)
{
    if (!controller)
        co_return std::nullopt;
    const std::optional<PlaybackJob> job = co_await controller->jobForEpisode(std::move(episode), std::move(series));
    if (!job)
        co_return std::nullopt;
    co_return job->request;
}

QCoro::Task<QList<PlaybackRequest>> seasonRequests(QPointer<AppController> controller, QList<Episode> episodes,
                                                   MediaItem series)
{
    QList<PlaybackRequest> out;
    for (const Episode &episode : episodes) {
        if (!controller)
            break;
        std::optional<PlaybackJob> job;
        try {
            job = co_await controller->jobForEpisode(episode, series);
        } catch (const std::exception &) {
            // An episode that cannot be prepared is left out, as one without a job.
        }
        if (job)
            out.append(job->request);
    }
    co_return out;
}

} // namespace

DetailModel::DetailModel(UiServices *services, MediaItem item, QObject *parent, Sources sources)
    : QObject(parent)
    , m_services(services)
    , m_item(std::move(item))
    , m_sources(std::move(sources))
    , m_seasonChips(new KeyedRowsModel({"key", "name", "selected"}, this))
    , m_episodes(new EpisodeListModel(this))
{
    AppController *controller = services ? services->controller() : nullptr;
    const Sources defaults = controllerSources(controller);
    if (!m_sources.seriesInfo)
        m_sources.seriesInfo = defaults.seriesInfo;
    if (!m_sources.movieDetails)
        m_sources.movieDetails = defaults.movieDetails;
    if (!m_sources.tmdbCached)
        m_sources.tmdbCached = defaults.tmdbCached;
    if (!m_sources.tmdbFull)
        m_sources.tmdbFull = defaults.tmdbFull;
    if (!m_sources.tmdbBasic)
        m_sources.tmdbBasic = defaults.tmdbBasic;
    if (!m_sources.tmdbEpisodes)
        m_sources.tmdbEpisodes = defaults.tmdbEpisodes;

    DownloadManager *downloads = services ? services->downloads() : nullptr;
    const auto notifier = [this](const QString &text) { notify(text); };
    if (isSeries()) {
        m_seasonDownload = new DownloadSeasonButtonModel(downloads, {}, m_item.name(), notifier, this);
    } else {
        QPointer<AppController> c(controller);
        DownloadButtonModel::Params params;
        params.playlistId = playlistId();
        params.itemId = m_item.id();
        params.durationSeconds = m_item.durationSeconds();
        params.request = [c, item = m_item] { return movieRequest(c, item); };
        m_movieDownload = new DownloadButtonModel(downloads, std::move(params), notifier, this);
        connect(m_movieDownload, &DownloadButtonModel::confirmationRequested, this,
                [this] { Q_EMIT deleteConfirmationRequested(m_movieDownload); });
    }
    if (controller)
        connect(controller, &AppController::changed, this, &DetailModel::recompute);
    connect(Localized::shared(), &Localized::languageChanged, this, &DetailModel::recompute);
    recompute();
}

DetailModel::~DetailModel() = default;

std::optional<QString> DetailModel::playlistId() const
{
    AppController *controller = m_services ? m_services->controller() : nullptr;
    return controller ? controller->selectedPlaylistId() : std::nullopt;
}

void DetailModel::notify(const QString &text)
{
    if (!m_closed && m_services)
        m_services->notices().show(text);
}

void DetailModel::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    if (m_sources.tmdbCached)
        m_tmdb = m_sources.tmdbCached(m_item);
    recompute();
    (void)runAlone(load());
}

void DetailModel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (AppController *controller = m_services ? m_services->controller() : nullptr)
        disconnect(controller, nullptr, this, nullptr);
    Q_EMIT closed();
}

QCoro::Task<> DetailModel::load()
{
    QPointer<DetailModel> self(this);
    (void)runAlone(loadTmdb());
    if (isSeries())
        co_await loadSeries();
    else
        co_await loadMovie();
    if (self)
        m_loaded = true;
}

QCoro::Task<> DetailModel::loadTmdb()
{
    QPointer<DetailModel> self(this);
    std::optional<TmdbTitle> record;
    try {
        record = co_await m_sources.tmdbFull(m_item);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || m_closed || !record)
        co_return;
    m_tmdb = std::move(record);
    recompute();
}

QCoro::Task<> DetailModel::loadMovie()
{
    QPointer<DetailModel> self(this);
    std::optional<MediaItem> details;
    try {
        details = co_await m_sources.movieDetails(m_item);
    } catch (const std::exception &) {
    }
    if (!self || m_closed || !details)
        co_return;
    m_movieDetails = std::move(details);
    recompute();
}

QCoro::Task<> DetailModel::loadSeries()
{
    QPointer<DetailModel> self(this);
    m_loading = true;
    recompute();
    bool failed = false;
    XtreamSeriesInfo info;
    try {
        info = co_await m_sources.seriesInfo(m_item);
    } catch (const std::exception &e) {
        if (!self || m_closed)
            co_return;
        m_error = error_text::errorText(e);
        failed = true;
    }
    if (!self || m_closed)
        co_return;
    if (!failed) {
        m_seasons = info.seasons;
        m_seriesDetails = info.details;
        m_selectedSeason.reset();
        std::optional<UserData::SeasonEpisode> pending;
        if (const std::optional<QString> pid = playlistId(); pid && m_services && m_services->controller())
            pending = m_services->controller()->data().pendingEpisode(*pid, m_item);
        for (const Season &season : m_seasons) {
            if (pending && season.number == pending->season) {
                m_selectedSeason = season;
                break;
            }
        }
        if (!m_selectedSeason && !m_seasons.isEmpty())
            m_selectedSeason = m_seasons.constFirst();
    }
    m_loading = false;
    recompute();
    if (!failed)
        co_await loadTmdbEpisodes();
}

QCoro::Task<> DetailModel::loadTmdbEpisodes()
{
    QPointer<DetailModel> self(this);
    if (!m_selectedSeason)
        co_return;
    // The answer belongs to this season; it replaces nothing once another one is shown.
    const Season asked = *m_selectedSeason;
    std::optional<TmdbTitle> record;
    try {
        record = co_await m_sources.tmdbBasic(m_item);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || m_closed || !record || !record->isSeries)
        co_return;
    QMap<qint64, TmdbEpisode> episodes;
    try {
        episodes = co_await m_sources.tmdbEpisodes(record->id, asked.number);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || m_closed || m_selectedSeason != asked)
        co_return;
    m_tmdbEpisodes = std::move(episodes);
    recompute();
}

void DetailModel::selectSeason(int index)
{
    (void)runAlone(seasonChosen(index));
}

QCoro::Task<> DetailModel::seasonChosen(int index)
{
    if (m_closed || index < 0 || index >= m_seasons.size())
        co_return;
    m_selectedSeason = m_seasons.at(index);
    m_tmdbEpisodes.clear();
    recompute();
    co_await loadTmdbEpisodes();
}

std::optional<Season> DetailModel::shownSeason() const
{
    if (m_selectedSeason)
        return m_selectedSeason;
    if (!m_seasons.isEmpty())
        return m_seasons.constFirst();
    return std::nullopt;
}

std::optional<TmdbEpisode> DetailModel::tmdbEpisodeOf(const Episode &episode) const
{
    // The film database's episodes are those of the season on show.
    const std::optional<Season> shown = shownSeason();
    if (!shown || !shown->episodes.contains(episode))
        return std::nullopt;
    const auto found = m_tmdbEpisodes.constFind(episode.episodeNumber);
    if (found == m_tmdbEpisodes.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<Episode> DetailModel::episodeAt(int row) const
{
    const std::optional<Season> shown = shownSeason();
    if (!shown || row < 0 || row >= shown->episodes.size())
        return std::nullopt;
    return shown->episodes.at(row);
}

DownloadButtonModel *DetailModel::downloadFor(const Episode &episode)
{
    const QString key = episode.itemId();
    if (DownloadButtonModel *existing = m_episodeDownloads.value(key))
        return existing;
    QPointer<AppController> controller(m_services ? m_services->controller() : nullptr);
    DownloadButtonModel::Params params;
    params.playlistId = playlistId();
    params.itemId = key;
    params.seriesName = m_item.name();
    params.request = [controller, episode, series = m_item] { return episodeRequest(controller, episode, series); };
    auto *button = new DownloadButtonModel(m_services ? m_services->downloads() : nullptr, std::move(params),
                                           [this](const QString &text) { notify(text); }, this);
    connect(button, &DownloadButtonModel::confirmationRequested, this,
            [this, button] { Q_EMIT deleteConfirmationRequested(button); });
    m_episodeDownloads.insert(key, button);
    return button;
}

void DetailModel::recompute()
{
    if (m_closed)
        return;
    AppController *controller = m_services ? m_services->controller() : nullptr;
    const UserData *data = controller ? &controller->data() : nullptr;
    const std::optional<QString> pid = playlistId();
    const RatingScale scale = controller ? controller->settings().ratingScale : RatingScale::ten;
    const MediaItem *details = m_movieDetails ? &*m_movieDetails : nullptr;
    const SeriesDetails *series = m_seriesDetails ? &*m_seriesDetails : nullptr;
    static const std::optional<QString> none;
    const auto of = [](const auto *source, auto member) -> const std::optional<QString> & {
        return source ? std::invoke(member, *source) : none;
    };
    using detail_rules::firstText;

    View v;
    if (m_tmdb && m_tmdb->tagline)
        v.tagline = text::trimmed(*m_tmdb->tagline);

    // Backdrop: a real one from any source, else the logo standing in.
    std::optional<Uri> backdrop = m_tmdb ? m_tmdb->backdrop : std::nullopt;
    if (!backdrop && details)
        backdrop = details->backdrop();
    if (!backdrop)
        backdrop = m_item.backdrop();
    if (!backdrop && series)
        backdrop = series->backdrop;
    v.backdrop = backdrop ? backdrop->toString() : textOf(m_item.logo());
    v.backdropWide = backdrop.has_value();

    // Meta line.
    QStringList meta;
    if (const auto year = display_text::year(m_item.year(), display_text::OtherYearText::kept,
                                             [&] { return m_tmdb ? m_tmdb->year : std::nullopt; }))
        meta.append(*year);
    if (isSeries() && !m_seasons.isEmpty())
        meta.append(detail_rules::seasonCount(m_seasons.size()));
    if (!isSeries()) {
        const std::optional<double> seconds =
            details && details->durationSeconds() ? details->durationSeconds() : m_item.durationSeconds();
        std::optional<QString> duration = episode_title::duration(seconds);
        if (!duration && m_tmdb && m_tmdb->runtime && *m_tmdb->runtime >= 1)
            duration = episode_title::duration(double(*m_tmdb->runtime) * 60);
        if (duration)
            meta.append(*duration);
    }
    v.metaLine = meta.join(QStringLiteral("  ·  "));

    // Rating.
    if (const auto r = detail_rules::rating(m_tmdb ? m_tmdb->rating : std::nullopt, m_item.rating())) {
        v.hasRating = true;
        v.ratingStars = detail_rules::stars(r->value, scale);
        v.ratingText = display_text::rating(r->value, scale, display_text::RatingForm::withScale);
        QStringList note;
        if (r->label)
            note.append(*r->label);
        if (m_tmdb && m_tmdb->voteCount && *m_tmdb->voteCount > 0)
            note.append(u'(' + QString::number(*m_tmdb->voteCount) + u')');
        v.ratingNote = note.join(u' ');
    }

    // Genres.
    QStringList genres;
    if (m_tmdb && !m_tmdb->genres.isEmpty()) {
        genres = m_tmdb->genres;
    } else {
        for (const std::optional<QString> *text : {&of(details, &MediaItem::genre), &m_item.genre(),
                                                   series ? &series->genre : &none}) {
            if (*text) {
                genres = genre_text::namesOf(*text);
                break;
            }
        }
    }
    v.genres = genres.mid(0, 5);

    // Plot, cast and director.
    const std::optional<QString> overview = m_tmdb ? m_tmdb->overview : std::nullopt;
    v.plot = firstText({&of(details, &MediaItem::plot), &m_item.plot(), series ? &series->plot : &none, &overview})
                 .value_or(QString());
    const std::optional<QString> castText =
        firstText({&of(details, &MediaItem::cast), &m_item.cast(), series ? &series->cast : &none});
    std::optional<QString> director =
        firstText({&of(details, &MediaItem::director), &m_item.director(), series ? &series->director : &none});
    if (!director && m_tmdb && !m_tmdb->directors.isEmpty())
        director = m_tmdb->directors.join(QStringLiteral(", "));
    const QList<TmdbPerson> people = detail_rules::people(m_tmdb ? m_tmdb->cast : QList<TmdbPerson>{}, castText);
    if (director) {
        v.directorLabel = localized::tr(isSeries() ? u"Creación" : u"Dirección");
        v.directorText = *director;
    }
    for (const TmdbPerson &person : people.mid(0, 20)) {
        v.cast.append(QVariantMap{{QStringLiteral("name"), person.name},
                                  {QStringLiteral("character"), person.character.value_or(QString())},
                                  {QStringLiteral("photo"), textOf(person.photo)},
                                  {QStringLiteral("initials"), media_card_rules::initialsOf(person.name)}});
    }

    // Marks.
    v.canMark = pid.has_value() && data;
    if (v.canMark) {
        v.favourite = data->isFavorite(*pid, m_item.id());
        v.inWatchLater = data->isInWatchLater(*pid, m_item.id());
    }
    v.hasTrailer = m_tmdb && !m_tmdb->trailerCandidates().isEmpty() && m_services &&
                   detail_rules::trailerAddress(m_services->trailerSite(), m_tmdb->trailerCandidates().constFirst());

    // The series' resume point, next episode and the progress shown.
    std::optional<detail_rules::Pending> pending;
    if (isSeries() && v.canMark) {
        if (const auto p = data->pendingEpisode(*pid, m_item))
            pending = detail_rules::Pending{p->season, p->episode};
    }
    std::function<bool(const Episode &)> isWatched;
    if (v.canMark)
        isWatched = [&](const Episode &e) { return data->isWatched(*pid, e.itemId()); };
    std::optional<RecentEntry> current;
    if (isSeries()) {
        m_next = detail_rules::nextEpisode(m_seasons, pending, isWatched);
        bool started = pending.has_value();
        for (const Season &season : m_seasons)
            for (const Episode &e : season.episodes)
                started = started || (isWatched && isWatched(e));
        if (m_next) {
            v.hasMainButton = true;
            v.mainLabel = localized::tr(started ? u"Continuar" : u"Reproducir") + u' ' +
                          display_text::episodePosition(m_next->seasonNumber, m_next->episodeNumber);
            if (v.canMark)
                current = data->recentEntry(*pid, m_next->itemId());
        }
    } else {
        if (v.canMark)
            current = data->recentEntry(*pid, m_item.id());
        v.hasMainButton = true;
        v.mainLabel = localized::tr(current ? u"Continuar" : u"Reproducir");
    }
    if (current && current->progress() > 0.01) {
        v.hasProgress = true;
        v.progress = std::clamp(current->progress(), 0.0, 1.0);
        v.progressText = library_view::remainingText(*current).value_or(QString());
    }

    // The episode list.
    const std::optional<Season> shown = shownSeason();
    v.loading = m_loading;
    v.errorText = m_error.value_or(QString());
    v.noSeasons = isSeries() && !m_loading && !m_error && m_seasons.isEmpty();
    QList<QVariantMap> chips;
    if (m_seasons.size() >= 2) {
        for (const Season &season : m_seasons)
            chips.append(QVariantMap{{QStringLiteral("key"), QString::number(season.number)},
                                     {QStringLiteral("name"), season.name},
                                     {QStringLiteral("selected"), shown && season == *shown}});
    }
    m_seasonChips->setRows(chips);
    QList<EpisodeListModel::Row> rows;
    if (shown) {
        v.seasonName = shown->name;
        v.seasonCounts = detail_rules::seasonHeadingCounts(shown->episodes.size(),
                                                           v.canMark ? data->watchedCount(*pid, shown->episodes) : 0);
        const QString word = localized::tr(u"Episodio");
        for (const Episode &episode : shown->episodes) {
            const std::optional<TmdbEpisode> tmdbEpisode = tmdbEpisodeOf(episode);
            const Episode enriched = episode_title::enriched(episode, tmdbEpisode);
            EpisodeListModel::Row row;
            row.key = episode.itemId();
            row.title = QString::number(episode.episodeNumber) + QStringLiteral(". ") +
                        episode_title::displayWithTmdb(episode, word, m_item.name(), tmdbEpisode);
            row.watched = v.canMark && data->isWatched(*pid, row.key);
            const std::optional<RecentEntry> entry =
                v.canMark ? data->recentEntry(*pid, row.key) : std::optional<RecentEntry>{};
            row.resume = pending && pending->season == episode.seasonNumber && pending->episode == episode.episodeNumber;
            QStringList info;
            if (const auto duration = episode_title::duration(enriched.durationSeconds))
                info.append(*duration);
            if (entry && entry->progress() > 0.01) {
                if (const auto left = library_view::remainingText(*entry))
                    info.append(*left);
            }
            row.info = info.join(QStringLiteral(" · "));
            row.plot = enriched.plot ? text::trimmed(*enriched.plot) : QString();
            std::optional<Uri> picture = tmdbEpisode ? tmdbEpisode->still : std::nullopt;
            if (!picture)
                picture = episode.still;
            row.picture = picture ? picture->toString() : backdrop ? backdrop->toString() : textOf(m_item.logo());
            row.bar = entry && (entry->progress() > 0.01 || row.watched);
            row.barProgress = row.watched ? 1.0 : entry ? std::clamp(entry->progress(), 0.0, 1.0) : 0.0;
            row.download = downloadFor(episode);
            row.download->setPlaylistId(pid);
            row.download->setDurationSeconds(enriched.durationSeconds);
            rows.append(row);
        }
        QPointer<AppController> c(controller);
        m_seasonDownload->setEpisodes(
            [c, episodes = shown->episodes, series = m_item] { return seasonRequests(c, episodes, series); });
        v.hasSeasonDownload = true;
    }
    if (m_movieDownload) {
        m_movieDownload->setPlaylistId(pid);
        m_movieDownload->setDurationSeconds(details && details->durationSeconds() ? details->durationSeconds()
                                                                                   : m_item.durationSeconds());
    }
    m_episodes->setRows(std::move(rows));

    if (v == m_view)
        return;
    m_view = std::move(v);
    Q_EMIT viewChanged();
}

void DetailModel::playMain()
{
    if (isSeries()) {
        if (m_next)
            (void)runAlone(playEpisode(*m_next));
    } else {
        (void)runAlone(playMovie());
    }
}

void DetailModel::playEpisodeAt(int row)
{
    if (const std::optional<Episode> episode = episodeAt(row))
        (void)runAlone(playEpisode(*episode));
}

QCoro::Task<> DetailModel::playMovie()
{
    QPointer<DetailModel> self(this);
    if (!m_services || !m_services->controller())
        co_return;
    QPointer<UiServices> services = m_services;
    std::optional<PlaybackJob> job;
    try {
        job = co_await services->playback().jobFor(m_item);
    } catch (const std::exception &e) {
        if (self)
            notify(error_text::errorText(e));
        co_return;
    }
    if (!self || m_closed || !services)
        co_return;
    co_await services->player().playJob(std::move(job));
}

QCoro::Task<> DetailModel::playEpisode(Episode episode)
{
    QPointer<DetailModel> self(this);
    if (!m_services || !m_services->controller())
        co_return;
    QPointer<UiServices> services = m_services;
    std::optional<PlaybackJob> job;
    try {
        job = co_await services->playback().jobForEpisode(episode, m_item);
    } catch (const std::exception &e) {
        if (self)
            notify(error_text::errorText(e));
        co_return;
    }
    if (!self || m_closed || !services)
        co_return;
    const QList<Episode> episodes = player_queues::seasonOf(m_seasons, episode);
    const player_queues::EpisodeTitles titles =
        player_queues::episodeTitles(episode, m_item.name(), tmdbEpisodeOf(episode));
    PlayerQueue queue = player_queues::episodeQueue(services->playbackObject(), episodes, episode, m_item,
                                                    [this](const Episode &e) { return tmdbEpisodeOf(e); });
    co_await services->player().playJob(std::move(job), std::move(queue), titles.title, titles.subtitle);
}

void DetailModel::toggleFavorite()
{
    const std::optional<QString> pid = playlistId();
    if (!pid || m_closed)
        return;
    m_services->controller()->data().toggleFavorite(*pid, m_item.id());
}

void DetailModel::toggleWatchLater()
{
    const std::optional<QString> pid = playlistId();
    if (!pid || m_closed)
        return;
    m_services->controller()->data().toggleWatchLater(*pid, m_item.id());
}

void DetailModel::openTrailer()
{
    if (!m_tmdb || !m_services)
        return;
    const QList<QString> candidates = m_tmdb->trailerCandidates();
    if (candidates.isEmpty())
        return;
    // A site that gives no address, or a launcher that fails, shows nothing.
    if (const auto address = detail_rules::trailerAddress(m_services->trailerSite(), candidates.constFirst()))
        QDesktopServices::openUrl(QUrl(*address));
}

void DetailModel::browseGenre(const QString &genre)
{
    if (m_closed || !m_services || !m_services->controller())
        return;
    Q_EMIT genreBrowsed();
    m_services->controller()->browseGenre(genre, isSeries() ? MediaKind::series : MediaKind::movie);
}

QVariantList DetailModel::episodeMenu(int row) const
{
    const std::optional<QString> pid = playlistId();
    const std::optional<Episode> episode = episodeAt(row);
    if (!pid || !episode || m_closed)
        return {};
    const UserData &data = m_services->controller()->data();
    const QString key = episode->itemId();
    QVariantList out;
    out.append(QVariantMap{
        {QStringLiteral("action"), QStringLiteral("watched")},
        {QStringLiteral("label"),
         localized::tr(data.isWatched(*pid, key) ? u"Marcar como no visto" : u"Marcar como visto")},
        {QStringLiteral("icon"), data.isWatched(*pid, key) ? QStringLiteral("visibility_off") : QStringLiteral("visibility")},
        {QStringLiteral("destructive"), false}});
    if (data.recentEntry(*pid, key))
        out.append(QVariantMap{{QStringLiteral("action"), QStringLiteral("forget")},
                               {QStringLiteral("label"), localized::tr(u"Eliminar de Continuar viendo")},
                               {QStringLiteral("icon"), QStringLiteral("delete")},
                               {QStringLiteral("destructive"), true}});
    return out;
}

void DetailModel::runEpisodeAction(int row, const QString &action)
{
    const std::optional<QString> pid = playlistId();
    const std::optional<Episode> episode = episodeAt(row);
    if (!pid || !episode || m_closed)
        return;
    UserData &data = m_services->controller()->data();
    const QString key = episode->itemId();
    if (action == u"watched")
        data.setWatched(!data.isWatched(*pid, key), *pid, key);
    else if (action == u"forget")
        data.forgetFromHistory(*pid, m_item.copyWith(key));
}
