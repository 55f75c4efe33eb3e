#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/base/services_model.h"

// The PIN setup: a PIN of 4 to 8 digits typed twice. Saving stores it, switches parental control
// on and leaves the lock open for this run; accepted() ends the dialog then.
class PinSetupModel : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY formChanged)
    Q_PROPERTY(QString repeat READ repeat WRITE setRepeat NOTIFY formChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY formChanged)
    Q_PROPERTY(bool pinComplete READ pinComplete NOTIFY formChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY formChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY formChanged)
    Q_PROPERTY(QString error READ error NOTIFY formChanged)

public:
    static constexpr int kMinDigits = 4;

    explicit PinSetupModel(QObject *parent = nullptr);

    QString pin() const { return m_pin; }
    void setPin(const QString &pin);
    QString repeat() const { return m_repeat; }
    void setRepeat(const QString &repeat);
    // At least four digits, typed the same twice.
    bool valid() const { return pinComplete() && m_repeat == m_pin; }
    // The first field holds enough digits: Return may take the focus on to the second.
    bool pinComplete() const { return m_pin.size() >= kMinDigits; }
    // Why the PIN cannot be saved yet, in the user's words; empty while nothing was typed and
    // once it can be saved.
    QString reason() const;
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }

    Q_INVOKABLE void begin();
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void save();

Q_SIGNALS:
    void formChanged();
    // The PIN was stored.
    void accepted();

private:
    QCoro::Task<> runSave(QString pin, quint64 generation);

    QString m_pin;
    QString m_repeat;
    QString m_error;
    bool m_saving = false;
    bool m_shown = false;
    quint64 m_generation = 0;
};
