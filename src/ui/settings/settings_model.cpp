/*
 * Gives the settings page its values, labels and choice lists, all read from the controller's
 * settings, and turns each control's action into a stored change. Readers go through settings(),
 * which falls back to a default-constructed AppSettings when no controller is available, so the
 * page still has values to show. Writers build a modified copy in update() and hand it to the
 * controller only when it differs. The page re-reads everything on the one changed signal, which
 * fires for controller notifications, a language change or a new set of services. The update check
 * runs as a coroutine, guarded by m_checking against overlapping presses and by m_shown against
 * reporting after dismiss().
 */
#include "ui/settings/settings_model.h"

#include "core/l10n/localized.h"
#include "core/models/app_settings.h"
#include "core/util/text.h"
#include "state/app_controller.h"
#include "state/update_checker.h"
#include "ui/base/ui_services.h"
#include "ui/shell/shell_model.h"

#include <algorithm>
#include <cmath>

namespace {

// One default-constructed AppSettings kept for the whole run, so settings() can return a reference
// even without a controller.
const AppSettings &defaults()
{
    static const AppSettings settings;
    return settings;
}

// One menu or segmented-choice row as QML reads it: the int to store under "value" and the text
// shown under "label".
QVariantMap entry(int value, const QString &label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

} // namespace

SettingsModel::SettingsModel(QObject *parent)
    : ServicesModel(parent)
{
    // Details and choice labels are produced by localized::tr at each read, so a language change
    // only needs the page to re-read everything.
    connect(Localized::shared(), &Localized::languageChanged, this, &SettingsModel::changed);
}

void SettingsModel::useServices(UiServices *services)
{
    // With no services the controller is null and nothing is followed; changed is emitted in every
    // case because any value may now come from a different source.
    follow(services ? services->controller() : nullptr, &AppController::changed, &SettingsModel::changed);
    Q_EMIT changed();
}

const AppSettings &SettingsModel::settings() const
{
    AppController *controller = services() ? services()->controller() : nullptr;
    return controller ? controller->settings() : defaults();
}

bool SettingsModel::autoplay() const
{
    return settings().autoplay;
}
int SettingsModel::liveFormat() const
{
    return int(settings().liveFormat);
}
double SettingsModel::vodBufferSeconds() const
{
    return settings().vodBufferSeconds;
}
double SettingsModel::nextEpisodeLeadSeconds() const
{
    return settings().nextEpisodeLeadSeconds;
}
bool SettingsModel::allowInsecureFallback() const
{
    return settings().allowInsecureFallback;
}
QString SettingsModel::userAgent() const
{
    return settings().userAgent;
}
int SettingsModel::appearance() const
{
    return int(settings().appearance);
}
int SettingsModel::darkPalette() const
{
    return int(settings().darkPalette);
}
int SettingsModel::ratingScale() const
{
    return int(settings().ratingScale);
}
int SettingsModel::language() const
{
    return int(settings().language);
}
bool SettingsModel::showSignalMeter() const
{
    return settings().showSignalMeter;
}

QString SettingsModel::liveFormatDetail() const
{
    // Any format other than HLS gets the second text.
    return settings().liveFormat == LiveFormat::hls
               ? localized::tr(u"Recomendado. Llega en trozos por HTTP, así que aguanta mejor los cortes breves de la conexión.")
               : localized::tr(u"Úsalo si tu proveedor no entrega HLS.");
}

QString SettingsModel::languageDetail() const
{
    switch (settings().language) {
    case AppLanguage::system:
        return localized::tr(u"Sigue el idioma del sistema.");
    case AppLanguage::spanish:
        return localized::tr(u"Toda la app en español.");
    case AppLanguage::english:
        return localized::tr(u"Toda la app en inglés.");
    }
    // Reached only for a value outside the three listed languages, which gives an empty detail.
    return {};
}

QString SettingsModel::cacheMinutesText() const
{
    // The stored count plus a unit: 60 becomes "60 min".
    return QString::number(settings().cacheMinutes) + QStringLiteral(" min");
}

bool SettingsModel::canLowerCacheMinutes() const
{
    // False at the lower end, 5 minutes, so the page can disable its minus button;
    // stepCacheMinutes checks the same two conditions.
    return settings().cacheMinutes > kCacheMinutesMin;
}
bool SettingsModel::canRaiseCacheMinutes() const
{
    return settings().cacheMinutes < kCacheMinutesMax;
}

QString SettingsModel::versionText() const
{
    // With no services or an empty version the row shows a dash; otherwise the version, then the
    // build number in parentheses after a translated word, e.g. 2.1 with build 57 gives "2.1
    // (compilación 57)".
    if (!services() || services()->version().isEmpty())
        return QStringLiteral("—");
    return services()->version() + QStringLiteral(" (") + localized::tr(u"compilación") + u' ' +
           services()->buildNumber() + u')';
}

QVariantList SettingsModel::liveFormats() const
{
    // Format names are protocol names and stay untranslated.
    return {entry(int(LiveFormat::hls), QStringLiteral("HLS (.m3u8)")),
            entry(int(LiveFormat::ts), QStringLiteral("MPEG-TS (.ts)"))};
}

QVariantList SettingsModel::appearances() const
{
    return {entry(int(AppearanceMode::system), localized::tr(u"Automático")),
            entry(int(AppearanceMode::light), localized::tr(u"Claro")),
            entry(int(AppearanceMode::dark), localized::tr(u"Oscuro"))};
}

QVariantList SettingsModel::darkPalettes() const
{
    return {entry(int(DarkPaletteKind::night), localized::tr(u"Noche")),
            entry(int(DarkPaletteKind::black), localized::tr(u"Negro"))};
}

QVariantList SettingsModel::ratingScales() const
{
    return {entry(int(RatingScale::ten), localized::tr(u"Sobre 10")),
            entry(int(RatingScale::five), localized::tr(u"5 estrellas"))};
}

QVariantList SettingsModel::languages() const
{
    // The languages' own names stay as they are in either language.
    return {entry(int(AppLanguage::system), localized::tr(u"Automático")),
            entry(int(AppLanguage::spanish), QStringLiteral("Español")),
            entry(int(AppLanguage::english), QStringLiteral("English"))};
}

template <typename Change>
void SettingsModel::update(Change change)
{
    // Without a controller every setter does nothing and the page keeps showing the defaults.
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    // A copy: the lambda edits only this, and the controller's settings stay as they are until
    // updateSettings.
    AppSettings settings = controller->settings();
    change(settings);
    // An unchanged copy stops here, so repeating a value, such as the same slider step or an
    // identical user agent, stores nothing and triggers no notification.
    if (settings == controller->settings())
        return;
    controller->updateSettings(settings);
}

template <typename E>
static std::optional<E> enumAt(int value)
{
    // The int from QML is taken as a position in enumValues<E>(); anything below 0 or past the end
    // gives nullopt, and the setters then change nothing, e.g. 5 for a two-value enum.
    const auto &values = enumValues<E>();
    if (value < 0 || value >= int(values.size()))
        return std::nullopt;
    return values[value];
}

void SettingsModel::setAutoplay(bool on)
{
    update([&](AppSettings &s) { s.autoplay = on; });
}

void SettingsModel::setLiveFormat(int format)
{
    if (const auto value = enumAt<LiveFormat>(format))
        update([&](AppSettings &s) { s.liveFormat = *value; });
}

void SettingsModel::setVodBufferSeconds(double seconds)
{
    // Rounded and clamped before storing: 37 gives 35, 2 gives 5, 200 gives 120.
    update([&](AppSettings &s) { s.vodBufferSeconds = sliderValue(seconds, kVodBufferMax); });
}

void SettingsModel::setNextEpisodeLeadSeconds(double seconds)
{
    update([&](AppSettings &s) { s.nextEpisodeLeadSeconds = sliderValue(seconds, kNextEpisodeLeadMax); });
}

void SettingsModel::setAllowInsecureFallback(bool on)
{
    update([&](AppSettings &s) { s.allowInsecureFallback = on; });
}

void SettingsModel::submitUserAgent(const QString &text)
{
    // Trimmed once here; an empty or all-blank field restores AppSettings::kDefaultUserAgent
    // instead of storing an empty agent.
    const QString trimmed = text::trimmed(text);
    update([&](AppSettings &s) {
        s.userAgent = trimmed.isEmpty() ? QString::fromLatin1(AppSettings::kDefaultUserAgent) : trimmed;
    });
}

void SettingsModel::leaveUserAgent(const QString &text)
{
    // Compared with the stored value, so leaving an unedited field stores nothing; a blanked field
    // differs and resets to the default through submitUserAgent.
    if (text::trimmed(text) != userAgent())
        submitUserAgent(text);
}

void SettingsModel::setAppearance(int mode)
{
    if (const auto value = enumAt<AppearanceMode>(mode))
        update([&](AppSettings &s) { s.appearance = *value; });
}

void SettingsModel::setDarkPalette(int palette)
{
    if (const auto value = enumAt<DarkPaletteKind>(palette))
        update([&](AppSettings &s) { s.darkPalette = *value; });
}

void SettingsModel::setRatingScale(int scale)
{
    if (const auto value = enumAt<RatingScale>(scale))
        update([&](AppSettings &s) { s.ratingScale = *value; });
}

void SettingsModel::setLanguage(int language)
{
    if (const auto value = enumAt<AppLanguage>(language))
        update([&](AppSettings &s) { s.language = *value; });
}

void SettingsModel::setShowSignalMeter(bool on)
{
    update([&](AppSettings &s) { s.showSignalMeter = on; });
}

void SettingsModel::stepCacheMinutes(int direction)
{
    // At an end of the range the press is ignored, e.g. + at 1440 or − at 5.
    if (direction < 0 ? !canLowerCacheMinutes() : !canRaiseCacheMinutes())
        return;
    // The step is applied inside update to the copy, starting from the value the controller holds
    // at that moment.
    update([&](AppSettings &s) { s.cacheMinutes = steppedCacheMinutes(s.cacheMinutes, direction); });
}

void SettingsModel::clearRecents()
{
    // Without a controller nothing is cleared.
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->clearRecents();
}

double SettingsModel::sliderPosition(double value, double max)
{
    // Only clamps, without rounding to a step: a stored 3 places the slider at 5, and a stored 300
    // with max 180 places it at 180.
    return std::clamp(value, kSliderMin, max);
}

QString SettingsModel::secondsLabel(double value)
{
    // llround rounds halves away from zero: 37.5 shows as "38 s".
    return QString::number(std::llround(value)) + QStringLiteral(" s");
}

double SettingsModel::sliderValue(double value, double max)
{
    // Nearest multiple of 5, then the clamp: 122.6 / 5 = 24.52, rounded to 25, times 5 is 125,
    // clamped to 120 for the buffer slider.
    return std::clamp(std::round(value / 5) * 5, kSliderMin, max);
}

qint64 SettingsModel::steppedCacheMinutes(qint64 minutes, int direction)
{
    // One step of 15 minutes kept inside 5..1440: 5 up gives 20, 10 down gives -5 and so 5, 1430
    // up gives 1445 and so 1440.
    return std::clamp(minutes + (direction < 0 ? -kCacheMinutesStep : kCacheMinutesStep), kCacheMinutesMin,
                      kCacheMinutesMax);
}

void SettingsModel::dismiss()
{
    // Read only by runCheck after its await; a check already running is not cancelled.
    m_shown = false;
}

void SettingsModel::checkUpdates()
{
    // A second press while a check runs is ignored.
    if (m_checking)
        return;
    m_checking = true;
    // Emitted before the check starts, so the checking property shows at once.
    Q_EMIT changed();
    (void)runCheck();
}

QCoro::Task<> SettingsModel::runCheck()
{
    // Lets the coroutine tell, after its await, whether this model was destroyed in the meantime.
    QPointer<SettingsModel> self(this);
    // The same guard for the checker, which could go away while the check runs.
    QPointer<UpdateChecker> updates = services() ? services()->updates() : nullptr;
    // An unreadable build number becomes 0 through buildNumberOf.
    const int build = ShellModel::buildNumberOf(services() ? services()->buildNumber() : QString());
    // Stays failed when there is no checker, so the user hears that the check could not be made.
    UpdateResult result = UpdateResult::failed;
    if (updates) {
        try {
            auto checking = updates->checkNow(build);
            result = co_await std::move(checking);
        } catch (const std::exception &) {
            // An exception from the check is reported like any other failure.
            result = UpdateResult::failed;
        }
    }
    // self is tested first, because m_shown must not be read once the model is gone; after dismiss
    // nothing below runs, so no message reaches a page that has closed.
    if (!self || !m_shown)
        co_return;
    m_checking = false;
    Q_EMIT changed();
    // Only these two outcomes produce a message; any other result emits none here.
    if (result == UpdateResult::upToDate)
        Q_EMIT message(localized::tr(u"Tienes la última versión de Palimor."));
    else if (result == UpdateResult::failed)
        Q_EMIT message(
            localized::tr(u"No se pudo comprobar. Revisa tu conexión a internet e inténtalo de nuevo."));
    // A newer version shows through the update checker's notice, as the shell's dialog.
}
