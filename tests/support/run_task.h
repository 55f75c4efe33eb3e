#pragma once

// Runs a coroutine to completion on a nested event loop, with a time limit, from a test.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace test_support {

struct TaskTimeout : std::runtime_error
{
    TaskTimeout()
        : std::runtime_error("the task did not finish within its time limit")
    {}
};

namespace detail {

template <typename T>
struct TaskState
{
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    std::exception_ptr error;
    QEventLoop *loop = nullptr;
};

// The state is shared with the driving coroutine so that a task that outlives its time limit
// still writes somewhere valid when it finally resumes.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

// Returns the task's result or rethrows its exception; throws TaskTimeout when it takes longer
// than `limit`.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto state = std::make_shared<detail::TaskState<T>>();
    auto driver = detail::drive<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(limit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw TaskTimeout();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}

// Resumes the awaiting coroutine from the event loop after `ms`, as a pause inside a test.
struct Delay
{
    std::chrono::milliseconds ms;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) const
    {
        QTimer::singleShot(ms, [h] { h.resume(); });
    }
    void await_resume() const {}
};

// Runs the event loop for `ms`.
inline void spinFor(std::chrono::milliseconds ms)
{
    auto pause = [](std::chrono::milliseconds ms) -> QCoro::Task<> {
        Delay delay{ms};
        co_await delay;
    };
    runTask(pause(ms), ms + std::chrono::seconds(5));
}

} // namespace test_support
