/*
 * Supplies the shell's top bar: the section tabs, the library menu with counts, the downloads
 * badge, the update notice and the error dialog, plus the actions that change section, search,
 * refresh, start and update. Three refresh methods each follow one service (refreshState the
 * controller, refreshBadge the download manager, refreshUpdate the update checker), and each emits
 * its own signal only when a value it keeps has changed. useServices connects all three and runs
 * them at once. fitTabs and overflowEntries let QML fit the tabs to a width and list whatever did
 * not fit in an overflow menu.
 */
#include "ui/shell/shell_model.h"

#include "core/l10n/localized.h"
#include "core/models/playlist_content.h"
#include "core/util/field_update.h"
#include "data/download_manager.h"
#include "state/app_controller.h"
#include "state/update_checker.h"
#include "ui/base/keyed_rows_model.h"
#include "ui/base/ui_services.h"
#include "ui/shell/sections.h"
#include "ui/shell/tab_fit.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace {

QVariantMap entry(AppSection section, const QString &label)
{
    // key and name both carry the enum's name; section carries its int, which QML passes back to
    // setSection or sectionLabel.
    return {{QStringLiteral("key"), enumName(section)},
            {QStringLiteral("section"), int(section)},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), sections::icon(section)},
            {QStringLiteral("name"), enumName(section)}};
}

// Runs a task to its end on its own; its failures are the task's business.
QCoro::Task<> startController(QPointer<AppController> controller)
{
    if (!controller)
        co_return;
    auto starting = controller->start();
    co_await starting;
}

QCoro::Task<> postponeLater(QPointer<UpdateChecker> updates)
{
    // A checker destroyed before the task starts ends it with nothing done.
    if (!updates)
        co_return;
    try {
        auto postponing = updates->postpone();
        co_await std::move(postponing);
    } catch (const std::exception &e) {
        // The notice is gone already; only the memory of the postponement is lost.
        qWarning("The postponed version could not be kept: %s", e.what());
    }
}

QCoro::Task<> checkUpdates(UpdateChecker *updates, qint64 build)
{
    try {
        auto checking = updates->check(build);
        co_await checking;
    } catch (const std::exception &) {
        // The automatic check tells nothing when it fails.
    }
}

} // namespace

ShellModel::ShellModel(QObject *parent)
    : ServicesModel(parent)
    , m_tabs(new KeyedRowsModel({"key", "section", "label", "icon", "name"}, this))
    , m_libraryEntries(new KeyedRowsModel({"key", "section", "label", "icon", "name"}, this))
{
    // Labels come from tr, so a language change rebuilds tabs and library rows.
    connect(Localized::shared(), &Localized::languageChanged, this, &ShellModel::refreshState);
}

void ShellModel::useServices(UiServices *services)
{
    follow(services ? services->controller() : nullptr, &AppController::changed, &ShellModel::refreshState);
    follow(services ? services->downloads() : nullptr, &DownloadManager::changed, &ShellModel::refreshBadge);
    follow(services ? services->updates() : nullptr, &UpdateChecker::noticeChanged,
           &ShellModel::refreshUpdate);
    // -1 differs from any count of 0 or more, so the refreshBadge below recomputes the badge for
    // the new download manager.
    m_lastActive = -1;
    refreshState();
    refreshBadge();
    refreshUpdate();
}

bool ShellModel::catalogSection() const
{
    return sections::isCatalog(AppSection(m_section));
}

bool ShellModel::gridSection() const
{
    return catalogSection() || librarySection();
}

bool ShellModel::librarySection() const
{
    return sections::isLibrary(AppSection(m_section));
}

void ShellModel::refreshState()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    // field_update::assign reports whether the value changed, so sectionChanged fires only on a
    // real move.
    if (field_update::assign(m_section, int(controller->section())))
        Q_EMIT sectionChanged();

    QList<QVariantMap> tabs;
    // The four fixed tabs come first; their positions are the indices overflowEntries reads from
    // shown.
    for (const AppSection s : {AppSection::home, AppSection::live, AppSection::movies, AppSection::series})
        tabs.append(entry(s, sections::label(s)));
    const PlaylistContent *content = controller->currentContent();
    // Radio gets a tab only when the current playlist has radio items, so there are 4 or 5 tabs.
    if (content && !content->items(MediaKind::radio).isEmpty())
        tabs.append(entry(AppSection::radio, sections::label(AppSection::radio)));

    const ResolvedLibraries &libraries = controller->libraries();
    const std::pair<AppSection, qsizetype> counts[] = {
        {AppSection::favorites, libraries.favorites.size()},
        {AppSection::watchLater, libraries.watchLater.size()},
        {AppSection::recents, libraries.continueWatching.size()},
        {AppSection::seenSeries, libraries.seenSeries.size()},
        {AppSection::seenMovies, libraries.seenMovies.size()},
    };
    QList<QVariantMap> library;
    for (const auto &[s, n] : counts) {
        QString label = sections::label(s);
        // An empty list keeps its bare label; 3 favourites give the label, two spaces and "(3)",
        // with the number formatted for the interface language.
        if (n >= 1)
            label += QStringLiteral("  (") + localized::number(n) + u')';
        library.append(entry(s, label));
    }
    const AppSection current = controller->section();
    const QString libraryLabel =
        sections::isLibrary(current) ? sections::label(current) : localized::tr(u"Mi lista");
    // Combined with |= rather than ||, so every model and field is still updated after an earlier
    // one reported a change.
    bool tabsChanged = m_tabs->setRows(tabs);
    tabsChanged |= m_libraryEntries->setRows(library);
    tabsChanged |= field_update::assign(m_libraryLabel, libraryLabel);
    tabsChanged |= field_update::assign(m_downloadsLabel, sections::label(AppSection::downloads));
    if (tabsChanged)
        Q_EMIT this->tabsChanged();

    bool state = field_update::assign(m_loading, controller->isLoading());
    state |= field_update::assign(m_searchInput, controller->searchInput());
    state |= field_update::assign(m_categoryFilter, controller->categoryFilter());
    if (state)
        Q_EMIT stateChanged();

    // One dialog per failure, however often the controller notifies while it is open.
    if (controller->error() && !m_errorDialogOpen) {
        // Stays set until errorDialogClosed, which also clears the controller's error.
        m_errorDialogOpen = true;
        Q_EMIT errorDialogRequested(*controller->error());
    }
}

void ShellModel::refreshBadge()
{
    DownloadManager *downloads = services() ? services()->downloads() : nullptr;
    // No download manager counts as 0 active downloads.
    const int active = downloads ? downloads->activeCount() : 0;
    // Progress that leaves the count as it was changes nothing here.
    if (active == m_lastActive)
        return;
    m_lastActive = active;
    if (field_update::assign(m_badge, badgeText(active)))
        Q_EMIT badgeChanged();
}

QString ShellModel::badgeText(int active)
{
    // 0 or a negative count gives an empty text; 1 to 99 show as the number, and 100 or more show
    // "99+".
    if (active <= 0)
        return {};
    return active < 100 ? QString::number(active) : QStringLiteral("99+");
}

void ShellModel::refreshUpdate()
{
    UpdateChecker *updates = services() ? services()->updates() : nullptr;
    const std::optional<UpdateNotice> notice = updates ? updates->notice() : std::nullopt;
    // The optionals compare by value, so a notice equal to the one kept emits nothing.
    if (notice == m_update)
        return;
    m_update = notice;
    Q_EMIT updateChanged();
}

QString ShellModel::updateText() const
{
    if (!m_update)
        return {};
    const QString rest =
        m_update->mandatory
            ? localized::tr(
                  u"corrige un fallo importante. Descárgala e instálala para seguir usando Palimor con "
                  u"normalidad.")
            : localized::tr(
                  u"ya está disponible, con mejoras y correcciones. Descárgala e instálala encima de la "
                  u"que tienes: tus listas y ajustes se conservan.");
    // The version sits between the two translated halves, followed by the mandatory or the
    // optional rest.
    return localized::tr(u"La versión") + u' ' + m_update->version + u' ' + rest;
}

void ShellModel::postponeUpdate()
{
    // The postponement runs on its own, and this call returns at once.
    if (services() && services()->updates())
        (void)postponeLater(services()->updates());
}

bool ShellModel::downloadUpdate()
{
    UpdateChecker *updates = services() ? services()->updates() : nullptr;
    // With no checker or no notice there is nothing to keep, so true is returned.
    if (!updates || !updates->notice())
        return true;
    // Copied so it stays valid after clearNotice below.
    const UpdateNotice notice = *updates->notice();
    const QUrl page(notice.page);
    // Only web pages go to the browser.
    if (page.isValid() && (page.scheme() == u"http" || page.scheme() == u"https"))
        QDesktopServices::openUrl(page);
    // A mandatory notice is left in place and false is returned; only an optional one is cleared.
    if (notice.mandatory)
        return false;
    updates->clearNotice();
    return true;
}

bool ShellModel::systemLocked() const
{
    AppController *controller = services() ? services()->controller() : nullptr;
    // All three must hold: a controller, active parental control and the lock-system option.
    return controller && controller->parentalActive() && controller->settings().parental.lockSystem;
}

void ShellModel::openSystem(int section, bool unlocked)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    // The unlock is in place before setSection runs.
    if (unlocked)
        controller->setParentalUnlocked(true);
    setSection(section);
}

void ShellModel::errorDialogClosed()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    // Reset even without a controller, so the next error can open a new dialog.
    m_errorDialogOpen = false;
    if (controller)
        controller->clearError();
}

void ShellModel::start()
{
    // Runs once; a call made before services and a controller exist does nothing and leaves
    // m_started unset, so a later call can still start.
    if (m_started || !services() || !services()->controller())
        return;
    m_started = true;
    (void)startController(services()->controller());
    if (UpdateChecker *updates = services()->updates())
        (void)checkUpdates(updates, buildNumberOf(services()->buildNumber()));
}

void ShellModel::setSection(int section)
{
    // Out-of-range ints are clamped to the enum's span: 99 becomes settings, and -1 becomes 0.
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->setSection(AppSection(std::clamp(section, 0, int(AppSection::settings))));
}

void ShellModel::refresh()
{
    // No refresh is started while the controller is already loading.
    if (AppController *controller = services() ? services()->controller() : nullptr;
        controller && !controller->isLoading())
        (void)controller->refreshSelected();
}

void ShellModel::setSearch(const QString &text)
{
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->setSearch(text);
}

bool ShellModel::back()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    // false tells the caller the key was not used here: already at home, or no controller.
    if (!controller || controller->section() == AppSection::home)
        return false;
    controller->setSection(AppSection::home);
    return true;
}

QString ShellModel::sectionLabel(int section) const
{
    return sections::label(AppSection(section));
}

QString ShellModel::sectionIcon(int section) const
{
    return sections::icon(AppSection(section));
}

ShellModel::Tab ShellModel::tabFor(AppSection section)
{
    // Playlists, settings and any other value fall through to NoTab.
    if (section == AppSection::home || sections::isCatalog(section))
        return SectionTab;
    if (sections::isLibrary(section))
        return LibraryMenuTab;
    if (section == AppSection::downloads)
        return DownloadsTab;
    return NoTab;
}

double ShellModel::searchWidth(double width)
{
    // 24% of the bar width, kept within 130..240: 800 gives 192, 400 gives 130, 1200 gives 240.
    return std::clamp(width * 0.24, 130.0, 240.0);
}

QVariantMap ShellModel::fitTabs(const QVariantList &widths, int selected, double width, double spacing,
                                double overflowWidth, double systemWidth, bool compact) const
{
    QList<tab_fit::TabWidths> tabs;
    for (const QVariant &w : widths) {
        const QVariantList pair = w.toList();
        // Each entry is read as a two-item list; a missing item reads as 0.
        tabs.append({pair.value(0).toDouble(), pair.value(1).toDouble()});
    }
    const tab_fit::Layout layout = tab_fit::fit(tabs, selected,
                                                {.width = width,
                                                 .spacing = spacing,
                                                 .overflowWidth = overflowWidth,
                                                 .systemWidth = systemWidth,
                                                 .compact = compact});
    QVariantList shown;
    for (const bool s : layout.shown)
        shown.append(s);
    return {{QStringLiteral("labels"), layout.labels},
            {QStringLiteral("selectedLabelled"), layout.selectedLabelled},
            {QStringLiteral("shown"), shown},
            {QStringLiteral("overflow"), layout.overflow},
            {QStringLiteral("systemFolded"), layout.systemFolded}};
}

QVariantList ShellModel::overflowEntries(const QVariantList &shown, bool systemFolded) const
{
    QVariantList entries;
    const auto add = [&entries](const QVariantMap &row, const QString &kind) {
        entries.append(
            QVariantMap{{QStringLiteral("label"), row.value(QStringLiteral("label"))},
                        {QStringLiteral("icon"), row.value(QStringLiteral("icon"))},
                        {QStringLiteral("destructive"), false},
                        {QStringLiteral("action"),
                         kind + u':' + QString::number(row.value(QStringLiteral("section")).toInt())}});
    };
    const QList<QVariantMap> &tabs = m_tabs->rows();
    // An index past the end of shown counts as shown, so only an explicit false folds an entry.
    const auto folded = [&shown](qsizetype i) { return i < shown.size() && !shown.at(i).toBool(); };
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        if (folded(i))
            add(tabs.at(i), QStringLiteral("open"));
    }
    // Index tabs.size() stands for the library menu button and tabs.size() + 1 for downloads: with
    // 5 tabs, a false shown[5] puts every library row into the menu.
    if (folded(tabs.size())) {
        for (const QVariantMap &row : m_libraryEntries->rows())
            add(row, QStringLiteral("open"));
    }
    if (folded(tabs.size() + 1))
        add(entry(AppSection::downloads, m_downloadsLabel), QStringLiteral("open"));
    if (systemFolded) {
        // System entries get the "system" prefix instead of "open", giving actions such as
        // "system:" followed by the section's int.
        for (const AppSection s : {AppSection::playlists, AppSection::settings})
            add(entry(s, sections::label(s)), QStringLiteral("system"));
    }
    return entries;
}

int ShellModel::buildNumberOf(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 57 " gives 57; empty or non-numeric text gives 0.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}
