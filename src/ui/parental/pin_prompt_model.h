#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/base/services_model.h"

// The PIN question: the typed PIN is checked against the stored one. A right PIN ends it with
// accepted(); a wrong one says so and empties the field; a PIN that cannot be read says that the
// secure store is not available. Tries are not limited.
class PinPromptModel : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY pinChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)

public:
    explicit PinPromptModel(QObject *parent = nullptr);

    QString pin() const { return m_pin; }
    void setPin(const QString &pin);
    QString error() const { return m_error; }
    bool checking() const { return m_checking; }

    // A new question: empty field, no error.
    Q_INVOKABLE void begin();
    // The dialog went away: a check that ends later changes nothing.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void check();

    // Digits only, at most eight: what a PIN field keeps of the typed text.
    static QString pinDigits(const QString &typed);
    static constexpr int kMaxDigits = 8;

Q_SIGNALS:
    void pinChanged();
    void errorChanged();
    void checkingChanged();
    // The PIN was right.
    void accepted();

private:
    QCoro::Task<> runCheck(QString pin, quint64 generation);
    void setError(const QString &error);

    QString m_pin;
    QString m_error;
    bool m_checking = false;
    bool m_shown = false;
    quint64 m_generation = 0;
};
