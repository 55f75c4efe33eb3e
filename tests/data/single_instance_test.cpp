#include "data/single_instance.h"

#include "support/file_modes.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;
using test_support::runTask;
using test_support::waitUntil;
using Claim = SingleInstance::Claim;

namespace {

// A copy of the program's claim in a process of its own, with what it said so far.
class Holder
{
public:
    explicit Holder(const QString &folder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(PALIMOR_TEST_INSTANCE_HOLDER), {folder});
    }
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits (the event loop running, so that this process can answer it) for one more line.
    QByteArray nextLine(std::chrono::milliseconds limit = 10s)
    {
        if (!waitUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                       limit))
            return {};
        return m_process.readLine().trimmed();
    }
    bool ended(std::chrono::milliseconds limit = 10s)
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, limit);
    }
    int exitCode() const { return m_process.exitCode(); }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }

private:
    QProcess m_process;
};

class SingleInstanceTest : public ::testing::Test
{
protected:
    test_support::TempDir dir;
    QString folder = dir.path();
};

TEST_F(SingleInstanceTest, ALaterStartOnTheFolderRaisesTheFirstAndStops)
{
    Holder first(folder);
    ASSERT_EQ(first.nextLine(), "first");
    // The first copy may have run for days: its lock is no less its own.
    QFile lock(QDir(folder).filePath(QString::fromLatin1(SingleInstance::kLockFile)));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        lock.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    lock.close();

    // A second start in another process: it tells the first, which hears it, and ends.
    Holder second(folder);
    EXPECT_EQ(second.nextLine(), "raisedOther");
    EXPECT_TRUE(second.ended());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.nextLine(), "raised");

    // The same from this process.
    SingleInstance third;
    EXPECT_EQ(runTask(third.claim(folder)), Claim::raisedOther);
    EXPECT_FALSE(third.holdsLock());
    EXPECT_EQ(first.nextLine(), "raised");

    // Another data folder is another program's.
    test_support::TempDir other;
    test_support::UsualUmask umask;
    SingleInstance elsewhere;
    EXPECT_EQ(runTask(elsewhere.claim(other.path())), Claim::first);
    EXPECT_TRUE(elsewhere.holdsLock());
    EXPECT_EQ(
        test_support::modeOf(QDir(other.path()).filePath(QString::fromLatin1(SingleInstance::kLockFile))),
        "0600");
}

TEST_F(SingleInstanceTest, TheFirstCopyHearsLaterStartsOfItsOwnProcessAndOthers)
{
    SingleInstance first;
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    ASSERT_EQ(runTask(first.claim(folder)), Claim::first);
    EXPECT_EQ(runTask(first.claim(folder)), Claim::first) << "it keeps what it has";

    Holder later(folder);
    EXPECT_EQ(later.nextLine(), "raisedOther");
    EXPECT_TRUE(later.ended());
    EXPECT_EQ(raised.count(), 1);

    // A peer that sends anything else, or far too much, is not obeyed.
    for (const QByteArray &junk : {QByteArray("hello\n"), QByteArray(100'000, 'r')}) {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketName(folder));
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(junk);
        socket.flush();
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5s));
    }
    EXPECT_EQ(raised.count(), 1);
}

// A copy killed without giving up its lock (or its socket) does not keep the next start out.
TEST_F(SingleInstanceTest, AStaleLockFromAKilledCopyDoesNotBlock)
{
    {
        Holder killed(folder);
        ASSERT_EQ(killed.nextLine(), "first");
        killed.signal(SIGKILL);
        ASSERT_TRUE(killed.ended());
    }
    ASSERT_TRUE(QFile::exists(QDir(folder).filePath(QString::fromLatin1(SingleInstance::kLockFile))))
        << "the killed copy left its lock";
    SingleInstance next;
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    EXPECT_EQ(runTask(next.claim(folder)), Claim::first);
    EXPECT_TRUE(next.holdsLock());

    // And it can be reached on the socket the killed copy left behind.
    Holder later(folder);
    EXPECT_EQ(later.nextLine(), "raisedOther");
    EXPECT_EQ(raised.count(), 1);
}

// A copy that holds the folder but does not answer (hung): the later start gives up waiting and
// says so.
TEST_F(SingleInstanceTest, ACopyThatDoesNotAnswerIsReported)
{
    Holder hung(folder);
    ASSERT_EQ(hung.nextLine(), "first");
    hung.signal(SIGSTOP);
    SingleInstance later;
    later.setAnswerTimeout(300ms);
    EXPECT_EQ(runTask(later.claim(folder)), Claim::otherUnreachable);
    EXPECT_FALSE(later.holdsLock());
    hung.signal(SIGCONT);
}

} // namespace
