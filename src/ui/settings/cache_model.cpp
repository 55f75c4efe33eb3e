/*
 * Measures how much disk the catalogue, title-data and artwork caches take, and drives the cache
 * limit, the cleaning interval and the cleanings the user asks for. While the model is active, a
 * timer calls refreshUsage, which starts a measure coroutine tagged with the current generation.
 * That coroutine scans the data folder on a thread-pool thread, then asks the image loader for the
 * artwork size, and publishes the result only if the model is still active under the same
 * generation. Changes to the limit and the interval go into the controller's prefs at once and are
 * saved by detached coroutines. runClean clears the chosen caches one after another and reports
 * the outcome with message.
 */
#include "ui/settings/cache_model.h"

#include "core/l10n/localized.h"
#include "core/text/error_text.h"
#include "core/util/file_system_error.h"
#include "core/util/number_format.h"
#include "data/cache_prefs.h"
#include "data/image_loader.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace {

// Lets the worker hand a FileSystemError back as a value, so measure can rethrow it on its own
// side after the co_await.
struct Measured
{
    CacheModel::Usage usage;
    std::optional<FileSystemError> error;
};

} // namespace

CacheModel::CacheModel(QObject *parent)
    : ServicesModel(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(m_intervalMs);
    connect(m_timer, &QTimer::timeout, this, &CacheModel::refreshUsage);
    // filled depends on both the usage total and the limit, so either kind of change recomputes
    // it.
    connect(this, &CacheModel::usageChanged, this, &CacheModel::updateFilled);
    connect(this, &CacheModel::prefsChanged, this, &CacheModel::updateFilled);
    // Every text the model shows is translated, so both signals are re-emitted to make the page
    // read them again.
    connect(Localized::shared(), &Localized::languageChanged, this, [this] {
        Q_EMIT usageChanged();
        Q_EMIT prefsChanged();
    });
}

CacheModel::~CacheModel() = default;

void CacheModel::useServices(UiServices *)
{
    // Texts built from prefs can now reach the controller; a measurement starts only when the page
    // is shown.
    Q_EMIT prefsChanged();
    if (m_active)
        refreshUsage();
}

void CacheModel::setActive(bool active)
{
    // Setting the same value again neither bumps the generation nor measures again.
    if (active == m_active)
        return;
    m_active = active;
    // A measurement under way when the page goes is dropped.
    ++m_generation;
    if (active) {
        m_timer->start();
        refreshUsage();
    } else {
        m_timer->stop();
    }
    Q_EMIT activeChanged();
}

void CacheModel::setIntervalMs(int ms)
{
    // Zero and negative intervals are ignored, so the timer keeps its last valid period.
    if (ms == m_intervalMs || ms <= 0)
        return;
    m_intervalMs = ms;
    m_timer->setInterval(ms);
    Q_EMIT intervalMsChanged();
}

// Uses decimal thresholds: 999 gives "999 B", 1000 gives "1 KB", and 12,500,000 is 12.5e6, shown
// as "12.5 MB".
QString CacheModel::bytes(qint64 n)
{
    if (n < 1000)
        return QString::number(n) + QStringLiteral(" B");
    if (n < 1'000'000)
        return number_format::fixed(double(n) / 1e3, 0) + QStringLiteral(" KB");
    if (n < 1'000'000'000)
        return number_format::fixed(double(n) / 1e6, 1) + QStringLiteral(" MB");
    return number_format::fixed(double(n) / 1e9, 2) + QStringLiteral(" GB");
}

CacheModel::Usage CacheModel::measureFolder(const QString &folder)
{
    const QDir dir(folder);
    // measure's worker catches this error and turns it into the error field of Measured.
    if (!dir.exists())
        throw FileSystemError(FileSystemError::Reason::notFound, QStringLiteral("No such file or directory"));
    Usage usage;
    // Only regular files at the top level, hidden ones included. A file that matches neither name
    // counts toward nothing.
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString name = file.fileName();
        if (name.startsWith(u"cache-"))
            usage.catalogue += file.size();
        else if (name == u"tmdb-cache.json")
            usage.titleData += file.size();
    }
    return usage;
}

void CacheModel::refreshUsage()
{
    // Each tick starts a new measurement without waiting for the one before it.
    if (m_active && services())
        (void)measure(m_generation);
}

QCoro::Task<> CacheModel::measure(quint64 generation)
{
    // The folder and the image loader are taken before the first suspension. self tells whether
    // the model still exists after each resume.
    QPointer<CacheModel> self(this);
    const QString folder = services()->dataFolder();
    QPointer<ImageLoader> images = services()->images();
    try {
        // The folder is captured by value, and the lambda calls only the static measureFolder, so
        // the worker never touches the model.
        auto future = QtConcurrent::run([folder]() -> Measured {
            try {
                return {measureFolder(folder), std::nullopt};
            } catch (const FileSystemError &e) {
                return {{}, e};
            }
        });
        Measured measured = co_await future;
        // Rethrowing sends a failed scan to the catch below, so the last published values stay.
        if (measured.error)
            throw *measured.error;
        // Without an image loader the artwork size stays 0.
        if (images) {
            auto counting = images->diskUsage();
            measured.usage.artwork = co_await std::move(counting);
        }
        // self is checked first because stillShown reads members. A result that matches the stored
        // one emits nothing.
        if (self && stillShown(generation) && (m_usage != measured.usage || m_dataFolder != folder)) {
            m_usage = measured.usage;
            m_dataFolder = folder;
            Q_EMIT usageChanged();
        }
    } catch (const std::exception &) {
        // The last values stay; the next tick tries again.
    }
    // Fires after every run while the model exists, including failed and dropped runs.
    if (self)
        Q_EMIT measuredOnce();
}

QString CacheModel::usageText() const
{
    const CachePrefs *prefs =
        services() && services()->controller() ? &services()->controller()->prefs() : nullptr;
    // The cast to qint64 comes before the multiplication because 5000 MB × 1,000,000 is 5e9,
    // beyond the range of int. Without prefs the limit is 500 MB.
    const qint64 limit = qint64(prefs ? prefs->limitMB() : 500) * 1'000'000;
    // For example, 12,500,000 bytes against 500 MB gives "12.5 MB de 500.0 MB".
    return bytes(m_usage ? m_usage->total() : 0) + u' ' + localized::tr(u"de") + u' ' + bytes(limit);
}

QVariantList CacheModel::weights() const
{
    if (!m_usage || m_usage->total() == 0)
        return {};
    const qint64 total = m_usage->total();
    const auto weight = [total](qint64 count) {
        // Integer division truncates: three equal parts of a total give 333 each, so the weights
        // can add up to less than 1000.
        return int(std::clamp<qint64>(count * 1000 / total, 0, 1000));
    };
    return {weight(m_usage->artwork), weight(m_usage->catalogue), weight(m_usage->titleData)};
}

int CacheModel::filledShare(qint64 total, qint64 limit)
{
    if (total <= 0)
        return 0;
    if (limit <= 0)
        return 1000;
    // Checking total/limit first gives 1000 at or above the limit without multiplying. For
    // example, 8,500,000 of 500,000,000 gives 17, and 100,000 gives 0, which is raised to 1.
    return int(std::clamp<qint64>(total / limit >= 1 ? 1000 : total * 1000 / limit, 1, 1000));
}

void CacheModel::updateFilled()
{
    const CachePrefs *prefs =
        services() && services()->controller() ? &services()->controller()->prefs() : nullptr;
    const int filled =
        filledShare(m_usage ? m_usage->total() : 0, qint64(prefs ? prefs->limitMB() : 500) * 1'000'000);
    // filledChanged fires only when the value actually changes.
    if (filled == m_filled)
        return;
    m_filled = filled;
    Q_EMIT filledChanged();
}

QStringList CacheModel::legend() const
{
    // Before the first measurement the legend shows zero for every part.
    const Usage usage = m_usage.value_or(Usage{});
    const QString dot = QStringLiteral(" · ");
    return {localized::tr(u"Carátulas") + dot + bytes(usage.artwork),
            localized::tr(u"Catálogo") + dot + bytes(usage.catalogue),
            localized::tr(u"Datos de títulos") + dot + bytes(usage.titleData)};
}

QString CacheModel::limitText() const
{
    const CachePrefs *prefs =
        services() && services()->controller() ? &services()->controller()->prefs() : nullptr;
    return bytes(qint64(prefs ? prefs->limitMB() : 500) * 1'000'000);
}

bool CacheModel::canLowerLimit() const
{
    // Both answers are false without a controller, so the buttons stay disabled.
    return services() && services()->controller() &&
           services()->controller()->prefs().limitMB() > CachePrefs::kMinLimitMB;
}

bool CacheModel::canRaiseLimit() const
{
    return services() && services()->controller() &&
           services()->controller()->prefs().limitMB() < CachePrefs::kMaxLimitMB;
}

int CacheModel::interval() const
{
    // Without a controller the interval reads as weekly.
    return services() && services()->controller() ? int(services()->controller()->prefs().interval())
                                                  : int(CacheInterval::weekly);
}

QVariantList CacheModel::intervals() const
{
    QVariantList out;
    for (const CacheInterval value : enumValues<CacheInterval>())
        out.append(QVariantMap{{QStringLiteral("value"), int(value)},
                               {QStringLiteral("label"), localized::tr(cache_prefs::label(value))}});
    return out;
}

QString CacheModel::autoDetail() const
{
    const CachePrefs *prefs =
        services() && services()->controller() ? &services()->controller()->prefs() : nullptr;
    // With no prefs, or no next cleaning from them, the text says the cache is freed only when the
    // user asks.
    const std::optional<Instant> next = prefs ? prefs->nextCleaning() : std::nullopt;
    if (!next)
        return localized::tr(u"Solo se libera cuando tú lo pidas.");
    return localized::tr(u"Próxima limpieza:") + u' ' + error_text::mediumDate(*next) + u'.';
}

void CacheModel::stepLimit(int direction)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    // Any direction that is not negative raises the limit, including 0. A step past either bound
    // is refused here before anything changes.
    if (!controller || (direction < 0 ? !canLowerLimit() : !canRaiseLimit()))
        return;
    CachePrefs &prefs = controller->prefs();
    // The clamp keeps the result within the bounds even when the current limit is not a multiple
    // of the step.
    prefs.setLimitMB(std::clamp(prefs.limitMB() + (direction < 0 ? -kLimitStepMB : kLimitStepMB),
                                CachePrefs::kMinLimitMB, CachePrefs::kMaxLimitMB));
    Q_EMIT prefsChanged();
    // usageText includes the limit, so it has to be redrawn as well. The new limit shows before
    // the save ends.
    Q_EMIT usageChanged();
    (void)saveLimit();
}

QCoro::Task<> CacheModel::saveLimit()
{
    QPointer<CacheModel> self(this);
    AppController *controller = services()->controller();
    QPointer<ImageLoader> images = services()->images();
    try {
        // Saving hands the new limit to the artwork loader; the trim then brings the cache under it.
        auto saving = controller->prefs().save();
        co_await std::move(saving);
        if (images) {
            auto trimming = images->trim();
            co_await std::move(trimming);
        }
    } catch (const std::exception &e) {
        // On failure the limit already set in the in-memory prefs stays as it is.
        qWarning("The cache limit could not be applied: %s", e.what());
    }
    if (self)
        Q_EMIT prefsChanged();
}

void CacheModel::setInterval(int interval)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    const auto &values = enumValues<CacheInterval>();
    // interval is an index into enumValues; an index out of range is ignored.
    if (!controller || interval < 0 || interval >= int(values.size()))
        return;
    // Picking the current interval saves nothing.
    if (controller->prefs().interval() == values[interval])
        return;
    controller->prefs().setInterval(values[interval]);
    Q_EMIT prefsChanged();
    (void)saveInterval();
}

QCoro::Task<> CacheModel::saveInterval()
{
    QPointer<CacheModel> self(this);
    try {
        auto saving = services()->controller()->prefs().save();
        co_await std::move(saving);
    } catch (const std::exception &e) {
        qWarning("The cleaning interval could not be saved: %s", e.what());
    }
    if (self)
        Q_EMIT prefsChanged();
}

// What a cleaning that went through did, in the user's words.
QString CacheModel::cleanedText(Cleaning what)
{
    switch (what) {
    case Artwork:
        return localized::tr(u"Carátulas borradas. Se vuelven a bajar al verlas.");
    case Catalogue:
        return localized::tr(u"Catálogo borrado. La lista se vuelve a pedir al servidor.");
    case Everything:
        break;
    }
    // Reached for Everything.
    return localized::tr(u"Caché borrada. La lista se vuelve a pedir al servidor.");
}

void CacheModel::clean(int what)
{
    // The int comes from QML, so values outside the Cleaning range are dropped.
    if (what < Artwork || what > Everything || !services() || !services()->controller())
        return;
    (void)runClean(Cleaning(what));
}

QCoro::Task<> CacheModel::runClean(Cleaning what)
{
    QPointer<CacheModel> self(this);
    QPointer<AppController> controller = services()->controller();
    QPointer<ImageLoader> images = services()->images();
    // Every cleaning asked for runs, whatever became of the ones before it; the user is told at
    // the end what could not be cleaned, by the names the legend gives the caches.
    QStringList failed;
    // Without an image loader the artwork step is skipped and is not reported as failed; the same
    // goes for the controller steps below.
    if ((what == Artwork || what == Everything) && images) {
        try {
            auto clearing = images->clear();
            co_await std::move(clearing);
        } catch (const std::exception &e) {
            qWarning("The artwork cache could not be cleaned: %s", e.what());
            failed.append(localized::tr(u"Carátulas"));
        }
    }
    if (what == Everything && controller) {
        try {
            auto clearing = controller->clearTitleData();
            co_await std::move(clearing);
        } catch (const std::exception &e) {
            qWarning("The title data could not be cleaned: %s", e.what());
            failed.append(localized::tr(u"Datos de títulos"));
        }
    }
    if ((what == Catalogue || what == Everything) && controller) {
        try {
            auto clearing = controller->clearCatalogCache();
            co_await std::move(clearing);
        } catch (const std::exception &e) {
            qWarning("The catalogue cache could not be cleaned: %s", e.what());
            failed.append(localized::tr(u"Catálogo"));
        }
    }
    if (what == Everything && controller) {
        // Only a full cleaning moves the next automatic one. The run counts once it has ended,
        // also when a part of it failed: what could be cleaned was, and the user is told the rest.
        CachePrefs &prefs = controller->prefs();
        // The time is set in memory before the save, so it stays set even if the save fails.
        prefs.setLastCleaned(prefs.clock().now());
        try {
            auto saving = prefs.save();
            co_await std::move(saving);
        } catch (const std::exception &e) {
            qWarning("The time of the last cleaning could not be saved: %s", e.what());
        }
    }
    // After the awaits the model may be gone; then there is no one to tell.
    if (!self)
        co_return;
    if (!failed.isEmpty())
        Q_EMIT message(localized::tr(u"No se pudo limpiar:") + u' ' + failed.join(QStringLiteral(", ")) +
                       u'.');
    else
        Q_EMIT message(cleanedText(what));
    Q_EMIT prefsChanged();
    // This measures again only if the page is still active.
    refreshUsage();
    Q_EMIT cleaned();
}

void CacheModel::copyDataFolder() const
{
    // The folder stays empty until a measurement has been published, so copying before then does
    // nothing.
    if (!m_dataFolder.isEmpty())
        QGuiApplication::clipboard()->setText(m_dataFolder);
}
