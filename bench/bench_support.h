#pragma once

// What the benchmarks that run the event loop share: the one application object, the longest
// pause of the loop, and the process's resident memory.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace bench_support {

// Created on first use; every benchmark that needs an event loop calls this.
inline QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "palimor-bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Peak resident memory since the last reset, in bytes (the kernel's high-water mark).
inline void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

inline qint64 statusField(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// The longest pause of the event loop while an operation runs: a 5 ms timer notes its gaps.
struct LoopWatch
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 longestGapMs = 0;
    qint64 last = 0;

    LoopWatch()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longestGapMs = std::max(longestGapMs, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
};

} // namespace bench_support
