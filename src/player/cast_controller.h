#pragma once

#include <QCoroTask>
#include <QObject>

// The casting state of the player. A desktop has nothing to cast to: the controller starts
// without doing anything and its state never changes.
class CastController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool casting READ casting NOTIFY changed)

public:
    // The program's one controller, made on first use and kept for the whole run.
    static CastController &shared();

    explicit CastController(QObject *parent = nullptr)
        : QObject(parent)
    {}

    bool casting() const { return m_casting; }

    // Called once at start-up; completes at once.
    QCoro::Task<> initialize();

Q_SIGNALS:
    void changed();

private:
    bool m_casting = false;
};
