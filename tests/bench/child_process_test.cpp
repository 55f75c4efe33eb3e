// The fresh processes of the benchmarks: both sides of a comparison on the cores asked for, a run
// that ends at its awaited line, and the figures of the child's last line.
#include "child_process.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

TEST(ChildProcess, RunsOnTheCoresAskedFor)
{
    cpu_set_t own;
    ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu) {
        if (CPU_ISSET(cpu, &own))
            first = cpu;
    }
    const child_process::Run run = child_process::run(
        {.argv = {"sh", "-c", "grep Cpus_allowed_list /proc/self/status"}, .cpus = {first}});
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_NE(run.output.find("Cpus_allowed_list:\t" + std::to_string(first) + "\n"), std::string::npos)
        << run.output;
}

TEST(ChildProcess, EndsAtTheAwaitedLineAndStopsTheChild)
{
    const child_process::Run run =
        child_process::run({.argv = {"sh", "-c", "echo starting; echo first-frame; sleep 30; echo too-late"},
                            .untilLine = "first-frame"});
    EXPECT_TRUE(run.ok) << run.output;
    EXPECT_EQ(run.output.find("too-late"), std::string::npos);
    EXPECT_GT(run.endedNs, run.startedNs);
}

TEST(ChildProcess, AFailingChildIsNotOk)
{
    EXPECT_FALSE(child_process::run({.argv = {"sh", "-c", "echo a=1; exit 3"}}).ok);
    EXPECT_FALSE(child_process::run({.argv = {"/nonexistent/program"}}).ok);
}

TEST(ChildProcess, FiguresComeFromTheLastLineOfPairs)
{
    struct Case
    {
        const char *output;
        std::map<std::string, double> figures;
    };
    const std::vector<Case> cases = {
        {"a=1 b=2\n", {{"a", 1}, {"b", 2}}},
        {"a=1\nnoise\nb=2.5 c=-3\n", {{"b", 2.5}, {"c", -3}}},
        // A word that is not a number is left out; an indented line is the child's log, not figures.
        {"x=12ms y=7\n  z=1\n", {{"y", 7}}},
        {"frame_ns=8043478968981\n", {{"frame_ns", 8043478968981.0}}},
        {"nothing here\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(child_process::figuresOf(c.output), c.figures);
    }
}

} // namespace
