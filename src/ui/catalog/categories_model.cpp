/*
 * Builds the rows of the categories column from the app controller and keeps them, the selected
 * id, the total and the filter text in step with it. Everything goes through refresh, which runs
 * when services are given, on every controller change and on a language change: it builds a fresh
 * row list, merges it into the current rows keyed by category id, then emits a signal only for
 * each value that differs. select and setFilter only forward to the controller, and the new state
 * comes back through refresh.
 */
#include "ui/catalog/categories_model.h"

#include "core/catalog/visible_items.h"
#include "core/l10n/localized.h"
#include "core/models/playlist_content.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"

CategoriesModel::CategoriesModel(QObject *parent)
    : ServicesListModel(parent)
{
    // The "Todas" label and the counts are written in the interface language, so a language change
    // has to rebuild the rows.
    connect(Localized::shared(), &Localized::languageChanged, this, &CategoriesModel::refresh);
}

void CategoriesModel::useServices(UiServices *services)
{
    // Follows the new controller, or none when services or controller is null, and refreshes at
    // once so the rows match it without waiting for its first change.
    follow(services ? services->controller() : nullptr, &AppController::changed, &CategoriesModel::refresh);
    refresh();
}

void CategoriesModel::refresh()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    // The column shows only beside a catalogue section. Elsewhere it keeps its rows, hidden, while
    // the catalogue is the one they came from: going back to the section keeps them instead of
    // making them all again.
    const PlaylistContent *content = controller->currentContent();
    const std::optional<MediaKind> kind = controller->mediaKind();
    // Keeping the rows needs all three: no section kind, rows already built, and the catalogue's
    // list for the kind the rows came from still sharing its data with the list they were made
    // from.
    if (!kind && !m_rows.isEmpty() && content && content->categories(m_rowsKind).isSharedWith(m_rowsSource))
        return;
    const QList<MediaCategory> all = controller->currentCategories();
    QList<Row> rows;
    if (!all.isEmpty()) {
        // The "Todas" row comes first, only when the section has any category before filtering,
        // and shows no count.
        rows.append({visible_items::kAllCategories.toString(), localized::tr(u"Todas"), QString(), false});
        for (const MediaCategory &category : controller->filteredCategories()) {
            qint64 count = 0;
            // Without a catalogue or a section kind every count stays 0; the all-categories id
            // takes the item total of the kind instead of a per-category count.
            if (content && kind) {
                count = category.id == visible_items::kAllCategories ? content->items(*kind).size()
                                                                     : content->count(*kind, category.id);
            }
            rows.append({category.id, category.name, localized::number(count), true});
        }
    }
    // The rows are keyed by category id when merged into m_rows.
    applyKeyedRows(m_rows, rows, [](const Row &row) -> const QString & { return row.id; });
    m_rowsSource = content && kind ? content->categories(*kind) : QList<MediaCategory>();
    m_rowsKind = kind.value_or(MediaKind::live);
    const QString selected = controller->categoryId();
    if (selected != m_selectedId) {
        m_selectedId = selected;
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {SelectedRole});
        Q_EMIT selectedIdChanged();
    }
    // The total is the count before filtering: 12 categories with a filter matching 3 give a total
    // of 12 and 4 rows, "Todas" plus 3.
    if (int(all.size()) != m_total) {
        m_total = int(all.size());
        Q_EMIT totalChanged();
    }
    // The field shows what the controller filters by, so a section change that clears the filter
    // clears the field too.
    if (controller->categoryFilter() != m_filter) {
        m_filter = controller->categoryFilter();
        Q_EMIT filterChanged();
    }
}

void CategoriesModel::select(const QString &categoryId)
{
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->selectCategory(categoryId);
}

void CategoriesModel::setFilter(const QString &text)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    // Writing back the text the controller already holds does nothing, so the field echoing the
    // controller's value starts no further change.
    if (!controller || text == controller->categoryFilter())
        return;
    controller->setCategoryFilter(text);
}

int CategoriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CategoriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case CategoryIdRole:
        return row.id;
    // The display role gives the name too, so a plain view shows the category name.
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case CountRole:
        return row.count;
    case HasCountRole:
        return row.hasCount;
    case SelectedRole:
        return row.id == m_selectedId;
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoriesModel::roleNames() const
{
    // The count role is exposed to QML as itemCount.
    return {{CategoryIdRole, "categoryId"},
            {NameRole, "name"},
            {CountRole, "itemCount"},
            {HasCountRole, "hasCount"},
            {SelectedRole, "selected"}};
}
