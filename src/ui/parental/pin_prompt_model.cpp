/*
 * Drives the PIN dialog. The field is filtered to digits, and check() starts runCheck with the
 * current PIN and generation. begin() and dismiss() increase the generation, so a check that
 * finishes after the dialog closed or reopened is ignored. m_checking blocks a second check while
 * one is running.
 */
#include "ui/parental/pin_prompt_model.h"

#include "core/data/user_data.h"
#include "core/l10n/localized.h"
#include "state/app_controller.h"
#include "ui/base/ui_services.h"
#include "ui/parental/parental_texts.h"

PinPromptModel::PinPromptModel(QObject *parent)
    : ServicesModel(parent)
{}

QString PinPromptModel::pinDigits(const QString &typed)
{
    QString digits;
    for (const QChar c : typed) {
        // Non-digits and digits beyond kMaxDigits are dropped, for example "12a34-5678 90" gives
        // "12345678".
        if (c >= u'0' && c <= u'9' && digits.size() < kMaxDigits)
            digits.append(c);
    }
    return digits;
}

void PinPromptModel::setPin(const QString &pin)
{
    const QString digits = pinDigits(pin);
    // The comparison is made after filtering, so typing a character that is filtered out emits
    // nothing.
    if (digits == m_pin)
        return;
    m_pin = digits;
    Q_EMIT pinChanged();
}

void PinPromptModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void PinPromptModel::begin()
{
    ++m_generation;
    m_shown = true;
    setPin(QString());
    setError(QString());
    // An abandoned check from an earlier question would otherwise leave the new one stuck in
    // checking.
    if (m_checking) {
        m_checking = false;
        Q_EMIT checkingChanged();
    }
}

void PinPromptModel::dismiss()
{
    m_shown = false;
    // m_checking is left as it is here; begin clears it.
    ++m_generation;
}

void PinPromptModel::check()
{
    // The check is ignored when the dialog is hidden, a check is already running, or no controller
    // exists.
    if (!m_shown || m_checking || !services() || !services()->controller())
        return;
    m_checking = true;
    Q_EMIT checkingChanged();
    (void)runCheck(m_pin, m_generation);
}

QCoro::Task<> PinPromptModel::runCheck(QString pin, quint64 generation)
{
    QPointer<PinPromptModel> self(this);
    QPointer<AppController> controller = services()->controller();
    auto checking = controller->data().checkParentalPin(std::move(pin));
    const bool right = co_await std::move(checking);
    // The result is dropped if the model is gone, the dialog was dismissed, or a newer begin ran.
    if (!self || !m_shown || generation != m_generation)
        co_return;
    m_checking = false;
    Q_EMIT checkingChanged();
    if (right) {
        // m_shown is cleared before accepted, so further check calls return early.
        m_shown = false;
        Q_EMIT accepted();
        co_return;
    }
    if (controller && controller->parentalPinUnreadable()) {
        // Nothing was compared: the PIN typed may well be right, so it stays in the field.
        setError(parental_texts::storeUnavailableForPin());
        co_return;
    }
    setError(localized::tr(u"PIN incorrecto."));
    // A wrong PIN empties the field for the next try.
    setPin(QString());
}
