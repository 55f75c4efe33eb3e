/*
 * Builds the entries the player page opens and the queues it steps along. entryForJob turns a
 * prepared job into an entry whose progress and end callbacks report back to the playback service
 * through a guarded pointer. channelQueue and episodeQueue each copy their list into a labelAt for
 * names and an entryAt coroutine that prepares the job for a position only when asked. Along that
 * path an out-of-range position, a released service or a thrown preparation all come back as an
 * empty optional.
 */
#include "ui/player/player_queues.h"

#include "core/text/display_text.h"
#include "core/text/episode_title.h"
#include "state/playback_service.h"

#include <algorithm>

namespace player_queues {

namespace {

// A job the queue could not prepare is none; so is one whose preparation failed.
QCoro::Task<std::optional<PlaybackJob>> jobOf(QPointer<PlaybackService> playback, MediaItem item)
{
    // The service may be released while the page still holds the queue; the guarded pointer is
    // then null and no job is asked for.
    if (!playback)
        co_return std::nullopt;
    // Any standard exception from preparing the job becomes none, so a failed preparation looks to
    // the caller like one that could not start.
    try {
        co_return co_await playback->jobFor(std::move(item));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<PlaybackJob>> episodeJobOf(QPointer<PlaybackService> playback, Episode episode,
                                                     MediaItem series)
{
    if (!playback)
        co_return std::nullopt;
    try {
        co_return co_await playback->jobForEpisode(std::move(episode), std::move(series));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<PlayerEntry>> channelEntryAt(QPointer<PlaybackService> playback,
                                                       QList<MediaItem> list, int position)
{
    // The page steps by one, so stepping past the first or last item lands here and gives none
    // instead of reading out of range.
    if (position < 0 || position >= list.size())
        co_return std::nullopt;
    const std::optional<PlaybackJob> job = co_await jobOf(playback, list.at(position));
    if (!job)
        co_return std::nullopt;
    co_return entryForJob(playback, *job);
}

QCoro::Task<std::optional<PlayerEntry>> episodeEntryAt(QPointer<PlaybackService> playback,
                                                       QList<Episode> episodes, QList<EpisodeTitles> titles,
                                                       MediaItem series, int position)
{
    if (position < 0 || position >= episodes.size())
        co_return std::nullopt;
    const std::optional<PlaybackJob> job = co_await episodeJobOf(playback, episodes.at(position), series);
    if (!job)
        co_return std::nullopt;
    // titles is built in episodeQueue with one element per episode, so a position valid for
    // episodes is valid for it too.
    co_return entryForJob(playback, *job, titles.at(position).title, titles.at(position).subtitle);
}

} // namespace

PlayerEntry entryForJob(QPointer<PlaybackService> playback, const PlaybackJob &job,
                        const std::optional<QString> &title, const std::optional<QString> &subtitle)
{
    PlayerEntry entry;
    if (playback)
        entry.epgKey = playback->guideKeyOf(job.request);
    // Without a title of its own the request's title shows; the subtitle is kept as given,
    // possibly empty.
    entry.title = title ? *title : job.request.title;
    entry.subtitle = subtitle;
    entry.source = job.source;
    entry.itemId = job.request.itemID;
    // The callbacks hold their own copy of the request and the guarded pointer, so they can
    // outlive the job and do nothing once the service is gone.
    const PlaybackRequest request = job.request;
    entry.onProgress = [playback, request](double position, double duration) {
        if (playback)
            playback->progressed(request, position, duration);
    };
    entry.onFinished = [playback, request] {
        if (playback)
            playback->finished(request);
    };
    return entry;
}

std::optional<PlayerQueue> channelQueue(QPointer<PlaybackService> playback, const QList<MediaItem> &visible,
                                        const MediaItem &item)
{
    QList<MediaItem> list;
    for (const MediaItem &candidate : visible) {
        // Only items of the opened item's kind form the queue: a channel steps through channels, a
        // station through stations.
        if (candidate.kind() == item.kind())
            list.append(candidate);
    }
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const MediaItem &candidate) { return candidate.id() == item.id(); });
    // Matched by id; an item not in the visible list gives no queue at all.
    if (found == list.end())
        return std::nullopt;
    PlayerQueue queue;
    queue.count = int(list.size());
    queue.index = int(found - list.begin());
    queue.labelAt = [list](int position) {
        return position >= 0 && position < list.size() ? list.at(position).name() : QString();
    };
    // The coroutine keeps its own copies: the queue may go while it waits.
    queue.entryAt = [playback, list](int position) { return channelEntryAt(playback, list, position); };
    return queue;
}

std::optional<QString> specificTitle(const Episode &episode, const QString &seriesName,
                                     const std::optional<TmdbEpisode> &tmdb)
{
    return episode_title::ownWithTmdb(episode, seriesName, tmdb);
}

EpisodeTitles episodeTitles(const Episode &episode, const QString &seriesName,
                            const std::optional<TmdbEpisode> &tmdb)
{
    std::optional<QString> own = specificTitle(episode, seriesName, tmdb);
    if (!own)
        return {};
    return {std::move(own), display_text::episodePosition(episode.seasonNumber, episode.episodeNumber)};
}

QList<Episode> seasonOf(const QList<Season> &seasons, const Episode &episode)
{
    for (const Season &season : seasons) {
        if (season.episodes.contains(episode))
            return season.episodes;
    }
    // An episode found in no season still plays, as a one-item list.
    return {episode};
}

PlayerQueue episodeQueue(QPointer<PlaybackService> playback, const QList<Episode> &episodes,
                         const Episode &episode, const MediaItem &series, const TmdbEpisodeOf &tmdbOf)
{
    PlayerQueue queue;
    // An empty list still counts one position, and indexOf's -1 for a missing episode clamps to 0:
    // with no episodes, count 1 and index 0, whose entryAt then finds no episode and yields none.
    queue.count = int(std::max<qsizetype>(1, episodes.size()));
    const qsizetype at = episodes.indexOf(episode);
    queue.index = int(std::clamp<qsizetype>(at, 0, queue.count - 1));
    // The names are taken now: the page may be gone while the player still moves.
    QList<EpisodeTitles> titles;
    // tmdbOf may be empty; each episode is looked up once here rather than on every label.
    for (const Episode &e : episodes)
        titles.append(episodeTitles(e, series.name(), tmdbOf ? tmdbOf(e) : std::nullopt));
    queue.labelAt = [episodes, titles](int position) {
        if (position < 0 || position >= episodes.size())
            return QString();
        const Episode &e = episodes.at(position);
        QString label = display_text::episodePosition(e.seasonNumber, e.episodeNumber);
        // An own title appends " · " and that title to the position text; without one the label is
        // the position alone.
        if (titles.at(position).title)
            label += QStringLiteral(" · ") + *titles.at(position).title;
        return label;
    };
    queue.entryAt = [playback, episodes, titles, series](int position) {
        return episodeEntryAt(playback, episodes, titles, series, position);
    };
    return queue;
}

} // namespace player_queues
