#include "ui/parental/parental_model.h"

#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "state/app_controller.h"
#include "ui/parental/parental_texts.h"

namespace {

QCoro::Task<> removeLater(QPointer<AppController> controller)
{
    if (!controller)
        co_return;
    auto removing = controller->removeParentalPin();
    co_await std::move(removing);
}

} // namespace

ParentalModel::ParentalModel(QObject *parent)
    : QObject(parent)
{
    connect(Localized::shared(), &Localized::languageChanged, this, &ParentalModel::refresh);
    m_state = stateNow();
}

void ParentalModel::setServices(UiServices *services)
{
    if (services == m_services)
        return;
    disconnect(m_controllerConnection);
    disconnect(m_dataConnection);
    m_services = services;
    if (AppController *controller = services ? services->controller() : nullptr) {
        m_controllerConnection = connect(controller, &AppController::changed, this, &ParentalModel::refresh);
        m_dataConnection = connect(&controller->data(), &UserData::changes, this, &ParentalModel::refresh);
    }
    refresh();
    Q_EMIT servicesChanged();
}

ParentalModel::State ParentalModel::stateNow() const
{
    State s;
    AppController *controller = m_services ? m_services->controller() : nullptr;
    if (controller) {
        const ParentalSettings &parental = controller->settings().parental;
        s.pinUnreadable = controller->parentalPinUnreadable();
        s.hasPin = controller->data().hasParentalPin() || s.pinUnreadable;
        s.enabled = parental.enabled;
        s.hideAdult = parental.hideAdult;
        s.lockSystem = parental.lockSystem;
        const qsizetype blocked = parental.blockedCategoryIds.size();
        s.blockedDetail =
            blocked == 0 ? localized::tr(u"Ninguna por ahora. Puedes vetar categorías concretas además "
                                         u"del filtro automático.")
                         : QString::number(blocked) + u' ' + localized::tr(u"categoría(s) vetada(s) a mano.");
        if (controller->parentalActive()) {
            s.statusText = localized::tr(u"Bloqueado. Hay") + u' ' +
                           QString::number(controller->blockedCount()) + u' ' +
                           localized::tr(u"título(s) escondidos del catálogo.");
            s.statusAction = UnlockAction;
        } else if (parental.enabled) {
            s.statusText =
                localized::tr(u"Desbloqueado para esta sesión. Al cerrar la app se vuelve a bloquear.");
            s.statusAction = LockAction;
        } else {
            s.statusText = localized::tr(u"El control parental está apagado.");
        }
    }
    if (s.pinUnreadable)
        s.pinDetail = parental_texts::storeUnavailableDetail();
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
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT changed();
}

void ParentalModel::switchOn()
{
    AppController *controller = m_services ? m_services->controller() : nullptr;
    if (!controller)
        return;
    AppSettings settings = controller->settings();
    settings.parental.enabled = true;
    controller->updateSettings(settings);
    controller->lockParental();
}

void ParentalModel::switchOff()
{
    if (AppController *controller = m_services ? m_services->controller() : nullptr)
        controller->setParentalEnabled();
}

void ParentalModel::setHideAdult(bool on)
{
    AppController *controller = m_services ? m_services->controller() : nullptr;
    if (!controller)
        return;
    AppSettings settings = controller->settings();
    settings.parental.hideAdult = on;
    controller->updateSettings(settings);
}

void ParentalModel::setLockSystem(bool on)
{
    AppController *controller = m_services ? m_services->controller() : nullptr;
    if (!controller)
        return;
    AppSettings settings = controller->settings();
    settings.parental.lockSystem = on;
    controller->updateSettings(settings);
}

void ParentalModel::lockNow()
{
    if (AppController *controller = m_services ? m_services->controller() : nullptr)
        controller->lockParental();
}

void ParentalModel::unlock()
{
    AppController *controller = m_services ? m_services->controller() : nullptr;
    if (!controller)
        return;
    controller->setParentalUnlocked(true);
    controller->setSection(AppSection::settings);
}

void ParentalModel::removePin()
{
    if (AppController *controller = m_services ? m_services->controller() : nullptr)
        (void)removeLater(controller);
}
