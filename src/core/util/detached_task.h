#pragma once

#include <QCoroTask>

// A task that no one awaits, started from code that cannot await it (a slot, an invokable).
namespace detached_task {

// Runs the task to its end inside a coroutine of its own, which ends with it; what it throws ends
// there too. Call it as `(void)detached_task::run(task())`.
QCoro::Task<> run(QCoro::Task<> task);

} // namespace detached_task
