#pragma once

// The request step shared by the operations of XtreamClient: one GET of the API and the decoding
// of its answer, in place or on a worker. Internal to src/core/xtream.

#include "core/util/json.h"
#include "core/xtream/xtream_client.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrentRun>

#include <boost/json/monotonic_resource.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

struct XtreamClient::State
{
    XtreamCredentials credentials;
    QString userAgent;
    std::shared_ptr<HttpClient> client;
    std::chrono::milliseconds timeout;
};

namespace xtream_request {

// The body of a 2xx answer; XtreamError http or emptyResponse otherwise.
QCoro::Task<QByteArray> fetch(std::shared_ptr<const XtreamClient::State> state, QString url);

// The elements of an answer that are objects, when it is an array; nothing otherwise.
template <typename F>
void forEachObject(const json::Value *answer, F &&f)
{
    if (!answer || !answer->is_array())
        return;
    for (const json::Value &element : answer->get_array()) {
        if (element.is_object())
            f(element.get_object());
    }
}

namespace detail {

template <typename T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

} // namespace detail

// Parses the answer (none when it is not JSON) and hands it to `map`, whose result is the
// operation's. Large answers are parsed and mapped together on a worker, so the document never
// leaves it; `map` must therefore own everything it touches. What `map` throws reaches the caller.
template <typename Map>
auto decode(QByteArray bytes, Map map) -> QCoro::Task<std::invoke_result_t<Map &, const json::Value *>>
{
    using R = std::invoke_result_t<Map &, const json::Value *>;
    const bool inPlace = bytes.size() <= XtreamClient::kInPlaceLimit;
    auto work = [bytes = std::move(bytes), map = std::move(map)]() mutable {
        detail::Outcome<R> outcome;
        try {
            // The document is dropped as a whole once mapped: an arena saves the single frees.
            boost::json::monotonic_resource arena;
            std::optional<json::Value> document = json::parse(bytes, boost::json::storage_ptr(&arena));
            bytes = QByteArray();
            outcome.value.emplace(map(document ? &*document : nullptr));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    detail::Outcome<R> outcome;
    if (inPlace) {
        outcome = work();
    } else {
        auto future = QtConcurrent::run(std::move(work));
        outcome = co_await future;
    }
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

// The request of `url`, its answer decoded and mapped by `map`.
template <typename Map>
auto fetchAndDecode(std::shared_ptr<const XtreamClient::State> state, QString url, Map map)
    -> QCoro::Task<std::invoke_result_t<Map &, const json::Value *>>
{
    QByteArray bytes = co_await fetch(std::move(state), std::move(url));
    co_return co_await decode(std::move(bytes), std::move(map));
}

} // namespace xtream_request
