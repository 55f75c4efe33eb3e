#pragma once

// Fresh processes for the benchmarks that time what a user waits for: a child started with fork
// and exec (optionally pinned to given cores, inherited by everything it starts), its output read
// until it ends or until an awaited line, its figures read from its last line of "name=value"
// pairs, and the medians and ratios of two sides run in turn.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace child_process {

inline qint64 nowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Run
{
    bool ok = false;
    qint64 startedNs = 0;                  // CLOCK_MONOTONIC just before the fork
    qint64 endedNs = 0;                    // at the end, or when the awaited output arrived
    double wallSeconds = 0;                // from the start to the end (or to the awaited output)
    double peakResidentMB = 0;             // the child's high-water mark (VmHWM), when it could be read
    std::string output;                    // stdout and stderr together
    std::map<std::string, double> figures; // "name=value" pairs of its last such line

    double figure(const std::string &name, double otherwise = -1) const
    {
        const auto it = figures.find(name);
        return it == figures.end() ? otherwise : it->second;
    }
    std::string tail(size_t bytes = 600) const
    {
        return output.substr(output.size() > bytes ? output.size() - bytes : 0);
    }
};

struct Options
{
    std::vector<std::string> argv;
    std::vector<std::string> env; // added to this process's environment, replacing the same names
    std::vector<int> cpus;        // when not empty, the child runs on these cores only
    // When set, the run ends (and the child is killed) at the first output that holds it.
    std::string untilLine;
    // When set, the run ends (and the child is killed) once the output so far satisfies it.
    std::function<bool(const std::string &output)> until;
    std::chrono::seconds limit{120};
};

inline std::map<std::string, double> figuresOf(const std::string &output)
{
    std::map<std::string, double> out;
    std::string last;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const std::string line =
            output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.find('=') != std::string::npos && line.find(' ') != 0)
            last = line;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    size_t pos = 0;
    while (pos < last.size()) {
        size_t space = last.find(' ', pos);
        if (space == std::string::npos)
            space = last.size();
        const std::string pair = last.substr(pos, space - pos);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            char *end = nullptr;
            const double v = std::strtod(pair.c_str() + eq + 1, &end);
            if (end && *end == '\0')
                out[pair.substr(0, eq)] = v;
        }
        pos = space + 1;
    }
    return out;
}

// VmHWM of a running process, in bytes; 0 when it cannot be read.
inline qint64 highWaterMark(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

inline Run run(const Options &o)
{
    Run run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string &add : o.env) {
        const std::string key = add.substr(0, add.find('=') + 1);
        std::erase_if(env, [&](const std::string &e) { return e.rfind(key, 0) == 0; });
        env.push_back(add);
    }
    std::vector<char *> argv, envp;
    for (const std::string &a : o.argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : o.cpus)
        CPU_SET(cpu, &set);

    run.startedNs = nowNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        if (!o.cpus.empty())
            ::sched_setaffinity(0, sizeof set, &set);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return run;
    }
    const qint64 limitNs = qint64(o.limit.count()) * 1'000'000'000;
    bool awaited = false;
    for (;;) {
        const qint64 left = limitNs - (nowNs() - run.startedNs);
        if (left <= 0)
            break;
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left / 1'000'000) + 1);
        if (ready <= 0)
            break;
        char buffer[65536];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.output.append(buffer, size_t(n));
        if ((!o.untilLine.empty() && run.output.find(o.untilLine) != std::string::npos) ||
            (o.until && o.until(run.output))) {
            awaited = true;
            break;
        }
    }
    run.endedNs = nowNs();
    const bool waits = !o.untilLine.empty() || o.until;
    if (waits) {
        run.peakResidentMB = double(highWaterMark(pid)) / 1e6;
        ::kill(pid, SIGKILL);
    } else if (nowNs() - run.startedNs >= limitNs) {
        ::kill(pid, SIGKILL);
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0)
        return run;
    run.wallSeconds = double(run.endedNs - run.startedNs) / 1e9;
    // Only a child that runs to its end reports figures; the others are stopped midway.
    if (!waits)
        run.figures = figuresOf(run.output);
    // A child that ran to its end says its own (the rusage of a forked child counts the memory
    // this process had before the exec).
    if (const auto it = run.figures.find("peak_rss_MB"); it != run.figures.end()) {
        run.peakResidentMB = it->second;
        run.figures.erase(it);
    }
    run.ok = waits ? awaited : WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The cores both sides of a comparison run on, from the caller: PALIMOR_BENCH_CPUS as a list
// ("4,5") or "all" for no pinning; without it, the first two cores this process may run on (its
// affinity, as `taskset` or the machine's scheduler gave it). A listed core this process may not
// use is left out.
inline std::vector<int> benchCpus()
{
    cpu_set_t own;
    CPU_ZERO(&own);
    const bool known = ::sched_getaffinity(0, sizeof own, &own) == 0;
    const auto allowed = [&](int cpu) {
        return cpu >= 0 && cpu < CPU_SETSIZE && (!known || CPU_ISSET(cpu, &own));
    };
    const char *value = std::getenv("PALIMOR_BENCH_CPUS");
    std::vector<int> cpus;
    if (value && *value) {
        const std::string text = value;
        if (text == "all")
            return cpus;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t comma = text.find(',', pos);
            if (comma == std::string::npos)
                comma = text.size();
            cpus.push_back(std::atoi(text.substr(pos, comma - pos).c_str()));
            pos = comma + 1;
        }
        std::erase_if(cpus, [&](int cpu) { return !allowed(cpu); });
        return cpus;
    }
    for (int cpu = 0; known && cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &own))
            cpus.push_back(cpu);
    }
    return cpus;
}

inline std::string describeCpus(const std::vector<int> &cpus)
{
    if (cpus.empty())
        return "all";
    std::string out;
    for (const int cpu : cpus)
        out += (out.empty() ? "" : ",") + std::to_string(cpu);
    return out;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One figure of two sides run in turn: each side's median and the median of the ratios pair by
// pair (which holds when the machine's speed drifts during the run).
struct Pairs
{
    std::vector<double> a, b;

    void add(double x, double y)
    {
        a.push_back(x);
        b.push_back(y);
    }
    double medianA() const { return median(a); }
    double medianB() const { return median(b); }
    double ratio() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (b[i] > 0)
                r.push_back(a[i] / b[i]);
        }
        return median(r);
    }
};

} // namespace child_process
