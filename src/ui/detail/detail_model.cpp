/*
 * Drives the detail page of one movie or series: it gathers the item's details from the catalogue
 * and the film database through replaceable source functions, derives one View value from them and
 * the user's marks, and fills the season chips, the episode list and the download buttons. The
 * constructor fills in missing sources, creates the download buttons and recomputes once; start
 * launches loading in detached coroutines, each of which checks after every wait that the model
 * still exists and is not closed before storing its result and recomputing. recompute rebuilds the
 * whole view and emits viewChanged only when it differs. close stops updates and notices; playing,
 * marks and menu actions go through the controller's user data and the playback services.
 */
#include "ui/detail/detail_model.h"

#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/text/episode_title.h"
#include "core/text/error_text.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/detached_task.h"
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

// An absent address becomes empty text.
QString textOf(const std::optional<Uri> &uri)
{
    return uri ? uri->toString() : QString();
}

// Each default source calls through the controller held in a QPointer captured by value.
DetailModel::Sources controllerSources(QPointer<AppController> controller)
{
    DetailModel::Sources s;
    s.seriesInfo = [controller](MediaItem item) -> QCoro::Task<XtreamSeriesInfo> {
        return controller->loadSeriesInfo(std::move(item));
    };
    s.movieDetails = [controller](MediaItem item) { return controller->loadMovieDetails(std::move(item)); };
    // A cached lookup needs no wait and gives nothing once the controller is gone.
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
    // The download button may ask for its request long after the page opened, when the controller
    // may be gone.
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
    // Episodes are prepared one after another in list order; the result holds only those that gave
    // a job.
    QList<PlaybackRequest> out;
    for (const Episode &episode : episodes) {
        // Once the controller is gone the episodes prepared so far are returned.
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
    // Each source the caller did not give falls back to the controller's, so a caller can replace
    // only some of them, for example only seriesInfo.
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
    // A series gets one season button whose episodes are set later by recomputeEpisodes; a movie
    // gets one button whose request prepares the movie's playback job only when asked for.
    if (isSeries()) {
        m_seasonDownload = new DownloadSeasonButtonModel(downloads, {}, m_item.name(), notifier, this);
    } else {
        QPointer<AppController> c(controller);
        DownloadButtonModel::Params params;
        params.playlistId = playlistId();
        params.itemId = m_item.id();
        params.durationSeconds = m_item.durationSeconds();
        // The request keeps its own copy of the item and a QPointer to the controller, since it
        // may run after this model has moved on.
        params.request = [c, item = m_item] { return movieRequest(c, item); };
        m_movieDownload = new DownloadButtonModel(downloads, std::move(params), notifier, this);
        // The confirmation is forwarded with the button that asked, so the page knows which
        // download to delete.
        connect(m_movieDownload, &DownloadButtonModel::confirmationRequested, this,
                [this] { Q_EMIT deleteConfirmationRequested(m_movieDownload); });
    }
    // Marks, history and settings live in the controller, and labels in the interface language, so
    // either change rebuilds the view.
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
    // Notices stop after close, so a load that finishes later does not speak for a page that is
    // gone.
    if (!m_closed && m_services)
        m_services->notices().show(text);
}

void DetailModel::start()
{
    // Loading runs at most once and never after close.
    if (m_started || m_closed)
        return;
    m_started = true;
    // The cached film-database record is shown at once, before the full fetch answers.
    if (m_sources.tmdbCached)
        m_tmdb = m_sources.tmdbCached(m_item);
    recompute();
    (void)detached_task::run(load());
}

void DetailModel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // Only the controller's signals are cut; the language signal stays connected, but recompute
    // returns early once closed.
    if (AppController *controller = m_services ? m_services->controller() : nullptr)
        disconnect(controller, nullptr, this, nullptr);
    Q_EMIT closed();
}

QCoro::Task<> DetailModel::load()
{
    QPointer<DetailModel> self(this);
    (void)detached_task::run(loadTmdb());
    if (isSeries())
        co_await loadSeries();
    else
        co_await loadMovie();
    // self is checked before touching a member, since the model may have been deleted during the
    // wait.
    if (self)
        m_loaded = true;
}

QCoro::Task<> DetailModel::loadTmdb()
{
    QPointer<DetailModel> self(this);
    std::optional<TmdbTitle> record;
    try {
        // A failed fetch keeps whatever cached record is already shown.
        record = co_await m_sources.tmdbFull(m_item);
    } catch (const std::exception &) {
        co_return;
    }
    // self is tested first because m_closed cannot be read once the model is deleted.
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
        // A failed details fetch leaves the page on the item's own data.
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
    // The loading state is shown before the wait.
    m_loading = true;
    recompute();
    bool failed = false;
    XtreamSeriesInfo info;
    try {
        info = co_await m_sources.seriesInfo(m_item);
    } catch (const std::exception &e) {
        // The error is stored only while the page is still open.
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
        // The season shown is the one holding the user's pending episode for this playlist, else
        // the first season, else none: with seasons 1, 2 and 3 and a pending episode in season 2,
        // season 2 is selected.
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
    // Episode names from the film database are fetched only after a successful load, for the
    // selected season.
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
    // Only a record the film database marks as a series has episodes, and its own id, not the
    // item's, is used to ask for them.
    if (!self || m_closed || !record || !record->isSeries)
        co_return;
    QMap<qint64, TmdbEpisode> episodes;
    try {
        episodes = co_await m_sources.tmdbEpisodes(record->id, asked.number);
    } catch (const std::exception &) {
        co_return;
    }
    // A season chosen during the wait makes this answer stale, so it is dropped.
    if (!self || m_closed || m_selectedSeason != asked)
        co_return;
    m_tmdbEpisodes = std::move(episodes);
    recompute();
}

// The season change runs detached; the caller does not wait for the episode names.
void DetailModel::selectSeason(int index)
{
    (void)detached_task::run(seasonChosen(index));
}

QCoro::Task<> DetailModel::seasonChosen(int index)
{
    // An index outside the loaded seasons is ignored.
    if (m_closed || index < 0 || index >= m_seasons.size())
        co_return;
    m_selectedSeason = m_seasons.at(index);
    // The previous season's episode data is cleared so the new season does not show its names
    // while its own are fetched.
    m_tmdbEpisodes.clear();
    recompute();
    co_await loadTmdbEpisodes();
}

// The shown season is the selected one, else the first, else none.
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
    // Film-database episodes are matched by episode number only within the shown season, so an
    // episode of another season with the same number gets nothing.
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

// One button per episode item id is created on first use and kept for the model's life, so each
// recompute reuses it with its state.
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
    // Without a controller ratings use the ten-point scale.
    const RatingScale scale = controller ? controller->settings().ratingScale : RatingScale::ten;
    const detail_rules::Sources sources{.item = m_item,
                                        .movieDetails = m_movieDetails ? &*m_movieDetails : nullptr,
                                        .seriesDetails = m_seriesDetails ? &*m_seriesDetails : nullptr,
                                        .tmdb = m_tmdb ? &*m_tmdb : nullptr};

    View v;
    v.tagline = detail_rules::tagline(sources);
    // A real backdrop from any source, else the logo standing in.
    const std::optional<Uri> backdrop = detail_rules::backdrop(sources);
    // backdropWide is true only for a real backdrop, not for the logo in its place.
    v.backdrop = backdrop ? backdrop->toString() : textOf(m_item.logo());
    v.backdropWide = backdrop.has_value();
    v.metaLine = detail_rules::metaLine(sources, m_seasons.size());
    if (const std::optional<detail_rules::RatingLine> rating = detail_rules::ratingLine(sources, scale)) {
        v.hasRating = true;
        v.ratingStars = rating->stars;
        v.ratingText = rating->text;
        v.ratingNote = rating->note;
    }
    v.genres = detail_rules::genres(sources);
    v.plot = detail_rules::plot(sources);
    const detail_rules::Credits credits = detail_rules::credits(sources);
    v.directorLabel = credits.directorLabel;
    v.directorText = credits.directorText;
    for (const TmdbPerson &person : credits.people) {
        v.cast.append(QVariantMap{{QStringLiteral("name"), person.name},
                                  {QStringLiteral("character"), person.character.value_or(QString())},
                                  {QStringLiteral("photo"), textOf(person.photo)},
                                  {QStringLiteral("initials"), media_card_rules::initialsOf(person.name)}});
    }

    // Marks.
    v.canMark = pid.has_value() && data;
    // canMark needs both a selected playlist and user data; without them no marks, watched state
    // or progress are shown.
    if (v.canMark) {
        v.favourite = data->isFavorite(*pid, m_item.id());
        v.inWatchLater = data->isInWatchLater(*pid, m_item.id());
    }
    // The trailer button shows only when the first candidate yields an address on the trailer
    // site, the same test openTrailer makes.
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
    detail_rules::MainButton button;
    if (isSeries()) {
        // m_next keeps the episode the main button plays, which playMain reads later.
        button = detail_rules::seriesButton(m_seasons, pending, isWatched);
        m_next = button.episode;
        if (m_next && v.canMark)
            current = data->recentEntry(*pid, m_next->itemId());
    } else {
        // A movie's progress comes from its history entry, and the button's label depends on
        // whether one exists.
        if (v.canMark)
            current = library_view::historyOf(*data, *pid, m_item);
        button = detail_rules::movieButton(current.has_value());
    }
    v.hasMainButton = button.shown;
    v.mainLabel = button.label;
    if (const std::optional<detail_rules::ProgressLine> progress = detail_rules::progressLine(current)) {
        v.hasProgress = true;
        v.progress = progress->progress;
        v.progressText = progress->text;
    }

    // Episodes without a picture show the page's backdrop, or the logo when there is none.
    const QString fallbackPicture = backdrop ? backdrop->toString() : textOf(m_item.logo());
    recomputeEpisodes(v, pending, fallbackPicture);

    // An unchanged view emits nothing, so repeated controller changes do not redraw the page.
    if (v == m_view)
        return;
    m_view = std::move(v);
    Q_EMIT viewChanged();
}

void DetailModel::recomputeEpisodes(View &v, const std::optional<detail_rules::Pending> &pending,
                                    const QString &fallbackPicture)
{
    AppController *controller = m_services ? m_services->controller() : nullptr;
    const UserData *data = controller ? &controller->data() : nullptr;
    const std::optional<QString> pid = playlistId();
    const std::optional<Season> shown = shownSeason();
    v.loading = m_loading;
    v.errorText = m_error.value_or(QString());
    // No seasons is reported only for a series whose load has finished without error.
    v.noSeasons = isSeries() && !m_loading && !m_error && m_seasons.isEmpty();
    m_seasonChips->setRows(detail_rules::seasonChips(m_seasons, shown));
    QList<EpisodeListModel::Row> rows;
    if (shown) {
        v.seasonName = shown->name;
        v.seasonCounts = detail_rules::seasonHeadingCounts(
            shown->episodes.size(), v.canMark ? data->watchedCount(*pid, shown->episodes) : 0);
        for (const Episode &episode : shown->episodes) {
            detail_rules::EpisodeMarks marks;
            if (v.canMark) {
                marks.watched = data->isWatched(*pid, episode.itemId());
                marks.entry = data->recentEntry(*pid, episode.itemId());
            }
            // The resume mark needs both the season and the episode number to match the pending
            // episode.
            marks.resume = pending && pending->season == episode.seasonNumber &&
                           pending->episode == episode.episodeNumber;
            const std::optional<TmdbEpisode> tmdbEpisode = tmdbEpisodeOf(episode);
            EpisodeListModel::Row row =
                detail_rules::episodeRow(episode, tmdbEpisode, m_item.name(), marks, fallbackPicture);
            // The playlist and duration are set on every recompute, since the playlist can change
            // and the film database's duration can arrive later.
            row.download = downloadFor(episode);
            row.download->setPlaylistId(pid);
            row.download->setDurationSeconds(episode_title::enriched(episode, tmdbEpisode).durationSeconds);
            rows.append(row);
        }
        QPointer<AppController> c(controller);
        // Seasons are loaded only for a series, so a shown season means the season button exists;
        // its request is rebuilt for the episodes now on show.
        m_seasonDownload->setEpisodes(
            [c, episodes = shown->episodes, series = m_item] { return seasonRequests(c, episodes, series); });
        v.hasSeasonDownload = true;
    }
    if (m_movieDownload) {
        m_movieDownload->setPlaylistId(pid);
        // The details' duration wins when it is non-zero; otherwise the item's own is used.
        m_movieDownload->setDurationSeconds(m_movieDetails && m_movieDetails->durationSeconds()
                                                ? m_movieDetails->durationSeconds()
                                                : m_item.durationSeconds());
    }
    m_episodes->setRows(std::move(rows));
}

void DetailModel::playMain()
{
    // A series with no next episode plays nothing.
    if (isSeries()) {
        if (m_next)
            (void)detached_task::run(playEpisode(*m_next));
    } else {
        (void)detached_task::run(playMovie());
    }
}

void DetailModel::playEpisodeAt(int row)
{
    if (const std::optional<Episode> episode = episodeAt(row))
        (void)detached_task::run(playEpisode(*episode));
}

QCoro::Task<> DetailModel::playMovie()
{
    QPointer<DetailModel> self(this);
    if (!m_services || !m_services->controller())
        co_return;
    // services is held in a QPointer so it can be checked after the wait.
    QPointer<UiServices> services = m_services;
    std::optional<PlaybackJob> job;
    try {
        job = co_await services->playback().jobFor(m_item);
    } catch (const std::exception &e) {
        // The error is reported only while the model still exists.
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
    // The queue holds the episode's whole season, and titles take the film database's episode
    // names where it has them.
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
    // Without a selected playlist, or once closed, nothing is toggled.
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
    // The page is told first, then the controller opens the genre in the series or movie section
    // that matches this item.
    Q_EMIT genreBrowsed();
    m_services->controller()->browseGenre(genre, isSeries() ? MediaKind::series : MediaKind::movie);
}

QVariantList DetailModel::episodeMenu(int row) const
{
    const std::optional<QString> pid = playlistId();
    const std::optional<Episode> episode = episodeAt(row);
    // The menu is empty without a playlist, without an episode at the row, or once closed.
    if (!pid || !episode || m_closed)
        return {};
    const UserData &data = m_services->controller()->data();
    const QString key = episode->itemId();
    QVariantList out;
    // The first entry's label and icon reflect the episode's current watched state.
    out.append(QVariantMap{
        {QStringLiteral("action"), QStringLiteral("watched")},
        {QStringLiteral("label"),
         localized::tr(data.isWatched(*pid, key) ? u"Marcar como no visto" : u"Marcar como visto")},
        {QStringLiteral("icon"), data.isWatched(*pid, key) ? QStringLiteral("visibility_off") : QStringLiteral("visibility")},
        {QStringLiteral("destructive"), false}});
    // The forget entry appears only when the episode has a history entry, and is marked
    // destructive.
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
    // "watched" flips the state and "forget" removes the episode from history through a copy of
    // the series item keyed by the episode's id; any other action does nothing.
    if (action == u"watched")
        data.setWatched(!data.isWatched(*pid, key), *pid, key);
    else if (action == u"forget")
        data.forgetFromHistory(*pid, m_item.copyWith(key));
}
