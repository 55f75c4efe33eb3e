#pragma once

// The request step shared by the operations of XtreamClient: one GET of the API and the decoding
// of its answer, in place or on a worker. Internal to src/core/xtream.

#include "core/models/xtream_credentials.h"
#include "core/net/http_response.h"
#include "core/net/piece_channel.h"
#include "core/util/entry_limit.h"
#include "core/util/json.h"
#include "core/util/json_stream.h"
#include "core/util/out_of_memory.h"
#include "core/xtream/xtream_error.h"
#include "core/xtream/xtream_limits.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QCoroTimer>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <boost/json/monotonic_resource.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class HttpClient;

namespace xtream_request {

// What every request of one account is made with: the client's own data, shared by its copies
// and kept by each operation while it runs.
struct Context
{
    XtreamCredentials credentials;
    QString userAgent;
    std::shared_ptr<HttpClient> client;
    std::chrono::milliseconds timeout;
    XtreamLimits limits;
};

// The response to the GET of `url` once its head is in, its body bounded by `limits`: XtreamError
// http unless 2xx.
QCoro::Task<HttpResponse> send(std::shared_ptr<const Context> state, QString url, BodyLimits limits);

// Gives the event loop a turn between two pieces of a large answer.
QCoro::Task<> yieldToLoop();

// The body of an answer as it arrived, piece by piece.
struct Body
{
    QList<QByteArray> pieces;
    qsizetype size = 0;

    // The pieces joined (they are released on the way).
    QByteArray take();
};

// The body of a 2xx answer; XtreamError http or emptyResponse otherwise.
QCoro::Task<Body> fetch(std::shared_ptr<const Context> state, QString url);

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
// operation's. Large answers are joined, parsed and mapped together on a worker, so the document
// never leaves it; `map` must therefore own everything it touches. What `map` throws reaches the
// caller.
template <typename Map>
auto decode(Body body, Map map) -> QCoro::Task<std::invoke_result_t<Map &, const json::Value *>>
{
    using R = std::invoke_result_t<Map &, const json::Value *>;
    const bool inPlace = body.size <= XtreamLimits::kInPlaceLimit;
    auto work = [body = std::move(body), map = std::move(map)]() mutable {
        detail::Outcome<R> outcome;
        try {
            QByteArray bytes = body.take();
            // The document is dropped as a whole once mapped: an arena saves the single frees.
            boost::json::monotonic_resource arena;
            std::optional<json::Value> document = json::parse(bytes, boost::json::storage_ptr(&arena));
            bytes = QByteArray();
            outcome.value.emplace(map(document ? &*document : nullptr));
        } catch (...) {
            outcome.error = out_of_memory::typed(std::current_exception());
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
auto fetchAndDecode(std::shared_ptr<const Context> state, QString url, Map map)
    -> QCoro::Task<std::invoke_result_t<Map &, const json::Value *>>
{
    Body body = co_await fetch(std::move(state), std::move(url));
    co_return co_await decode(std::move(body), std::move(map));
}

template <typename ReadObject>
using ListOf = QList<typename std::invoke_result_t<ReadObject &, const json::Object &>::value_type>;

// `read` (an object to an optional value) for each element of the answer that is an object, each
// element taking one entry of `budget`.
template <typename ReadObject>
ListOf<ReadObject> readList(const json_stream::PieceSource &next, ReadObject &read, EntryBudget &budget)
{
    ListOf<ReadObject> list;
    const auto scan = json_stream::forEachElement(next, [&](const json::Value &element) {
        if (!element.is_object())
            return;
        budget.take();
        if (auto value = read(element.get_object()))
            list.append(std::move(*value));
    });
    if (scan != json_stream::ArrayScan::array)
        list.clear(); // not a list, or not JSON: no value
    return list;
}

// The list an answer holds: `read` (an object to an optional value) for each element that is an
// object, in order; empty when the answer is not a JSON array. The list is read one element at a
// time, without a document of the whole answer: in place when the answer is small, else on a
// worker that starts reading while the rest is still arriving.
template <typename ReadObject>
auto fetchList(std::shared_ptr<const Context> state, QString url, ReadObject read,
               std::shared_ptr<EntryBudget> budget) -> QCoro::Task<ListOf<ReadObject>>
{
    if (!budget)
        budget = std::make_shared<EntryBudget>();
    const BodyLimits limits = state->limits.lists;
    HttpResponse response = co_await send(std::move(state), std::move(url), limits);
    Body small;
    std::shared_ptr<PieceChannel> channel;
    std::optional<QFuture<ListOf<ReadObject>>> reading;
    // However this coroutine ends, a reader still waiting for pieces is let go.
    PieceChannel::Sender sender;
    for (;;) {
        QByteArray piece = co_await response.readChunk();
        if (piece.isEmpty())
            break;
        small.size += piece.size();
        if (channel) {
            channel->push(std::move(piece));
            // A reader behind by more than the channel holds: the transfer waits for it.
            auto room = channel->room();
            co_await room;
            // A reader done before the end (not a list after all, or failed) takes nothing more.
            if (channel->readerStopped()) {
                response.cancel();
                break;
            }
        } else {
            small.pieces.append(std::move(piece));
            if (small.size > XtreamLimits::kInPlaceLimit) {
                channel = std::make_shared<PieceChannel>();
                sender.hold(channel);
                for (QByteArray &p : small.pieces)
                    channel->push(std::move(p));
                small.pieces.clear();
                reading = PieceChannel::startReader(channel, [read, budget](PieceChannel &from) mutable {
                    const json_stream::PieceSource next = [&from] { return from.next(); };
                    return readList(next, read, *budget);
                });
            }
        }
        co_await yieldToLoop();
    }
    if (small.size == 0)
        throw XtreamError(XtreamErrorKind::emptyResponse);
    if (!channel) {
        qsizetype at = 0;
        const json_stream::PieceSource next = [&]() -> std::optional<QByteArray> {
            if (at >= small.pieces.size())
                return std::nullopt;
            return std::exchange(small.pieces[at++], QByteArray());
        };
        co_return readList(next, read, *budget);
    }
    channel->close();
    sender.release();
    auto future = *reading;
    try {
        co_return co_await future;
    } catch (...) {
        // The reader's failure (a list beyond its budget) as it threw it, not wrapped.
        std::rethrow_exception(out_of_memory::typed(std::current_exception()));
    }
}

} // namespace xtream_request
