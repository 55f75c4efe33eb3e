#include "ui/catalog/catalog_model.h"

#include "core/catalog/library_view.h"
#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/models/playlist_content.h"
#include "core/util/field_update.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"
#include "ui/navigation/navigator.h"
#include "ui/shell/sections.h"
#include "ui/widgets/media_card_rules.h"
#include "ui/widgets/media_item_list_model.h"

#include <QQuickItem>

#include <algorithm>
#include <cmath>

CatalogModel::CatalogModel(QObject *parent)
    : ServicesModel(parent)
    , m_items(new MediaItemListModel(this))
    , m_cardWidth(media_card_rules::gridCardWidth(false))
{
    connect(Localized::shared(), &Localized::languageChanged, this, &CatalogModel::refresh);
}

CatalogModel::~CatalogModel() = default;

void CatalogModel::useServices(UiServices *services)
{
    follow(services ? services->controller() : nullptr, &AppController::changed, &CatalogModel::refresh);
    refresh();
}

// Pages without the grid (the home page, downloads, playlists, settings) leave it made but hidden.
// Its rows stay as they were while the catalogue they came from is the current one, so that going
// back to the same list keeps every card instead of making them all again. A new catalogue, or
// another playlist, lets them go with the items they hold.
bool CatalogModel::keepsHiddenRows(const AppController &controller) const
{
    const AppSection section = controller.section();
    if (sections::isCatalog(section) || sections::isLibrary(section) || m_items->items().isEmpty() ||
        m_rowsSource.isEmpty())
        return false;
    const PlaylistContent *content = controller.currentContent();
    return content && content->items(m_rowsKind).isSharedWith(m_rowsSource);
}

void CatalogModel::refresh()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller || keepsHiddenRows(*controller))
        return;
    const AppSection section = controller->section();
    MediaItemListModel::Context context;
    context.data = &controller->data();
    context.guide = services()->guide();
    context.images = services()->images();
    context.tmdb = &controller->tmdb();
    context.playlistId = controller->selectedPlaylistId();
    context.subtitles = section == AppSection::recents;
    m_items->setContext(context);
    const VisibleResult &visible = controller->visible();

    // The first item decides the card size of the whole grid, but for the user's own lists, which
    // mix kinds: they take portrait cards as soon as they hold a film or series, whose posters
    // would be squeezed into wide boxes, while a logo is fitted whole into a tall one. The grid
    // hears of the size before it sees the items, so it makes cards for the rows that the new
    // size shows: with the size of an empty section (rows 18 px high) it would make them for some
    // 36 rows, and drop most.
    bool layout = false;
    const auto isPortrait = [](const MediaItem &item) {
        return item.kind() == MediaKind::movie || item.kind() == MediaKind::series;
    };
    const bool mixed = section == AppSection::favorites || section == AppSection::watchLater ||
                       section == AppSection::recents;
    const MediaItem *first = visible.items.isEmpty() ? nullptr : &visible.items.first();
    const bool portrait =
        first &&
        (mixed ? std::any_of(visible.items.cbegin(), visible.items.cend(), isPortrait) : isPortrait(*first));
    const double width = media_card_rules::gridCardWidth(portrait);
    const double poster = first ? width * media_card_rules::posterRatio(portrait) : 0;
    const double height = first ? media_card_rules::gridRowHeight(poster, section == AppSection::recents) : 0;
    layout |= field_update::assign(m_portrait, portrait);
    layout |= field_update::assign(m_cardWidth, width);
    layout |= field_update::assign(m_rowHeight, height);
    layout |= field_update::assign(m_posterHeight, poster);
    if (layout)
        Q_EMIT layoutChanged();
    if (!m_items->setItems(visible.items))
        m_items->refreshMarks();
    const PlaylistContent *content = controller->currentContent();
    const std::optional<MediaKind> kind = controller->mediaKind();
    m_rowsSource =
        content && kind && sections::isCatalog(section) ? content->items(*kind) : QList<MediaItem>();
    m_rowsKind = kind.value_or(MediaKind::live);

    bool texts = false;
    texts |= field_update::assign(m_empty, visible.items.isEmpty());
    texts |= field_update::assign(m_emptyIcon, sections::icon(section));
    const bool searching = !controller->searchInput().isEmpty();
    texts |= field_update::assign(m_emptyTitle, searching ? localized::tr(u"Sin resultados")
                                                          : localized::tr(u"Nada por aquí"));
    texts |= field_update::assign(
        m_emptyHelp, searching ? localized::tr(u"Usa el buscador para afinar.")
                               : localized::tr(u"Esta sección no tiene contenido en la lista activa."));
    const std::optional<QString> &genre = controller->genre();
    texts |= field_update::assign(m_hasGenre, genre.has_value());
    texts |= field_update::assign(m_genreTitle, genre ? capitalize(*genre) : QString());
    texts |= field_update::assign(m_countLine, localized::count(visible.total, u"título", u"títulos"));
    if (texts)
        Q_EMIT textsChanged();
}

int CatalogModel::columns(double width, double cardWidth)
{
    const double n = std::floor((width - 2 * kPadding + kSpacingX) / (cardWidth + kSpacingX));
    return int(std::clamp(n, 1.0, 100.0));
}

int CatalogModel::columnsFor(double width) const
{
    return columns(width, m_cardWidth);
}

QString CatalogModel::capitalize(const QString &text)
{
    QString out = text;
    bool start = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == u' ') {
            start = true;
            continue;
        }
        if (start) {
            // A letter outside the basic plane is upper-cased as one character.
            if (out[i].isHighSurrogate() && i + 1 < out.size()) {
                const QString upper = out.mid(i, 2).toUpper();
                out.replace(i, 2, upper);
                i += upper.size() - 1;
            } else {
                const QString upper = QString(out[i]).toUpper();
                out.replace(i, 1, upper);
                i += upper.size() - 1;
            }
        }
        start = false;
    }
    return out;
}

const MediaItem *CatalogModel::itemAt(int row) const
{
    const QList<MediaItem> &items = m_items->items();
    return row >= 0 && row < items.size() ? &items[row] : nullptr;
}

QVariantList CatalogModel::actionsAt(int row) const
{
    AppController *controller = services() ? services()->controller() : nullptr;
    const MediaItem *item = itemAt(row);
    if (!controller || !item || !controller->selectedPlaylistId())
        return {};
    const QString &playlist = *controller->selectedPlaylistId();
    const UserData &data = controller->data();
    const auto entry = [](const char *action, const QString &label, const char *icon, bool destructive) {
        return QVariantMap{{QStringLiteral("action"), QString::fromLatin1(action)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("destructive"), destructive}};
    };
    QVariantList out;
    if (data.isFavorite(playlist, item->id()))
        out.append(entry("favorite", localized::tr(u"Quitar de favoritos"), "heart_broken", false));
    else
        out.append(entry("favorite", localized::tr(u"Agregar a favoritos"), "favorite_border", false));
    if (item->kind() != MediaKind::live && item->kind() != MediaKind::radio) {
        if (data.isWatched(playlist, item->id()))
            out.append(entry("watched", localized::tr(u"Marcar como no visto"), "visibility_off", false));
        else
            out.append(entry("watched", localized::tr(u"Marcar como visto"), "check", false));
    }
    if (library_view::historyOf(data, playlist, *item) || controller->section() == AppSection::recents)
        out.append(entry("forget", localized::tr(u"Eliminar de Continuar viendo"), "delete", true));
    return out;
}

void CatalogModel::runAction(int row, const QString &action)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    const MediaItem *found = itemAt(row);
    if (!controller || !found || !controller->selectedPlaylistId())
        return;
    // The store's change notification rebuilds the lists this item lives in.
    const MediaItem item = *found;
    const QString playlist = *controller->selectedPlaylistId();
    UserData &data = controller->data();
    if (action == u"favorite")
        data.toggleFavorite(playlist, item.id());
    else if (action == u"watched")
        data.setWatched(!data.isWatched(playlist, item.id()), playlist, item.id());
    else if (action == u"forget")
        data.forgetFromHistory(playlist, item);
}

void CatalogModel::clearGenre()
{
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->setGenre(std::nullopt);
}

QQuickItem *CatalogModel::page() const
{
    return m_page;
}

void CatalogModel::setPage(QQuickItem *page)
{
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void CatalogModel::open(int row)
{
    const MediaItem *item = itemAt(row);
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller || !item)
        return;
    // The grid stays made between sections; the page that asked is that of its section.
    const AppSection section = controller->section();
    Navigator::StillShown onScreen = Navigator::whileShown(m_page);
    services()->navigator().open(
        *item, [controller = QPointer<AppController>(controller), section, onScreen] {
            return controller && controller->section() == section && (!onScreen || onScreen());
        });
}
