/*
 * Feeds the home page from the app controller. Each controller change or language change runs
 * refresh, which rebuilds the page state, the search-bar fields, the card rows, the
 * continue-watching extras and the carousel slides. Each group's signal is emitted only when one
 * of its fields changed. The premieres row holds one kind at a time: refreshPremieres announces a
 * switch, and the view calls showChosenPremieres after fading the old row out. User actions go to
 * the controller, the user data store or the navigator, and each one does nothing while no
 * controller is available.
 */
#include "ui/home/home_model.h"

#include "core/catalog/library_view.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/util/field_update.h"
#include "core/util/text.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"
#include "ui/home/home_rules.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/media_item_list_model.h"

#include <QQuickItem>

#include <algorithm>

HomeModel::HomeModel(QObject *parent)
    : ServicesModel(parent)
    , m_continue(new MediaItemListModel(this))
    , m_premieres(new MediaItemListModel(this))
    , m_newestSeries(new MediaItemListModel(this))
    , m_newestMovies(new MediaItemListModel(this))
    , m_suggestedSeries(new MediaItemListModel(this))
    , m_suggestedMovies(new MediaItemListModel(this))
    , m_channels(new MediaItemListModel(this))
{
    // Labels, the loading text and the action menu come from localized::tr, so a language switch
    // must rebuild them.
    connect(Localized::shared(), &Localized::languageChanged, this, &HomeModel::refresh);
}

HomeModel::~HomeModel() = default;

void HomeModel::useServices(UiServices *services)
{
    follow(services ? services->controller() : nullptr, &AppController::changed, &HomeModel::refresh);
    refresh();
}

QQuickItem *HomeModel::page() const
{
    return m_page;
}

void HomeModel::setPage(QQuickItem *page)
{
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

bool HomeModel::premieresShowSeries() const
{
    AppController *controller = services() ? services()->controller() : nullptr;
    return controller && home_rules::visiblePremiereKind(m_premiereKind, controller->homeFeed()) == MediaKind::series;
}

void HomeModel::refresh()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    const UserData &data = controller->data();
    const PlaylistContent *content = controller->currentContent();

    bool state = false;
    // With no playlists the page is NoPlaylist even if content exists. With playlists but no
    // current content it is Loading, and it is Content once the controller has content.
    const int pageState = data.playlists().isEmpty() ? NoPlaylist : content ? Content : Loading;
    state |= field_update::assign(m_pageState, pageState);
    state |= field_update::assign(m_loadingText, controller->statusText().value_or(
                                                     localized::tr(u"Terminando de cargar tu catálogo…")));
    state |= field_update::assign(m_searchInput, controller->searchInput());
    // Input that is only blanks trims to empty, so "   " leaves searching false while searchInput
    // still holds the blanks.
    state |= field_update::assign(m_searching, !text::trimmedView(controller->searchInput()).isEmpty());
    state |= field_update::assign(m_searchApplied, controller->searchApplied());
    // state ORs the result of each assign, so one stateChanged covers all five fields.
    if (state)
        Q_EMIT stateChanged();

    MediaItemListModel::Context context;
    context.data = &data;
    context.guide = services()->guide();
    context.images = services()->images();
    context.tmdb = &controller->tmdb();
    context.playlistId = controller->selectedPlaylistId();
    // Binding the temporary HomeFeed{} to a const reference keeps it alive for the whole function.
    // Without content, every row taken from the feed is therefore empty.
    const HomeFeed &feed = content ? controller->homeFeed() : HomeFeed{};
    // The context goes in before the items. When setItems returns false, the model refreshes only
    // its marks.
    const auto show = [&](MediaItemListModel *model, const QList<MediaItem> &items) {
        model->setContext(context);
        if (!model->setItems(items))
            model->refreshMarks();
    };

    const QList<MediaItem> continuing =
        content ? controller->libraries().continueWatching.mid(0, home_rules::kContinueWatchingCards)
                : QList<MediaItem>{};
    show(m_continue, continuing);
    QVariantList info;
    // Row i of continueInfo describes row i of m_continue, because both come from the same list. A
    // card with no progress entry gets progress 0.0 and an empty remaining text.
    for (const MediaItem &item : continuing) {
        const std::optional<RecentEntry> entry = home_rules::progressOf(item, data, context.playlistId);
        const std::optional<QString> remaining = entry ? library_view::remainingText(*entry) : std::nullopt;
        info.append(QVariantMap{{QStringLiteral("label"), home_rules::wideLabel(item, entry)},
                                {QStringLiteral("progress"), entry ? entry->progress() : 0.0},
                                {QStringLiteral("remaining"), remaining.value_or(QString())}});
    }
    if (field_update::assign(m_continueInfo, info))
        Q_EMIT rowsChanged();

    show(m_newestSeries, feed.newestSeries);
    show(m_newestMovies, feed.newestMovies);
    show(m_suggestedSeries, feed.suggestedSeries);
    show(m_suggestedMovies, feed.suggestedMovies);
    show(m_channels, content ? controller->featuredChannels() : QList<MediaItem>{});
    // This runs after m_continue has its new context, because showPremieres copies that context
    // into the premieres list.
    refreshPremieres();

    const QList<home_rules::Slide> slides = home_rules::slides(feed);
    QVariantList shown;
    for (const home_rules::Slide &slide : slides)
        shown.append(QVariantMap{{QStringLiteral("itemId"), slide.item.id()},
                                 {QStringLiteral("name"), slide.item.name()},
                                 {QStringLiteral("label"), slide.label},
                                 {QStringLiteral("kind"), int(slide.item.kind())},
                                 {QStringLiteral("item"), QVariant::fromValue(slide.item)}});
    // |= on bool evaluates both sides, so the key and the list are both brought up to date before
    // the one signal is decided.
    bool slidesChanged = field_update::assign(m_slidesKey, home_rules::slidesKey(slides));
    slidesChanged |= field_update::assign(m_slides, shown);
    if (slidesChanged)
        Q_EMIT this->slidesChanged();
}

void HomeModel::refreshPremieres()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    const HomeFeed &feed = controller->currentContent() ? controller->homeFeed() : HomeFeed{};
    const MediaKind visible = home_rules::visiblePremiereKind(m_premiereKind, feed);
    // The list changes at once when it already holds the visible kind or is empty, so the first
    // fill never waits for a fade. Otherwise the switch is announced only once. Further refreshes
    // while it is pending leave the old kind in the list until showChosenPremieres.
    if (visible == m_premiereListKind || m_premieres->count() == 0) {
        m_premiereSwitchPending = false;
        showPremieres(visible);
    } else if (!m_premiereSwitchPending) {
        // The old kind stays on screen while it fades out.
        m_premiereSwitchPending = true;
        Q_EMIT premiereSwitchStarted();
    }
    // These flags follow the feed itself, not the kind chosen, so the view can hide a chip whose
    // list is empty.
    bool changed = field_update::assign(m_hasPremiereMovies, !feed.premiereMovies.isEmpty());
    changed |= field_update::assign(m_hasPremiereSeries, !feed.premiereSeries.isEmpty());
    if (changed)
        Q_EMIT premieresChanged();
}

void HomeModel::showPremieres(MediaKind kind)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    const HomeFeed &feed = controller->currentContent() ? controller->homeFeed() : HomeFeed{};
    m_premiereListKind = kind;
    // The premieres list shares the context that refresh last built for the continue-watching row.
    m_premieres->setContext(m_continue->context());
    if (!m_premieres->setItems(kind == MediaKind::series ? feed.premiereSeries : feed.premiereMovies))
        m_premieres->refreshMarks();
}

void HomeModel::showChosenPremieres()
{
    // A call with no switch pending does nothing, for example a fade that ends after the list was
    // already filled directly.
    if (!m_premiereSwitchPending)
        return;
    m_premiereSwitchPending = false;
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    const HomeFeed &feed = controller->currentContent() ? controller->homeFeed() : HomeFeed{};
    showPremieres(home_rules::visiblePremiereKind(m_premiereKind, feed));
}

void HomeModel::setSearch(const QString &text)
{
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->setSearch(text);
}

void HomeModel::clearSearch()
{
    setSearch(QString());
}

void HomeModel::showSection(int section)
{
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->setSection(AppSection(std::clamp(section, 0, int(AppSection::settings))));
}

void HomeModel::choosePremieres(bool series)
{
    const MediaKind kind = series ? MediaKind::series : MediaKind::movie;
    if (kind == m_premiereKind)
        return;
    m_premiereKind = kind;
    // refreshPremieres emits only when the availability flags change. premiereKind changed here in
    // any case, so the signal follows unconditionally.
    refreshPremieres();
    Q_EMIT premieresChanged();
}

void HomeModel::openPremieres()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    const HomeFeed &feed = controller->homeFeed();
    const bool series = home_rules::visiblePremiereKind(m_premiereKind, feed) == MediaKind::series;
    const std::optional<MediaCategory> &category = series ? feed.premiereSeriesCategory : feed.premiereMovieCategory;
    // A feed without a premiere category for the kind opens the section with no category.
    controller->openCategory(series ? AppSection::series : AppSection::movies,
                             category ? std::optional<QString>(category->id) : std::nullopt);
}

void HomeModel::open(const QVariant &item)
{
    if (item.metaType() != QMetaType::fromType<MediaItem>())
        return;
    const MediaItem picked = item.value<MediaItem>();
    // An action set through setOpenAction replaces the navigator entirely.
    if (m_open)
        m_open(picked);
    else if (services())
        services()->navigator().open(picked, Navigator::whileShown(m_page));
}

void HomeModel::addPlaylist()
{
    if (services())
        services()->navigator().openPlaylistEditor({});
}

void HomeModel::forgetFromHistory(int row)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    const QList<MediaItem> &items = m_continue->items();
    // Nothing is removed without a selected playlist or when row is outside the current cards.
    if (!controller || !controller->selectedPlaylistId() || row < 0 || row >= items.size())
        return;
    // The store's change notification takes the card away.
    const MediaItem item = items[row];
    controller->data().forgetFromHistory(*controller->selectedPlaylistId(), item);
}

QVariantList HomeModel::continueActions(int row) const
{
    // Only row validity is checked, and every valid row gets the same single forget action.
    if (row < 0 || row >= m_continue->count())
        return {};
    return {QVariantMap{{QStringLiteral("action"), QStringLiteral("forget")},
                        {QStringLiteral("label"), localized::tr(u"Eliminar de Continuar viendo")},
                        {QStringLiteral("icon"), QStringLiteral("close")},
                        {QStringLiteral("destructive"), true}}};
}

int HomeModel::nextSlide(int page, int count, bool focusInside, bool pendingFocus, bool shown, bool laidOut) const
{
    return home_rules::autoAdvancePage(page, count, focusInside, pendingFocus, shown, laidOut);
}

int HomeModel::slideForKey(int key, int page, int count, bool playFocused, bool infoFocused) const
{
    // If both flags are set, info wins, so a Right key turns the page.
    const home_rules::HeroButton focused = infoFocused   ? home_rules::HeroButton::info
                                           : playFocused ? home_rules::HeroButton::play
                                                         : home_rules::HeroButton::none;
    return home_rules::keyPage(key, page, count, focused);
}
