/*
 * Builds a playlist's library lists by looking the user's ids up in per-kind indexes of the loaded
 * catalogue. `CatalogLookup` is made once per `resolveLibraries` call and answers every lookup by
 * id or by lower-cased series name. History lines are resolved newest first into continue-watching
 * entries, whose unlabelled items later add series in progress to the seen series. `historyOf` and
 * the history pass both use `isOwnAddress` with a masker from `UserData::maskedAddress`, so a kept
 * line counts for an item only when its address is that item's.
 */
#include "core/catalog/library_view.h"

#include "core/catalog/item_list_index.h"
#include "core/catalog/stream_identity.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/text/remaining_text.h"
#include "core/util/text.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace library_view {

namespace {

// The catalogue's items by id over live, radio, movie and series, a later kind winning on an
// equal id (within a kind, a later item); and its series by lower-cased name.
class CatalogLookup
{
public:
    // One shared index per kind: `ItemListIndex::of` reuses a kept index for large lists, so each
    // lookup is a probe rather than a walk over every record.
    explicit CatalogLookup(const PlaylistContent &content)
    {
        for (MediaKind kind : enumValues<MediaKind>())
            m_kinds[size_t(kind)] = ItemListIndex::of(content.items(kind));
    }

    const MediaItem *find(const QString &id) const
    {
        // Walking the kinds from last to first makes the kind later in `enumValues` win on an
        // equal id; within one kind, `lastPositionOf` already gives the later item.
        for (auto it = m_kinds.rbegin(); it != m_kinds.rend(); ++it) {
            const qsizetype at = (*it)->lastPositionOf(id);
            if (at >= 0)
                return &(*it)->items()[at];
        }
        return nullptr;
    }

    const MediaItem *seriesNamed(const QString &lowerName) const
    {
        const ItemListIndex &series = *m_kinds[size_t(MediaKind::series)];
        const qsizetype at = series.lastPositionOfLowerName(lowerName);
        return at >= 0 ? &series.items()[at] : nullptr;
    }

private:
    std::array<std::shared_ptr<const ItemListIndex>, enumValues<MediaKind>().size()> m_kinds;
};

// Keeps the order of `ids` and drops ids the catalogue lacks; nothing here removes repeats, so a
// repeated id gives a repeated item.
QList<MediaItem> itemsOf(const QList<QString> &ids, const CatalogLookup &catalog)
{
    QList<MediaItem> out;
    for (const QString &id : ids) {
        if (const MediaItem *item = catalog.find(id))
            out.append(*item);
    }
    return out;
}

// "Vas por T2E5" (in English "You are on S2E5").
QString episodeLabel(qint64 season, qint64 episode)
{
    // With English the label reads S2E5, otherwise T2E5, for season 2 episode 5.
    const QChar seasonLetter = Localized::usesEnglish() ? u'S' : u'T';
    return localized::tr(u"Vas por") + u' ' + seasonLetter + QString::number(season) + u'E' +
           QString::number(episode);
}

void sortByName(QList<MediaItem> &items)
{
    // Stable, so equal names keep the order they were appended in; `QString`'s `<` compares code
    // units, so case matters.
    std::stable_sort(items.begin(), items.end(),
                     [](const MediaItem &a, const MediaItem &b) { return a.name() < b.name(); });
}

} // namespace

ResolvedLibraries resolveLibraries(const UserData &data, const QString &playlistId,
                                   const PlaylistContent &content)
{
    const CatalogLookup catalog(content);
    // Both sides of every address comparison pass through this playlist's masking, so a masked
    // kept address can match an unmasked catalogue address.
    const stream_identity::Masker mask = [&](const Uri &address) {
        return data.maskedAddress(playlistId, address);
    };
    ResolvedLibraries out;
    out.favorites = itemsOf(data.favoriteIds(playlistId), catalog);
    out.watchLater = itemsOf(data.watchLaterIds(playlistId), catalog);

    QList<RecentEntry> history;
    for (const RecentEntry &entry : data.recents()) {
        if (entry.playlistID == playlistId)
            history.append(entry);
    }
    // Only this playlist's lines, newest `watchedAt` first; equal times keep the order of
    // `recents()`.
    std::stable_sort(history.begin(), history.end(),
                     [](const RecentEntry &a, const RecentEntry &b) { return a.watchedAt > b.watchedAt; });

    // The items behind the continue-watching list, before they were labelled.
    QList<MediaItem> unlabelled;
    // Ids already shown; an older line that resolves to the same shown id is skipped, so a series
    // with several episode lines appears once, at its newest line.
    QSet<QString> listed;
    for (const RecentEntry &entry : history) {
        std::optional<qint64> season = entry.seasonNumber;
        std::optional<qint64> episode = entry.episodeNumber;
        const MediaItem *series = entry.seriesItemID ? catalog.find(*entry.seriesItemID) : nullptr;
        if (!series) {
            // Without a series found by id, the title is parsed as an episode title. The series is
            // then found by its lower-cased name, and season and episode kept on the line win over
            // the parsed ones.
            if (const auto parsed = UserData::parseEpisodeTitle(entry.title)) {
                series = catalog.seriesNamed(text::toLower(parsed->name));
                season = season.value_or(parsed->season);
                episode = episode.value_or(parsed->episode);
            }
        }

        MediaItem base;
        MediaItem shown;
        if (series) {
            QStringList labels;
            // The episode label needs both numbers. It and the time left are joined with a middle
            // dot; with neither, the series is shown as it is.
            if (season && episode)
                labels.append(episodeLabel(*season, *episode));
            if (const auto left = remainingText(entry))
                labels.append(*left);
            base = *series;
            shown = labels.isEmpty() ? base
                                     : base.copyWith(std::nullopt, std::nullopt, std::nullopt,
                                                     labels.join(QStringLiteral(" \u00B7 ")));
        } else {
            const MediaItem *item = catalog.find(entry.itemID);
            // A line of a title that held the id before stands for itself, not for today's holder.
            if (item && !stream_identity::isOwnAddress(*item, entry.url, mask))
                item = nullptr;
            base = item ? *item : historyItem(entry);
            const auto left = remainingText(entry);
            shown = left ? base.copyWith(std::nullopt, std::nullopt, std::nullopt, *left) : base;
        }
        if (listed.contains(shown.id()))
            continue;
        listed.insert(shown.id());
        out.continueWatching.append(shown);
        // Kept beside `continueWatching`, one per shown entry, so series in progress can be added
        // to `seenSeries` without their labels.
        unlabelled.append(base);
    }

    QSet<QString> seenSeriesIds;
    // Watched ids become seen series or seen movies; other kinds and ids missing from the
    // catalogue are left out.
    for (const QString &id : data.watchedIds(playlistId)) {
        const MediaItem *item = catalog.find(id);
        if (!item)
            continue;
        if (item->kind() == MediaKind::series) {
            out.seenSeries.append(*item);
            seenSeriesIds.insert(item->id());
        } else if (item->kind() == MediaKind::movie) {
            out.seenMovies.append(*item);
        }
    }
    // Series in progress that are not already marked watched are added once; the sorts below then
    // put both lists in name order.
    for (const MediaItem &item : unlabelled) {
        if (item.kind() == MediaKind::series && !seenSeriesIds.contains(item.id())) {
            out.seenSeries.append(item);
            seenSeriesIds.insert(item.id());
        }
    }
    sortByName(out.seenSeries);
    sortByName(out.seenMovies);
    return out;
}

std::optional<RecentEntry> historyOf(const UserData &data, const QString &playlistId, const MediaItem &item)
{
    std::optional<RecentEntry> entry = data.recentEntry(playlistId, item.id());
    const stream_identity::Masker mask = [&](const Uri &address) {
        return data.maskedAddress(playlistId, address);
    };
    // A line whose address is not this item's belongs to an earlier holder of the id, so the item
    // gets no history.
    if (entry && !stream_identity::isOwnAddress(item, entry->url, mask))
        return std::nullopt;
    return entry;
}

MediaItem historyItem(const RecentEntry &entry)
{
    // Episode lines are recognised by the "episode-" prefix of their id and become movies grouped
    // under "Episodio".
    const bool episode = entry.itemID.startsWith(u"episode-");
    MediaItemFields f;
    f.id = entry.itemID;
    f.streamID = entry.itemID;
    f.name = entry.title;
    f.logo = entry.logo;
    // A line without an address has none to offer.
    if (!entry.url.isEmpty())
        f.directURL = entry.url;
    f.kind = episode ? MediaKind::movie : entry.kind;
    if (episode) {
        f.groupTitle = localized::tr(u"Episodio");
    } else {
        // Every other line is grouped by its own kind, with a translated group title.
        switch (entry.kind) {
        case MediaKind::live:
            f.groupTitle = localized::tr(u"TV en vivo");
            break;
        case MediaKind::radio:
            f.groupTitle = localized::tr(u"Radio");
            break;
        case MediaKind::movie:
            f.groupTitle = localized::tr(u"Películas");
            break;
        case MediaKind::series:
            f.groupTitle = localized::tr(u"Series");
            break;
        }
    }
    return MediaItem(std::move(f));
}

std::optional<QString> remainingText(const RecentEntry &entry)
{
    const double duration = entry.duration;
    const double left = duration - entry.position;
    // A damaged line (not-a-number, infinite or absurdly long) has nothing sensible to show.
    if (!std::isfinite(duration) || !std::isfinite(left))
        return std::nullopt;
    // Example: duration 3600 and position 2880 leave 720 seconds, shown as 12 minutes. A position
    // past the end makes `left` negative, so the line shows nothing.
    if (duration <= 60 || left <= 30)
        return std::nullopt;
    const double rounded = std::round(left / 60);
    if (rounded > 1e15)
        return std::nullopt;
    // Between 31 and 89 seconds left, the rounding gives 0 or 1, and the `max` keeps it at least
    // 1; the 1e15 check above keeps the conversion to `qint64` in range.
    return remaining_text::forMinutes(std::max<qint64>(qint64(rounded), 1));
}

} // namespace library_view
