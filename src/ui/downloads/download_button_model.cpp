/*
 * Turns the download record of one title into its button's icon, progress, tooltip, label and
 * failure text, and turns taps into download manager calls. The constructor and every manager or
 * language change call refresh, which recomputes all shown values from record() and emits changed
 * only when one of them differs. Taps and confirmed deletions run as detached coroutines that copy
 * what they need before suspending and recheck guarded pointers afterwards, since the button or
 * the manager may be gone by then. The season model resolves a season's episodes and queues those
 * the manager does not know yet.
 */
#include "ui/downloads/download_button_model.h"

#include "core/l10n/localized.h"
#include "core/text/error_text.h"
#include "core/util/detached_task.h"
#include "data/download_manager.h"

#include <cmath>

DownloadButtonModel::DownloadButtonModel(DownloadManager *downloads, Params params, Notify notify,
                                         QObject *parent)
    : QObject(parent)
    , m_downloads(downloads)
    , m_params(std::move(params))
    , m_notify(std::move(notify))
{
    // The manager is optional: without one, record() is always none and the button stays in its
    // plain download state.
    if (downloads)
        connect(downloads, &DownloadManager::changed, this, &DownloadButtonModel::refresh);
    connect(Localized::shared(), &Localized::languageChanged, this, &DownloadButtonModel::refresh);
    // Fills the shown values at once, so they are set before QML first reads them.
    refresh();
}

void DownloadButtonModel::setPlaylistId(const std::optional<QString> &playlistId)
{
    // An unchanged playlist skips both the lookup and the refresh.
    if (playlistId == m_params.playlistId)
        return;
    m_params.playlistId = playlistId;
    refresh();
}

void DownloadButtonModel::setDurationSeconds(const std::optional<double> &seconds)
{
    // No refresh here: the duration is only passed on when a download is queued, never shown.
    m_params.durationSeconds = seconds;
}

std::optional<DownloadRecord> DownloadButtonModel::record() const
{
    // Without a playlist id or a manager there is nothing to look up, which the text functions
    // show as the "download" state.
    if (!m_params.playlistId || !m_downloads)
        return std::nullopt;
    return m_downloads->record(*m_params.playlistId, m_params.itemId);
}

QString DownloadButtonModel::percent(double fraction)
{
    // Rounds to a whole percent, half away from zero: 0.425 gives llround(42.5) = 43, shown as "43
    // %".
    return QString::number(qint64(std::llround(fraction * 100))) + QStringLiteral(" %");
}

QString DownloadButtonModel::iconOf(const std::optional<DownloadRecord> &record)
{
    if (!record)
        return QStringLiteral("download");
    switch (record->state) {
    case DownloadState::queued:
    case DownloadState::preparing:
        return QStringLiteral("waiting");
    case DownloadState::downloading:
        return QStringLiteral("pause");
    case DownloadState::paused:
        return QStringLiteral("resume");
    case DownloadState::done:
        return QStringLiteral("done");
    case DownloadState::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a state value outside the cases above.
    return QStringLiteral("download");
}

QString DownloadButtonModel::helpTextOf(const std::optional<DownloadRecord> &record)
{
    if (!record)
        return localized::tr(u"Descargar para ver sin conexión");
    switch (record->state) {
    case DownloadState::queued:
    case DownloadState::preparing:
        return localized::tr(u"En cola");
    case DownloadState::downloading:
        // Names both the progress and what a tap does, e.g. "Descargando… 43 % · Pausar".
        return localized::tr(u"Descargando…") + u' ' + percent(record->progress()) + QStringLiteral(" · ") +
               localized::tr(u"Pausar");
    case DownloadState::paused:
        return localized::tr(u"Reanudar");
    case DownloadState::done:
        return localized::tr(u"Borrar descarga");
    case DownloadState::failed:
        // The stored reason is shown as it is.
        return record->errorText ? localized::trStored(*record->errorText) : localized::tr(u"Falló la descarga");
    }
    return {};
}

QString DownloadButtonModel::labelOf(const std::optional<DownloadRecord> &record)
{
    if (!record)
        return localized::tr(u"Descargar");
    switch (record->state) {
    case DownloadState::queued:
        return localized::tr(u"En cola");
    case DownloadState::preparing:
        return localized::tr(u"Preparando…");
    case DownloadState::downloading:
        // With no known total size the fraction means nothing, so the label drops the percentage.
        if (record->totalBytes > 0)
            return localized::tr(u"Descargando") + u' ' + percent(record->progress());
        return localized::tr(u"Descargando…");
    case DownloadState::paused:
        return localized::tr(u"En pausa") + QStringLiteral(" · ") + percent(record->progress());
    case DownloadState::done:
        return localized::tr(u"Descargado");
    case DownloadState::failed:
        return localized::tr(u"Reintentar");
    }
    return {};
}

void DownloadButtonModel::refresh()
{
    const std::optional<DownloadRecord> r = record();
    const QString icon = iconOf(r);
    const double progress = r ? r->progress() : 0;
    const QString help = helpTextOf(r);
    const QString label = labelOf(r);
    const bool failed = r && r->state == DownloadState::failed;
    // Emitting only on a real difference keeps manager changes that leave this title's button as
    // it was from reaching QML.
    if (icon == m_icon && progress == m_progress && help == m_helpText && label == m_label &&
        failed == m_failed)
        return;
    m_failed = failed;
    m_icon = icon;
    m_progress = progress;
    m_helpText = help;
    m_label = label;
    Q_EMIT changed();
}

QString DownloadButtonModel::failure() const
{
    // Reuses the help text, which for a failed record is its stored reason or the generic failure
    // line.
    return m_failed ? localized::tr(u"No se pudo descargar:") + u' ' + m_helpText : QString();
}

void DownloadButtonModel::tap()
{
    (void)detached_task::run(tapped());
}

QCoro::Task<> DownloadButtonModel::tapped()
{
    // Guards the object across suspensions; it is checked before m_notify runs in the handler.
    QPointer<DownloadButtonModel> self(this);
    const std::optional<DownloadRecord> r = record();
    // Rechecked after each co_await, since the manager may be destroyed while the coroutine waits.
    QPointer<DownloadManager> downloads = m_downloads;
    if (!downloads)
        co_return;
    try {
        // An existing record that has not failed is controlled in place: queued and preparing ones
        // pause like a running one, and a finished one only asks for confirmation, whose answer
        // comes back through confirmDelete.
        if (r && r->state != DownloadState::failed) {
            switch (r->state) {
            case DownloadState::downloading:
            case DownloadState::queued:
            case DownloadState::preparing:
                co_await downloads->pause(r->id);
                break;
            case DownloadState::paused:
                co_await downloads->resume(r->id);
                break;
            case DownloadState::done:
                Q_EMIT confirmationRequested();
                break;
            case DownloadState::failed:
                break;
            }
            co_return;
        }
        if (!m_params.request)
            co_return;
        // Copies taken before the first co_await, so the resolver, series name and duration are
        // those of the tap even if the object changes or goes away while it waits.
        const Resolver resolver = m_params.request;
        const std::optional<QString> seriesName = m_params.seriesName;
        const std::optional<double> duration = m_params.durationSeconds;
        // No request means the title cannot be prepared, and nothing is queued.
        const std::optional<PlaybackRequest> request = co_await resolver();
        if (!request || !downloads)
            co_return;
        // A failed download starts again as a new record.
        if (r)
            co_await downloads->remove(r->id);
        if (!downloads)
            co_return;
        co_await downloads->enqueue(*request, seriesName, duration);
    } catch (const std::exception &e) {
        // A refused address or a record list that cannot be written.
        if (self && self->m_notify)
            self->m_notify(error_text::errorText(e));
    }
}

void DownloadButtonModel::confirmDelete()
{
    (void)detached_task::run(deleteConfirmed());
}

// Looks the record up again when the deletion is confirmed, so a record already gone deletes
// nothing.
QCoro::Task<> DownloadButtonModel::deleteConfirmed()
{
    const std::optional<DownloadRecord> r = record();
    if (!r || !m_downloads)
        co_return;
    QPointer<DownloadManager> downloads = m_downloads;
    co_await downloads->remove(r->id);
}

DownloadSeasonButtonModel::DownloadSeasonButtonModel(DownloadManager *downloads, Resolver episodes,
                                                     std::optional<QString> seriesName,
                                                     DownloadButtonModel::Notify notify, QObject *parent)
    : QObject(parent)
    , m_downloads(downloads)
    , m_episodes(std::move(episodes))
    , m_seriesName(std::move(seriesName))
    , m_notify(std::move(notify))
{}

void DownloadSeasonButtonModel::tap()
{
    (void)detached_task::run(tapped());
}

QCoro::Task<> DownloadSeasonButtonModel::tapped()
{
    QPointer<DownloadSeasonButtonModel> self(this);
    // Without a resolver or a manager the tap does nothing and tells nothing.
    if (!m_episodes || !m_downloads)
        co_return;
    const Resolver resolver = m_episodes;
    const std::optional<QString> seriesName = m_seriesName;
    // Copied before the resolver runs, since the model may be destroyed while it waits.
    const DownloadButtonModel::Notify notify = m_notify;
    QPointer<DownloadManager> downloads = m_downloads;
    QList<PlaybackRequest> requests;
    try {
        // A failing resolver ends the tap after one notice, with nothing queued.
        requests = co_await resolver();
    } catch (const std::exception &e) {
        if (self && notify)
            notify(error_text::errorText(e));
        co_return;
    }
    std::optional<QString> failure;
    for (const PlaybackRequest &request : requests) {
        if (!downloads)
            co_return;
        // Anything already known, failed ones included, is left as it is.
        if (!request.playlistID.isEmpty() && downloads->record(request.playlistID, request.itemID))
            continue;
        // Each failed enqueue is caught so the rest of the season is still queued; only the first
        // reason is kept.
        try {
            co_await downloads->enqueue(request, seriesName);
        } catch (const std::exception &e) {
            if (!failure)
                failure = error_text::errorText(e);
        }
    }
    if (!self || !notify)
        co_return;
    // A failure replaces the success notice; otherwise the count is requests.size(), episodes
    // skipped above included.
    if (failure)
        notify(*failure);
    else
        notify(localized::count(requests.size(), u"episodio", u"episodios") + QStringLiteral(" · ") +
               localized::tr(u"En cola"));
}
