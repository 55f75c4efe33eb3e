/*
 * Hands out indexes from one shared atomic counter to the calling thread and to whichever pool
 * threads start at once, so each index is taken by exactly one thread; the first failure is kept
 * under a lock.
 */
#include "core/util/parallel.h"

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <mutex>

namespace parallel {

void forEach(qsizetype count, const std::function<void(qsizetype)> &work)
{
    std::atomic<qsizetype> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto drain = [&] {
        for (qsizetype k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            try {
                work(k);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                // Storing count makes every later fetch_add land at or past the end, so no thread
                // starts another part.
                next.store(count);
            }
        }
    };

    QSemaphore finished;
    int helpers = 0;
    QThreadPool *pool = QThreadPool::globalInstance();
    while (helpers < count - 1 && pool->tryStart([&] {
        drain();
        finished.release();
    }))
        ++helpers;
    drain();
    finished.acquire(helpers);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace parallel
