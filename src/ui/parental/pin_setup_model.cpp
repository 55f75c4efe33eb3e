/*
 * Holds the two PIN fields of the setup dialog, reduced to digits, and derives from them validity
 * and a reason text for QML, reporting every change through formChanged. begin() opens a fresh
 * form and dismiss() closes it, and both bump a generation counter. save() hands the PIN to the
 * app controller through the runSave coroutine, which drops its answer when the generation has
 * moved on or the form is hidden. A store error stays on the form as error; success hides the form
 * and emits accepted.
 */
#include "ui/parental/pin_setup_model.h"

#include "core/data/secret_store.h"
#include "core/l10n/localized.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"
#include "ui/parental/parental_texts.h"
#include "ui/parental/pin_prompt_model.h"

PinSetupModel::PinSetupModel(QObject *parent)
    : ServicesModel(parent)
{
    // The reason texts are translated each time they are read, so a language change only needs the
    // form's notify signal.
    connect(Localized::shared(), &Localized::languageChanged, this, &PinSetupModel::formChanged);
}

void PinSetupModel::setPin(const QString &pin)
{
    const QString digits = PinPromptModel::pinDigits(pin);
    // The comparison is made after filtering, so an edit that filters down to the same text emits
    // nothing.
    if (digits == m_pin)
        return;
    m_pin = digits;
    Q_EMIT formChanged();
}

void PinSetupModel::setRepeat(const QString &repeat)
{
    const QString digits = PinPromptModel::pinDigits(repeat);
    if (digits == m_repeat)
        return;
    m_repeat = digits;
    Q_EMIT formChanged();
}

QString PinSetupModel::reason() const
{
    if (valid() || (m_pin.isEmpty() && m_repeat.isEmpty()))
        return {};
    if (!pinComplete())
        return localized::tr(u"El PIN necesita al menos 4 cifras.");
    // Still typing the repeat: what is there so far matches.
    if (m_repeat.size() < m_pin.size() && m_pin.startsWith(m_repeat))
        return localized::tr(u"Repite el PIN en el segundo campo para guardarlo.");
    // Example: with pin "1234", a repeat of "12" is a prefix and asks the user to finish typing,
    // while a repeat of "13" gets this mismatch text.
    return localized::tr(u"Los dos PIN no coinciden.");
}

void PinSetupModel::begin()
{
    // A save still running from an earlier opening sees a different generation and drops its
    // answer.
    ++m_generation;
    m_shown = true;
    m_pin.clear();
    m_repeat.clear();
    m_error.clear();
    m_saving = false;
    Q_EMIT formChanged();
}

void PinSetupModel::dismiss()
{
    m_shown = false;
    ++m_generation;
}

void PinSetupModel::save()
{
    if (!m_shown || m_saving || !valid() || !services() || !services()->controller())
        return;
    m_saving = true;
    m_error.clear();
    // The saving state is shown before the store starts; the task that follows is not awaited, and
    // its outcome comes back through m_saving, m_error and the signals.
    Q_EMIT formChanged();
    (void)runSave(m_pin, m_generation);
}

QCoro::Task<> PinSetupModel::runSave(QString pin, quint64 generation)
{
    QPointer<PinSetupModel> self(this);
    QPointer<AppController> controller = services()->controller();
    QString failure;
    try {
        auto storing = controller->setParentalPin(std::move(pin));
        co_await std::move(storing);
    } catch (const SecretStoreError &) {
        // Also when a PIN that may exist could not be read: it is never replaced unseen.
        failure = parental_texts::pinNotSaved();
    }
    if (!self || !m_shown || generation != m_generation)
        co_return;
    m_saving = false;
    if (!failure.isEmpty()) {
        m_error = failure;
        Q_EMIT formChanged();
        co_return;
    }
    m_shown = false;
    Q_EMIT formChanged();
    Q_EMIT accepted();
}
