// The test harness itself: coroutines run to completion, errors and time-outs surface.

#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The timer suspends the coroutine, so runTask must spin an event loop before it can return 42.
QCoro::Task<int> answerLater()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    co_return 42;
}

// The throw happens after a suspension, so runTask has to carry the exception out of the task to
// its caller.
QCoro::Task<> failLater()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    throw std::runtime_error("failed");
}

// The 200 ms timer is well past the 20 ms limit used below, so the flag is set only if the task
// resumes after runTask has given up.
QCoro::Task<> waitLong(bool *finished)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(200);
    co_await timer;
    *finished = true;
}

TEST(Harness, RunTaskGivesTheResult)
{
    EXPECT_EQ(test_support::runTask(answerLater()), 42);
}

TEST(Harness, RunTaskRethrows)
{
    EXPECT_THROW(test_support::runTask(failLater()), std::runtime_error);
}

TEST(Harness, RunTaskStopsAtItsLimit)
{
    bool finished = false;
    // The limit of 20 ms expires long before the 200 ms timer fires, so runTask throws TaskTimeout
    // while the flag is still false.
    EXPECT_THROW(test_support::runTask(waitLong(&finished), std::chrono::milliseconds(20)),
                 test_support::TaskTimeout);
    EXPECT_FALSE(finished);
    // Let the abandoned task end, so that nothing of it outlives the test.
    QEventLoop loop;
    // 400 ms leaves a wide margin over the task's 200 ms timer, so the abandoned coroutine writes
    // through the pointer while finished is still alive.
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(finished);
}

TEST(Harness, TempDirAndClock)
{
    QString path;
    {
        test_support::TempDir dir;
        path = dir.path();
        dir.writeFile(QStringLiteral("sub/a.json"), "{}");
        EXPECT_EQ(dir.readFile(QStringLiteral("sub/a.json")), QByteArray("{}"));
    }
    // TempDir deletes its directory, including the "sub" folder created by writeFile, when it
    // leaves the scope.
    EXPECT_FALSE(QFileInfo::exists(path));

    test_support::ManualClock clock(Instant::fromSeconds(10));
    clock.advance(std::chrono::milliseconds(1500));
    // 10 s is 10000 ms, and adding 1500 ms gives 11500.
    EXPECT_EQ(clock.now(), Instant::fromMillis(11500));
}

} // namespace
