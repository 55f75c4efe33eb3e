// The browsing side of the controller: the visible items of the section and parental filtering.

#include "core/data/user_data.h"
#include "core/models/parental_settings.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/natural_sort.h"
#include "state/app_controller.h"

namespace {

bool looksAdult(const std::optional<QString> &text)
{
    return text && ParentalSettings::looksAdult(*text);
}

} // namespace

bool AppController::parentalActive() const
{
    return settings().parental.enabled && m_data->hasParentalPin() && !m_parentalUnlocked;
}

bool AppController::isItemBlocked(const MediaItem &item) const
{
    return m_blockedIds.contains(item.id());
}

void AppController::rebuildBlocked()
{
    const ParentalSettings &parental = settings().parental;
    const PlaylistContent *content = currentContent();
    QSet<QString> blocked;
    if (parental.enabled && m_data->hasParentalPin() && content) {
        for (const MediaKind kind : enumValues<MediaKind>()) {
            for (const MediaItem &item : content->items(kind)) {
                const bool byCategory =
                    item.categoryID() && parental.blockedCategoryIds.contains(*item.categoryID());
                const bool byName =
                    parental.hideAdult && (ParentalSettings::looksAdult(item.name()) ||
                                           looksAdult(item.groupTitle()) || looksAdult(item.genre()));
                if (byCategory || byName)
                    blocked.insert(item.id());
            }
        }
    }
    m_blockedIds = std::move(blocked);
}

void AppController::recompute()
{
    const PlaylistContent *content = currentContent();
    if (!content) {
        m_visible = {};
        return;
    }

    QList<MediaItem> source;
    std::optional<QStringList> folded;
    const std::optional<MediaKind> kind = mediaKind(m_section);
    switch (m_section) {
    case AppSection::favorites:
        source = m_libraries.favorites;
        break;
    case AppSection::watchLater:
        source = m_libraries.watchLater;
        break;
    case AppSection::recents:
        source = m_libraries.continueWatching;
        break;
    case AppSection::seenSeries:
        source = m_libraries.seenSeries;
        break;
    case AppSection::seenMovies:
        source = m_libraries.seenMovies;
        break;
    case AppSection::live:
    case AppSection::movies:
    case AppSection::series:
    case AppSection::radio:
        source = content->items(*kind);
        folded = m_foldedTitles.value(wireString(*kind));
        break;
    case AppSection::home:
    case AppSection::downloads:
    case AppSection::playlists:
    case AppSection::settings:
        m_visible = {};
        return;
    }

    QSet<QString> genreCategoryIds;
    if (m_genre && kind) {
        const QString foldedGenre = library_view::foldGenre(*m_genre);
        for (const MediaCategory &category : content->categories(*kind)) {
            if (library_view::foldGenre(category.name).contains(foldedGenre))
                genreCategoryIds.insert(category.id);
        }
    }

    const bool catalogueSection = folded.has_value();
    const QString categoryId = catalogueSection ? m_categoryId : library_view::kAllCategories.toString();
    library_view::BlockTest isBlocked;
    if (parentalActive())
        isBlocked = [this](const MediaItem &item) { return isItemBlocked(item); };
    const TmdbService *tmdb = m_tmdb.get();
    const library_view::GenreLookup genresOf = [tmdb](const QString &itemId) {
        return tmdb->genresOfItemId(itemId);
    };
    m_visible = library_view::filterVisible(source, categoryId, folded, m_genre, genreCategoryIds, isBlocked,
                                            genresOf, m_searchApplied);
}
