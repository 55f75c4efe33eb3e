/*
 * Wraps a task in a coroutine that awaits it to its end.
 */
#include "core/util/detached_task.h"

namespace detached_task {

QCoro::Task<> run(QCoro::Task<> task)
{
    co_await std::move(task);
}

} // namespace detached_task
