#pragma once

// What the one-task processes of palimor-process-bench share: their figures on one line, then an
// end without freeing anything (the program keeps what it made).

#include "bench_support.h"

#include "core/data/memory_secret_backend.h"
#include "core/data/secret_store.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace cold_support {

inline double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The process's own high-water mark of resident memory (of this program, not of the process that
// started it: getrusage would count the memory of the benchmark before the exec).
[[noreturn]] inline void finish(const std::string &figures)
{
    std::printf("%s peak_rss_MB=%.1f\n", figures.c_str(), double(bench_support::statusField("VmHWM:")) / 1e6);
    std::fflush(stdout);
    ::_exit(0);
}

inline std::shared_ptr<SecureSecretStore> secrets()
{
    return std::make_shared<SecureSecretStore>(std::make_shared<MemorySecretBackend>());
}

} // namespace cold_support
