#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/base/services_model.h"

// The parental group of the settings page: its switches, the texts of its rows and what its
// buttons do once the PIN question (where one is asked) was answered right.
class ParentalModel : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT

    // A PIN is stored, or may be while parental control is on: the secure store could not be read.
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed)
    Q_PROPERTY(bool pinUnreadable READ pinUnreadable NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool hideAdult READ hideAdult NOTIFY changed)
    Q_PROPERTY(bool lockSystem READ lockSystem NOTIFY changed)
    Q_PROPERTY(QString pinDetail READ pinDetail NOTIFY changed)
    Q_PROPERTY(QString blockedDetail READ blockedDetail NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // What the "Estado" row offers: StatusAction as an int.
    Q_PROPERTY(int statusAction READ statusAction NOTIFY changed)

public:
    enum StatusAction { NoAction, UnlockAction, LockAction };
    Q_ENUM(StatusAction)

    explicit ParentalModel(QObject *parent = nullptr);

    bool hasPin() const { return m_state.hasPin; }
    bool pinUnreadable() const { return m_state.pinUnreadable; }
    bool enabled() const { return m_state.enabled; }
    bool hideAdult() const { return m_state.hideAdult; }
    bool lockSystem() const { return m_state.lockSystem; }
    QString pinDetail() const { return m_state.pinDetail; }
    QString blockedDetail() const { return m_state.blockedDetail; }
    QString statusText() const { return m_state.statusText; }
    int statusAction() const { return m_state.statusAction; }

    // Parental control on: stored, and the lock closes for the run.
    Q_INVOKABLE void switchOn();
    // Parental control off, after the PIN was given: the lock opens for the run.
    Q_INVOKABLE void switchOff();
    Q_INVOKABLE void setHideAdult(bool on);
    Q_INVOKABLE void setLockSystem(bool on);
    Q_INVOKABLE void lockNow();
    // After the PIN was given: everything shows until the program ends.
    Q_INVOKABLE void unlock();
    // After the PIN was given: the PIN goes and parental control with it.
    Q_INVOKABLE void removePin();

Q_SIGNALS:
    void changed();

private:
    void useServices(UiServices *services) override;
    struct State
    {
        bool hasPin = false;
        bool pinUnreadable = false;
        bool enabled = false;
        bool hideAdult = true;
        bool lockSystem = true;
        QString pinDetail;
        QString blockedDetail;
        QString statusText;
        int statusAction = NoAction;
        friend bool operator==(const State &, const State &) = default;
    };

    void refresh();
    State stateNow() const;

    State m_state;
};
