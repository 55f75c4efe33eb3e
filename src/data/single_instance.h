#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLockFile;

// One copy of the program per data folder. The first start holds a lock file in the folder and
// listens on a local socket named after the folder; a later start on the same folder finds the
// lock held, asks the first copy over the socket to come to the front, and stops. A lock left by
// a copy that ended without giving it up (a crash, a kill) is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        // This process has the folder.
        first,
        // Another copy has it and was asked to come to the front.
        raisedOther,
        // Another copy has it but did not answer in time.
        otherUnreachable,
    };

    static constexpr auto kLockFile = "instance.lock";
    // What a later start sends, and the first copy's answer.
    static constexpr auto kRaiseRequest = "raise\n";
    static constexpr auto kRaiseAnswer = "ok\n";
    static constexpr std::chrono::milliseconds kAnswerTimeout{3000};

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // The process's own, kept until the end.
    static SingleInstance &shared();

    // Takes the data folder for this process, or tells the copy that has it. Once it has the
    // folder it keeps it for the life of the object; a second call changes nothing.
    QCoro::Task<Claim> claim(QString dataFolder);
    // The folder's lock is held: no other copy writes in it.
    bool holdsLock() const;

    // Where the socket of a data folder is: in the user's private runtime folder, named by a
    // digest of the folder's path.
    static QString socketName(const QString &dataFolder);

    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_answerTimeout = timeout; }

Q_SIGNALS:
    // A later start on the same folder asked this copy to come to the front.
    void raiseRequested();

private:
    void listen(const QString &name);
    void serve();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_first = false;
    std::chrono::milliseconds m_answerTimeout = kAnswerTimeout;
};
