/*
 * Backs the downloads page: it reads the download manager and the app controller from the UI
 * services, filters records through the parental lock, and fills three keyed row models for
 * in-progress, ready and failed downloads. refresh rebuilds all rows and emits changed, the single
 * notify signal of every property, so the computed getters are read again; it runs on manager,
 * controller and language changes and after each preference save. The settings methods change the
 * manager's preferences in place and then save them in a detached coroutine. Pause, resume and
 * remove go straight to the manager with their errors swallowed.
 */
#include "ui/downloads/downloads_model.h"

#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "core/text/error_text.h"
#include "core/util/detached_task.h"
#include "data/download_manager.h"
#include "state/app_controller.h"
#include "ui/base/keyed_rows_model.h"
#include "ui/base/notices.h"
#include "ui/base/ui_services.h"
#include "ui/downloads/downloads_rules.h"
#include "ui/player/player_launcher.h"
#include "ui/widgets/media_card_rules.h"

#include <algorithm>
#include <cmath>

namespace {

// Awaits the task and drops any std::exception it throws, so a failed pause, resume or removal
// ends without a notice.
QCoro::Task<> quietly(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const std::exception &) {
    }
}

// What every row shows of its record: the name, the thumbnail and its fallback.
QVariantMap rowOf(const DownloadRecord &r)
{
    // The columns shared by all three row models; the initials come from the series name when
    // there is one, else from the title.
    return {{QStringLiteral("key"), r.id},
            {QStringLiteral("name"), downloads_rules::displayName(r)},
            {QStringLiteral("logo"), r.logo ? r.logo->toString() : QString()},
            {QStringLiteral("series"), r.kind == MediaKind::series},
            {QStringLiteral("initials"), media_card_rules::initialsOf(r.seriesName ? *r.seriesName : r.title)}};
}

} // namespace

DownloadsModel::DownloadsModel(QObject *parent)
    : ServicesModel(parent)
    , m_inProgress(new KeyedRowsModel({"key", "name", "logo", "series", "initials", "determinate", "progress",
                                       "status", "canPause", "canResume"},
                                      this))
    , m_groups(new KeyedRowsModel({"key", "seriesName", "items"}, this))
    , m_failed(new KeyedRowsModel({"key", "name", "logo", "series", "initials", "message", "expanded"}, this))
{
    // The rows and properties hold localized text, so a language change rebuilds them.
    connect(Localized::shared(), &Localized::languageChanged, this, &DownloadsModel::refresh);
}

DownloadsModel::~DownloadsModel() = default;

void DownloadsModel::useServices(UiServices *services)
{
    // manager() reads the new services, so the page follows the manager and controller they hold.
    follow(manager(), &DownloadManager::changed, &DownloadsModel::refresh);
    // The ready rows show the user's progress and watched marks.
    follow(services ? services->controller() : nullptr, &AppController::changed, &DownloadsModel::refresh);
    // Fills the rows at once for the new services.
    refresh();
}

DownloadManager *DownloadsModel::manager() const
{
    // Null without services; every getter then falls back to an empty or default value.
    return services() ? services()->downloads() : nullptr;
}

QList<DownloadRecord> DownloadsModel::shown(QList<DownloadRecord> records) const
{
    // Without a controller no record is hidden.
    if (const AppController *controller = services() ? services()->controller() : nullptr)
        records.removeIf([controller](const DownloadRecord &r) { return controller->isDownloadBlocked(r); });
    return records;
}

void DownloadsModel::setShowFailed(bool show)
{
    if (show == m_showFailed)
        return;
    m_showFailed = show;
    Q_EMIT changed();
}

int DownloadsModel::failedCount() const
{
    // Counts only the failed records the lock lets through, the same set the failed tab lists.
    return manager() ? int(shown(manager()->failedList()).size()) : 0;
}

QString DownloadsModel::failedTabLabel() const
{
    const int failed = failedCount();
    QString label = localized::tr(u"Con error");
    // With three failures the label reads "Con error (3)"; with none it is just "Con error".
    if (failed > 0)
        label += QStringLiteral(" (") + localized::number(failed) + u')';
    return label;
}

QString DownloadsModel::failedBanner() const
{
    return localized::count(failedCount(), u"descarga falló.", u"descargas fallaron.");
}

QString DownloadsModel::storageLine() const
{
    DownloadManager *m = manager();
    // The space in use is the disk's, hidden downloads included; the titles are those listed.
    return m ? downloads_rules::storageLine(m->bytesOnDisk(), m->preferences().limitGB,
                                            shown(m->finished()).size())
             : QString();
}

double DownloadsModel::storageFraction() const
{
    DownloadManager *m = manager();
    return m ? downloads_rules::storageFraction(m->bytesOnDisk(), m->preferences().limitGB) : 0;
}

QString DownloadsModel::limitText() const
{
    return manager() ? downloads_rules::limitText(manager()->preferences().limitGB) : QString();
}

bool DownloadsModel::canLowerLimit() const
{
    // Both limit buttons turn off at the preference bounds, which stepLimit clamps to.
    return manager() && manager()->preferences().limitGB > DownloadPreferences::kMinLimitGB;
}

bool DownloadsModel::canRaiseLimit() const
{
    return manager() && manager()->preferences().limitGB < DownloadPreferences::kMaxLimitGB;
}

bool DownloadsModel::smartEnabled() const
{
    return manager() && manager()->preferences().smartEnabled;
}

int DownloadsModel::episodesAhead() const
{
    // Without a manager the default preferences give the value, so the stepper shows a number
    // before services arrive.
    return manager() ? manager()->preferences().episodesAhead : DownloadPreferences{}.episodesAhead;
}

bool DownloadsModel::deleteWatched() const
{
    return manager() && manager()->preferences().deleteWatched;
}

int DownloadsModel::simultaneous() const
{
    return manager() ? manager()->preferences().simultaneous : DownloadPreferences{}.simultaneous;
}

bool DownloadsModel::empty() const
{
    // Failed downloads wait on the second tab: the first is empty without any other.
    return !manager() || (shown(manager()->unfinished()).isEmpty() && shown(manager()->finished()).isEmpty());
}

bool DownloadsModel::hasReady() const
{
    return manager() && !shown(manager()->finished()).isEmpty();
}

QString DownloadsModel::readyLine() const
{
    DownloadManager *m = manager();
    if (!m)
        return {};
    // Like the storage line, the byte size is the disk's total, hidden downloads included, while
    // the title count is of the shown ones.
    return downloads_rules::titlesCount(shown(m->finished()).size()) + QStringLiteral(" · ") +
           DownloadManager::format(m->bytesOnDisk());
}

void DownloadsModel::refresh()
{
    DownloadManager *m = manager();
    const AppController *controller = services() ? services()->controller() : nullptr;
    // The user data is reached only through the controller; without one no ready row counts as
    // watched.
    const UserData *data = controller ? &controller->data() : nullptr;
    QList<QVariantMap> progress, groups, failed;
    if (m) {
        for (const DownloadRecord &r : shown(m->unfinished())) {
            QVariantMap row = rowOf(r);
            // Only downloading and paused records have a meaningful fraction; the other rows show
            // an indeterminate bar.
            const bool determinate = r.state == DownloadState::downloading || r.state == DownloadState::paused;
            row.insert(QStringLiteral("determinate"), determinate);
            row.insert(QStringLiteral("progress"), r.progress());
            row.insert(QStringLiteral("status"), downloads_rules::statusLine(r, m->retryReason(r.id)));
            // A preparing record offers neither pause nor resume on this page.
            row.insert(QStringLiteral("canPause"),
                       r.state == DownloadState::downloading || r.state == DownloadState::queued);
            row.insert(QStringLiteral("canResume"), r.state == DownloadState::paused);
            progress.append(row);
        }
        // Each item carries its own history entry and watched mark for the ready line.
        for (const downloads_rules::Group &group : downloads_rules::groups(shown(m->finished()))) {
            QVariantList items;
            for (const DownloadRecord &r : group.records) {
                const std::optional<RecentEntry> history =
                    controller ? controller->downloadHistory(r) : std::nullopt;
                const bool watched = data && data->isWatched(r.playlistID, r.itemID);
                QVariantMap item = rowOf(r);
                item.insert(QStringLiteral("id"), r.id);
                // Inside a series the short title names the episode, as the group already names
                // the series.
                item.insert(QStringLiteral("name"), r.seriesName ? r.shortTitle() : r.title);
                // A subtitle is set only for series episodes that have one.
                item.insert(QStringLiteral("subtitle"),
                            r.seriesName && r.subtitle ? *r.subtitle : QString());
                item.insert(QStringLiteral("line"), downloads_rules::readyLine(r, history, watched));
                items.append(item);
            }
            // The group is keyed by its first record's id; constFirst needs every group to hold at
            // least one record.
            groups.append({{QStringLiteral("key"), group.records.constFirst().id},
                           {QStringLiteral("seriesName"), group.seriesName.value_or(QString())},
                           {QStringLiteral("items"), items}});
        }
        for (const DownloadRecord &r : shown(m->failedList())) {
            QVariantMap row = rowOf(r);
            // The program's own messages are stored in Spanish and shown in the interface's language;
            // a server's text is not a key and shows as it came.
            row.insert(QStringLiteral("message"),
                       r.errorText ? localized::trStored(*r.errorText) : localized::tr(u"Falló la descarga"));
            // Expanded state is kept by record id, so a row stays open across refreshes.
            row.insert(QStringLiteral("expanded"), m_expandedLogs.contains(r.id));
            failed.append(row);
        }
    }
    // All three models are set on every refresh; with no manager they become empty.
    m_inProgress->setRows(std::move(progress));
    m_groups->setRows(std::move(groups));
    m_failed->setRows(std::move(failed));
    // One signal serves every property of the page.
    Q_EMIT changed();
}

void DownloadsModel::savePreferences()
{
    (void)detached_task::run(saving());
}

QCoro::Task<> DownloadsModel::saving()
{
    // Both pointers are guarded since the save suspends; tell and refresh run only if the model
    // still exists.
    QPointer<DownloadsModel> self(this);
    QPointer<DownloadManager> m = manager();
    if (!m)
        co_return;
    try {
        co_await m->savePreferences();
    } catch (const std::exception &e) {
        if (self)
            tell(error_text::errorText(e));
    }
    // Runs after a failed save too, so the page shows the preferences as they stand in memory.
    if (self)
        refresh();
}

void DownloadsModel::stepLimit(int direction)
{
    DownloadManager *m = manager();
    if (!m || direction == 0)
        return;
    DownloadPreferences &p = m->preferences();
    // Each step is 5 GB: at 20 GB, +1 gives 25 GB, then clamped to the allowed range.
    const double next = std::clamp(p.limitGB + (direction > 0 ? 5.0 : -5.0), DownloadPreferences::kMinLimitGB,
                                   DownloadPreferences::kMaxLimitGB);
    // At a bound the clamp returns the same value and nothing is saved.
    if (next == p.limitGB)
        return;
    p.limitGB = next;
    savePreferences();
}

void DownloadsModel::setSmartEnabled(bool on)
{
    DownloadManager *m = manager();
    // An unchanged value saves nothing.
    if (!m || m->preferences().smartEnabled == on)
        return;
    m->preferences().smartEnabled = on;
    savePreferences();
}

void DownloadsModel::stepAhead(int direction)
{
    DownloadManager *m = manager();
    // Episodes ahead change only while smart downloads are on; otherwise the call is ignored.
    if (!m || !m->preferences().smartEnabled || direction == 0)
        return;
    int &ahead = m->preferences().episodesAhead;
    const int next = std::clamp(ahead + (direction > 0 ? 1 : -1), DownloadPreferences::kMinEpisodesAhead,
                                DownloadPreferences::kMaxEpisodesAhead);
    if (next == ahead)
        return;
    ahead = next;
    savePreferences();
}

void DownloadsModel::setDeleteWatched(bool on)
{
    DownloadManager *m = manager();
    // Deleting watched episodes likewise changes only while smart downloads are on.
    if (!m || !m->preferences().smartEnabled || m->preferences().deleteWatched == on)
        return;
    m->preferences().deleteWatched = on;
    savePreferences();
}

void DownloadsModel::stepSimultaneous(int direction)
{
    DownloadManager *m = manager();
    if (!m || direction == 0)
        return;
    // Bound by reference, so the clamped value is written straight into the manager's preferences.
    int &slots = m->preferences().simultaneous;
    const int next = std::clamp(slots + (direction > 0 ? 1 : -1), DownloadPreferences::kMinSimultaneous,
                                DownloadPreferences::kMaxSimultaneous);
    if (next == slots)
        return;
    slots = next;
    savePreferences();
}

void DownloadsModel::pause(const QString &id)
{
    // Any error is swallowed by quietly and reported nowhere.
    if (DownloadManager *m = manager())
        (void)quietly(m->pause(id));
}

void DownloadsModel::resume(const QString &id)
{
    if (DownloadManager *m = manager())
        (void)quietly(m->resume(id));
}

void DownloadsModel::remove(const QString &id)
{
    if (DownloadManager *m = manager())
        (void)quietly(m->remove(id));
}

void DownloadsModel::retryAll()
{
    if (DownloadManager *m = manager())
        m->retryAllFailed();
}

void DownloadsModel::toggleLog(const QString &id)
{
    // QSet::remove returns whether the id was there, so one call toggles it: removed if present,
    // added otherwise.
    if (!m_expandedLogs.remove(id))
        m_expandedLogs.insert(id);
    // Rebuilds the rows so the failed row's expanded column follows.
    refresh();
}

QString DownloadsModel::deleteText(const QString &id) const
{
    DownloadManager *m = manager();
    if (!m)
        return {};
    // Searches every record, hidden ones included; an unknown id gives an empty text.
    for (const DownloadRecord &r : m->all()) {
        if (r.id != id)
            continue;
        // A failed download has no file worth a size: it leaves the list.
        if (r.state == DownloadState::failed)
            return downloads_rules::displayName(r) + QStringLiteral(". ") +
                   localized::tr(u"Se quitará de la lista y tendrás que volver a pedir la descarga.");
        // The size is the record's total bytes in the manager's format.
        return downloads_rules::displayName(r) + QStringLiteral(" · ") +
               DownloadManager::format(r.totalBytes) + QStringLiteral(". ") +
               localized::tr(u"Se borrará del aparato y tendrás que volver a descargarla.");
    }
    return {};
}

// The id goes to playedOffline by value, so the coroutine keeps its own copy after the caller's
// reference is gone.
void DownloadsModel::playOffline(const QString &id)
{
    (void)detached_task::run(playedOffline(id));
}

void DownloadsModel::tell(const QString &text)
{
    // Without services the text is dropped.
    if (services())
        services()->notices().show(text);
}

QCoro::Task<> DownloadsModel::playedOffline(QString id)
{
    DownloadManager *m = manager();
    // A missing manager, services or controller plays nothing.
    if (!m || !services() || !services()->controller())
        co_return;
    std::optional<DownloadRecord> record;
    // Only finished records can play offline; the loop keeps the last match.
    for (const DownloadRecord &r : m->finished()) {
        if (r.id == id)
            record = r;
    }
    if (!record)
        co_return;
    std::optional<PlaybackJob> job;
    try {
        // None for a file deleted outside the program: that plays nothing.
        job = services()->controller()->jobForDownload(*record);
    } catch (const std::exception &e) {
        // A failing job lookup becomes a notice and plays nothing.
        tell(error_text::errorText(e));
        co_return;
    }
    if (!job)
        co_return;
    co_await services()->player().playJob(std::move(job));
}
