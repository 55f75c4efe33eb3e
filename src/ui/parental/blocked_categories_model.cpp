/*
 * Lists the categories of one MediaKind in the controller's current playlist, marking whether each
 * id is in the settings' blocked set. Changes to the kind, the filter or the controller all funnel
 * into refresh, which builds fresh rows with rowsNow and applies them to m_rows keyed by category
 * id. setBlocked writes a changed copy of the settings back through the controller. It never edits
 * m_rows itself, so a row's tick comes only from settings that rowsNow reads. The kind choice is
 * built from a fixed array, and its labels are re-read on language change.
 */
#include "ui/parental/blocked_categories_model.h"

#include "core/l10n/localized.h"
#include "core/models/playlist_content.h"
#include "core/util/natural_sort.h"
#include "core/util/text.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"

#include <algorithm>

namespace {

// kinds() follows this array rather than enumValues, so the order of the kind choice is set here.
constexpr MediaKind kKindOrder[] = {MediaKind::live, MediaKind::movie, MediaKind::series, MediaKind::radio};

} // namespace

BlockedCategoriesModel::BlockedCategoriesModel(QObject *parent)
    : ServicesListModel(parent)
{
    // Only the kind labels are translated; category names come from the playlist as they are.
    connect(Localized::shared(), &Localized::languageChanged, this, &BlockedCategoriesModel::kindsChanged);
}

void BlockedCategoriesModel::useServices(UiServices *services)
{
    // Each change of the controller rebuilds the rows. The immediate refresh fills them before any
    // change arrives.
    follow(services ? services->controller() : nullptr, &AppController::changed, &BlockedCategoriesModel::refresh);
    refresh();
}

void BlockedCategoriesModel::setKind(int kind)
{
    const auto &values = enumValues<MediaKind>();
    // An out-of-range int is clamped to the first or last enum value, for example -3 gives
    // values[0] and 99 gives the last value.
    const MediaKind next = values[std::clamp(kind, 0, int(values.size()) - 1)];
    if (next == m_kind)
        return;
    m_kind = next;
    Q_EMIT kindChanged();
    refresh();
}

void BlockedCategoriesModel::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    refresh();
}

QVariantList BlockedCategoriesModel::kinds() const
{
    QVariantList out;
    for (const MediaKind kind : kKindOrder) {
        // Every enumerator listed in kKindOrder has a case, so no label stays empty.
        QString label;
        switch (kind) {
        case MediaKind::live:
            label = localized::tr(u"TV en vivo");
            break;
        case MediaKind::movie:
            label = localized::tr(u"Películas");
            break;
        case MediaKind::series:
            label = localized::tr(u"Series");
            break;
        case MediaKind::radio:
            label = localized::tr(u"Radio");
            break;
        }
        out.append(QVariantMap{{QStringLiteral("value"), int(kind)}, {QStringLiteral("label"), label}});
    }
    return out;
}

void BlockedCategoriesModel::begin()
{
    // Both signals are emitted even when nothing changed, so bound fields are reset to the cleared
    // values either way.
    m_filter.clear();
    m_kind = MediaKind::live;
    Q_EMIT filterChanged();
    Q_EMIT kindChanged();
    refresh();
}

QList<BlockedCategoriesModel::Row> BlockedCategoriesModel::rowsNow() const
{
    AppController *controller = services() ? services()->controller() : nullptr;
    const PlaylistContent *content = controller ? controller->currentContent() : nullptr;
    // Without services, a controller or current content, the list is empty.
    if (!content)
        return {};
    const QSet<QString> &blocked = controller->settings().parental.blockedCategoryIds;
    // Both sides folded: accents and capitals do not matter.
    const QString wanted = natural_sort::foldText(text::trimmed(m_filter));
    QList<Row> rows;
    for (const MediaCategory &category : content->categories(m_kind)) {
        // The match is a substring match on folded text, for example a filter of "depor" keeps
        // "Deportes HD".
        if (!wanted.isEmpty() && !natural_sort::foldText(category.name).contains(wanted))
            continue;
        // Rows keep the order that content->categories returns.
        rows.append({category.id, category.name, blocked.contains(category.id)});
    }
    return rows;
}

void BlockedCategoriesModel::refresh()
{
    // A tick changes one row in place, so the list keeps its place.
    applyKeyedRows(m_rows, rowsNow(), [](const Row &row) -> const QString & { return row.id; });
}

int BlockedCategoriesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BlockedCategoriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case CategoryIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case BlockedRole:
        return row.blocked;
    default:
        return {};
    }
}

QHash<int, QByteArray> BlockedCategoriesModel::roleNames() const
{
    return {{CategoryIdRole, "categoryId"}, {NameRole, "name"}, {BlockedRole, "blocked"}};
}

void BlockedCategoriesModel::setBlocked(const QString &categoryId, bool blocked)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    // The whole settings value is copied, edited and written back, so other settings pass through
    // unchanged.
    AppSettings settings = controller->settings();
    QSet<QString> ids = settings.parental.blockedCategoryIds;
    if (blocked)
        ids.insert(categoryId);
    else
        ids.remove(categoryId);
    // Blocking an id that is already blocked, or unblocking one that is not, leaves the set equal
    // and writes nothing.
    if (ids == settings.parental.blockedCategoryIds)
        return;
    settings.parental.blockedCategoryIds = std::move(ids);
    controller->updateSettings(settings);
}
