#pragma once

// What the window benchmarks' driver (ui_bench.cpp) gives its rows (ui_bench.cpp, home_bench.cpp):
// data folders with a stored catalogue, fresh runs of the program and of the minimal Qt Quick
// program on copies of them, and the summary of the comparisons.

#include "child_process.h"

#include "core/models/playlist_content.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>

namespace ui_bench {

// Each row's figure is the median of this many fresh processes a side.
constexpr int kProcesses = 5;

// A home folder made once per run of the driver: the data folder with one playlist and its stored
// catalogue. Every child gets a copy of its own with an empty configuration folder, so that each
// start is a first one (no picture cache, no settings of an earlier run); the system libraries'
// caches (compiled shaders, fonts) are kept from child to child, as on a user's machine. The
// copy's files keep their times, and leave the page cache before the child starts, as after a
// restart of the machine.
struct DataHome
{
    QString root;          // holds "data", copied for every child
    QString catalogueName; // the catalogue's file name inside the data folder
    std::string kinds;     // the kinds the minimal program shows, its row the first one's
    qint64 listBytes = 0;  // the size of the list the catalogue was loaded from
};

DataHome makeDataHome(const QString &name, const PlaylistContent &content, std::string kinds = "live",
                      qint64 listBytes = 0);

// The anchor catalogues (anchor_catalogue.h), their pictures on the driver's server: 200,000 mixed
// titles as an Xtream panel lists them, and a 1,000,000-entry M3U list.
const DataHome &mixedHome();
const DataHome &millionHome();

// The bytes of the catalogue's stored files in a data home.
qint64 catalogueFileBytes(const DataHome &home);

// Where the pictures of the catalogues are served (a loopback server of the driver), and how many
// it has served so far.
QString logoBase();
int postersServed();

// The program (this executable as `--child TASK`) or the minimal program (TASK over the copied
// catalogue), on a copy of the home, pinned to the cores of the comparison.
child_process::Run runProgram(const std::string &task, const DataHome &home);
child_process::Run runMinimal(const std::string &task, const DataHome &home);

// A time a child printed (a "name=value" of CLOCK_MONOTONIC nanoseconds), in milliseconds since
// it was started.
inline double msSinceStart(const child_process::Run &run, const char *figure)
{
    return double(qint64(run.figure(figure)) - run.startedNs) / 1e6;
}

// False (and the benchmark skipped with the child's output) when the run failed.
bool succeeded(benchmark::State &state, const child_process::Run &run, const char *side);

// Counters of one figure of the comparison, and a line of the summary printed at the end.
void report(benchmark::State &state, const std::string &label, const std::string &name,
            const child_process::Pairs &pairs, bool withMinimal = true);

// Runs `task` in pairs of fresh processes of the program and of the minimal program on `home`, in
// turn (which side starts a pair alternates), after one pair as a warm-up (the binaries come into
// the page cache); `figures` takes each pair and returns the iteration's time in milliseconds.
void compare(benchmark::State &state, const DataHome &home, const std::string &task,
             const std::function<double(const child_process::Run &program, const child_process::Run &minimal,
                                        int programPosters, int minimalPosters)> &figures);

} // namespace ui_bench
