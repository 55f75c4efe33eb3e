/*
 * Turns the search text into up to two result sections, for films and for series, or into a
 * no-results title with suggestions. refresh reads everything from the AppController, and runs on
 * query, controller and language changes. When the inputs that decide the answer match the last
 * search, it skips searching and only refreshes marks. Section titles, totals and the more text
 * are kept as fields of this model. The items go to three MediaItemListModel children that live as
 * long as the model.
 */
#include "ui/home/global_search_model.h"

#include "core/catalog/home_feed.h"
#include "core/l10n/localized.h"
#include "core/text/display_text.h"
#include "core/tmdb/tmdb_service.h"
#include "core/util/text.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"
#include "ui/home/home_rules.h"
#include "ui/widgets/media_item_list_model.h"

namespace {

// At most three films and three series are suggested, so up to six suggestions in all.
constexpr qsizetype kSuggestionsOfKind = 3;

// Drops the int paired with each hit and keeps the items in their order.
QList<MediaItem> itemsOf(const QList<std::pair<MediaItem, int>> &hits)
{
    QList<MediaItem> out;
    out.reserve(hits.size());
    for (const auto &hit : hits)
        out.append(hit.first);
    return out;
}

} // namespace

GlobalSearchModel::GlobalSearchModel(QObject *parent)
    : ServicesModel(parent)
    , m_suggestions(new MediaItemListModel(this))
{
    m_first.rows = new MediaItemListModel(this);
    m_second.rows = new MediaItemListModel(this);
    // The section titles and lines are texts of the interface language.
    connect(Localized::shared(), &Localized::languageChanged, this, [this] {
        // Forgetting the last inputs forces the next refresh to search again, so section titles
        // are rebuilt in the new language.
        m_searched.reset();
        refresh();
    });
}

GlobalSearchModel::~GlobalSearchModel() = default;

void GlobalSearchModel::useServices(UiServices *services)
{
    follow(services ? services->controller() : nullptr, &AppController::changed, &GlobalSearchModel::refresh);
    refresh();
}

void GlobalSearchModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    refresh();
    Q_EMIT queryChanged();
}

void GlobalSearchModel::refresh()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    // Without services or a controller, nothing changes.
    if (!controller)
        return;
    MediaItemListModel::Context context;
    context.data = &controller->data();
    context.tmdb = &controller->tmdb();
    context.images = services()->images();
    context.playlistId = controller->selectedPlaylistId();
    const auto show = [&](MediaItemListModel *model, const QList<MediaItem> &items) {
        model->setContext(context);
        if (!model->setItems(items))
            model->refreshMarks();
    };

    const QString q = text::trimmed(m_query);
    const PlaylistContent *content = controller->currentContent();
    const HomeFeed &feed = controller->homeFeed();
    const QList<MediaItem> suggestions =
        feed.suggestedMovies.mid(0, kSuggestionsOfKind) + feed.suggestedSeries.mid(0, kSuggestionsOfKind);
    // The inputs cover everything the answer depends on. These are the trimmed query, the
    // playlist, the content and its update time, the film and series counts, the parental state,
    // the blocked count and the suggestions. A change in any of them searches again.
    SearchInputs inputs{q,
                        controller->selectedPlaylistId(),
                        content,
                        content ? content->updatedAt().micros : 0,
                        content ? content->items(MediaKind::movie).size() : 0,
                        content ? content->items(MediaKind::series).size() : 0,
                        controller->parentalActive(),
                        controller->blockedCount(),
                        suggestions};
    // Counted in UTF-16 units, as the controller's search counts them.
    const bool searched = q.size() >= 2;
    if (searched && m_searched == inputs) {
        // The same answer: only the marks may have changed.
        for (MediaItemListModel *model : {m_first.rows, m_second.rows, m_suggestions})
            model->refreshMarks();
        return;
    }
    // Only searches of two or more units are remembered. A shorter query clears the memory, so
    // typing the same query again searches anew.
    m_searched = searched ? std::optional<SearchInputs>(inputs) : std::nullopt;
    int outcome = TooShort;
    QString noHits;
    Section first{{}, {}, {}, m_first.rows};
    Section second{{}, {}, {}, m_second.rows};
    QList<MediaItem> firstRows, secondRows, suggested;
    if (searched) {
        const GlobalSearchResult result = controller->globalSearch(q);
        if (result.isEmpty()) {
            outcome = NoHits;
            // The query appears in curly quotation marks after the translated words.
            noHits = localized::tr(u"Sin resultados para") + QStringLiteral(" \u201C") + q + QChar(0x201D);
            const HomeFeed &feed = controller->homeFeed();
            suggested = feed.suggestedMovies.mid(0, kSuggestionsOfKind) +
                        feed.suggestedSeries.mid(0, kSuggestionsOfKind);
        } else {
            outcome = Hits;
            // The hits of one kind, films or series, under their title.
            struct KindHits
            {
                QString title;
                const QList<std::pair<MediaItem, int>> *hits;
                qsizetype total;
            };
            const auto section = [](const KindHits &kind, Section &out, QList<MediaItem> &rows) {
                out.title = kind.title;
                out.total = localized::number(kind.total);
                // The more text appears only when the total exceeds the hits given: a total of 120
                // with 50 hits gives "70 más…".
                if (kind.total > kind.hits->size())
                    out.more = localized::number(kind.total - kind.hits->size()) + u' ' +
                               localized::tr(u"más. Escribe más letras para afinar la búsqueda.");
                rows = itemsOf(*kind.hits);
            };
            const KindHits movies{localized::tr(u"Películas"), &result.movies, result.movieTotal};
            const KindHits series{localized::tr(u"Series"), &result.series, result.seriesTotal};
            QList<KindHits> kinds;
            // home_rules decides which kind goes first.
            if (home_rules::moviesFirst(result))
                kinds = {movies, series};
            else
                kinds = {series, movies};
            // Kinds without hits are dropped. If only one kind has hits, it fills the first
            // section and the second section stays empty.
            kinds.removeIf([](const KindHits &p) { return p.hits->isEmpty(); });
            section(kinds[0], first, firstRows);
            if (kinds.size() > 1)
                section(kinds[1], second, secondRows);
        }
    }
    // All three lists are set every time, so a list with nothing to show in this answer is
    // emptied.
    show(m_first.rows, firstRows);
    show(m_second.rows, secondRows);
    show(m_suggestions, suggested);

    bool changed = false;
    const auto assign = [&changed](auto &field, const auto &value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    // resultsChanged fires once, and only if at least one stored field changed.
    assign(m_outcome, outcome);
    assign(m_noHitsTitle, noHits);
    assign(m_first.title, first.title);
    assign(m_first.total, first.total);
    assign(m_first.more, first.more);
    assign(m_second.title, second.title);
    assign(m_second.total, second.total);
    assign(m_second.more, second.more);
    if (changed)
        Q_EMIT resultsChanged();
}

QString GlobalSearchModel::yearOf(const QVariant &item) const
{
    // Anything that is not a MediaItem gives an empty string.
    if (item.metaType() != QMetaType::fromType<MediaItem>())
        return {};
    return display_text::year(item.value<MediaItem>().year()).value_or(QString());
}

QString GlobalSearchModel::ratingOf(const QVariant &item) const
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (item.metaType() != QMetaType::fromType<MediaItem>())
        return {};
    const MediaItem media = item.value<MediaItem>();
    // The TMDB cached title is looked up only when the item has no positive rating of its own and
    // there is a controller.
    const std::optional<TmdbTitle> title =
        controller && !(media.rating() && *media.rating() > 0) ? controller->tmdb().cached(media) : std::nullopt;
    const std::optional<double> rating = home_rules::searchRating(media, title);
    return rating ? display_text::rating(*rating) : QString();
}

int GlobalSearchModel::columnsFor(double width) const
{
    return home_rules::searchColumns(width);
}

double GlobalSearchModel::tileWidthFor(double width) const
{
    return home_rules::searchTileWidth(width);
}
