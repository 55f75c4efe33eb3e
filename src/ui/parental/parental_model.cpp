/*
 * Keeps a State snapshot of the settings page's parental group, built by stateNow from the
 * controller's settings, the user data's PIN and the controller's lock status. refresh rebuilds
 * the snapshot on language, controller and user-data changes, and emits changed only when the
 * snapshot differs. The action methods never touch m_state: they change settings or the lock
 * through the controller, and the new state arrives through refresh. PIN removal runs as a
 * detached coroutine.
 */
#include "ui/parental/parental_model.h"

#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"
#include "ui/parental/parental_texts.h"

namespace {

// The controller is held weakly and checked before removeParentalPin is called.
QCoro::Task<> removeLater(QPointer<AppController> controller)
{
    if (!controller)
        co_return;
    auto removing = controller->removeParentalPin();
    co_await std::move(removing);
}

} // namespace

ParentalModel::ParentalModel(QObject *parent)
    : ServicesModel(parent)
{
    connect(Localized::shared(), &Localized::languageChanged, this, &ParentalModel::refresh);
    // No services exist yet at construction, so this snapshot has the defaults, no status text,
    // NoAction and the "Crea un PIN" detail.
    m_state = stateNow();
}

void ParentalModel::useServices(UiServices *services)
{
    if (AppController *controller = services ? services->controller() : nullptr) {
        follow(controller, &AppController::changed, &ParentalModel::refresh);
        // The PIN lives in user data rather than in the settings, so both sources are followed.
        follow(&controller->data(), &UserData::changes, &ParentalModel::refresh);
    }
    refresh();
}

ParentalModel::State ParentalModel::stateNow() const
{
    State s;
    AppController *controller = services() ? services()->controller() : nullptr;
    if (controller) {
        const ParentalSettings &parental = controller->settings().parental;
        // Example: with the store unreadable, parental control off and no stored PIN, hasPin is
        // false and pinDetail takes the "no se puede crear ni comprobar" text.
        s.pinUnreadable = controller->parentalPinUnreadable();
        // A PIN that cannot be read counts as there only while parental control is on, the one
        // case where it may be hiding something: switched off, no row may offer to change or
        // remove a PIN that nobody can say was ever set.
        s.hasPin = controller->data().hasParentalPin() || (s.pinUnreadable && parental.enabled);
        s.enabled = parental.enabled;
        s.hideAdult = parental.hideAdult;
        s.lockSystem = parental.lockSystem;
        const qsizetype blocked = parental.blockedCategoryIds.size();
        // With no blocked categories a fixed hint is shown; otherwise count receives the singular
        // and plural forms, for example 3 takes the plural.
        s.blockedDetail =
            blocked == 0
                ? localized::tr(u"Ninguna por ahora. Puedes vetar categorías concretas además "
                                u"del filtro automático.")
                : localized::count(blocked, u"categoría vetada a mano.", u"categorías vetadas a mano.");
        // There are three statuses. When the lock is active, unlock is offered; when control is on
        // but unlocked for the session, lock is offered; when control is off, the action stays the
        // default NoAction.
        if (controller->parentalActive()) {
            s.statusText = localized::tr(u"Bloqueado. Hay") + u' ' +
                           localized::count(controller->blockedCount(), u"título escondido del catálogo.",
                                            u"títulos escondidos del catálogo.");
            s.statusAction = UnlockAction;
        } else if (parental.enabled) {
            s.statusText =
                localized::tr(u"Desbloqueado para esta sesión. Al cerrar la app se vuelve a bloquear.");
            s.statusAction = LockAction;
        } else {
            s.statusText = localized::tr(u"El control parental está apagado.");
        }
    }
    // The PIN detail has four cases, and the readability of the store is checked before whether a
    // PIN exists.
    if (s.pinUnreadable && s.hasPin)
        s.pinDetail = parental_texts::storeUnavailableDetail();
    else if (s.pinUnreadable)
        s.pinDetail =
            localized::tr(u"El almacén seguro del sistema no está disponible: hasta que vuelva, no se "
                          u"puede crear ni comprobar un PIN.");
    else if (s.hasPin)
        s.pinDetail =
            localized::tr(u"Con el PIN puesto, el contenido bloqueado no aparece ni en el catálogo ni en "
                          u"las búsquedas.");
    else
        s.pinDetail = localized::tr(u"Crea un PIN para esconder categorías y proteger los ajustes.");
    return s;
}

void ParentalModel::refresh()
{
    State next = stateNow();
    // Comparing whole snapshots drops repeated changed signals. A language change still differs
    // through its texts.
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT changed();
}

void ParentalModel::switchOn()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    // The enabled setting is stored first, then the lock is closed for the run.
    AppSettings settings = controller->settings();
    settings.parental.enabled = true;
    controller->updateSettings(settings);
    controller->lockParental();
}

void ParentalModel::switchOff()
{
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->setParentalEnabled();
}

void ParentalModel::setHideAdult(bool on)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    // Only hideAdult changes; the rest of the settings copy is written back as it was.
    AppSettings settings = controller->settings();
    settings.parental.hideAdult = on;
    controller->updateSettings(settings);
}

void ParentalModel::setLockSystem(bool on)
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    // Only lockSystem changes in the copied settings.
    AppSettings settings = controller->settings();
    settings.parental.lockSystem = on;
    controller->updateSettings(settings);
}

void ParentalModel::lockNow()
{
    if (AppController *controller = services() ? services()->controller() : nullptr)
        controller->lockParental();
}

void ParentalModel::unlock()
{
    AppController *controller = services() ? services()->controller() : nullptr;
    if (!controller)
        return;
    // After unlocking, the view moves to the settings section.
    controller->setParentalUnlocked(true);
    controller->setSection(AppSection::settings);
}

void ParentalModel::removePin()
{
    // The task is not awaited, so the button returns at once and the removal finishes on its own.
    if (AppController *controller = services() ? services()->controller() : nullptr)
        (void)removeLater(controller);
}
