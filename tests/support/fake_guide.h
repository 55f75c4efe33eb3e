#pragma once

// A panel's short guide whose answers arrive when the test gives them, as the guide store's
// fetcher, and programmes placed relative to a moment.

#include "core/models/epg_entry.h"
#include "state/epg_store.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace test_support {

// A panel whose guide answers arrive when the test gives them.
class FakeGuide
{
public:
    struct Call
    {
        QString playlistId;
        QString streamId;
        int limit = 0;
        std::coroutine_handle<> waiting;
        std::optional<QList<EpgEntry>> answer; // none: the fetch fails
    };

    ~FakeGuide()
    {
        // Whatever is still waiting fails, so no coroutine is left suspended.
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i]->waiting)
                fail(i);
        }
    }

    EpgStore::Fetcher fetcher()
    {
        return [this](QString playlistId, QString streamId, int limit) {
            return fetch(std::move(playlistId), std::move(streamId), limit);
        };
    }

    void answer(size_t i, QList<EpgEntry> entries)
    {
        calls.at(i)->answer = std::move(entries);
        std::exchange(calls.at(i)->waiting, {}).resume();
    }
    void fail(size_t i)
    {
        calls.at(i)->answer.reset();
        std::exchange(calls.at(i)->waiting, {}).resume();
    }

    std::vector<std::shared_ptr<Call>> calls;

private:
    struct Wait
    {
        std::shared_ptr<Call> call;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) const { call->waiting = h; }
        void await_resume() const {}
    };

    QCoro::Task<QList<EpgEntry>> fetch(QString playlistId, QString streamId, int limit)
    {
        auto call = std::make_shared<Call>(Call{playlistId, streamId, limit, {}, std::nullopt});
        calls.push_back(call);
        Wait wait{call};
        co_await wait;
        if (!call->answer)
            throw std::runtime_error("the panel did not answer");
        co_return *call->answer;
    }
};

// A programme from `from` to `to`, both relative to `base`.
inline EpgEntry programme(Instant base, std::chrono::seconds from, std::chrono::seconds to,
                          QString title = {})
{
    return EpgEntry{.id = title,
                    .title = title,
                    .details = {},
                    .start = Instant::fromMicros(base.micros + std::chrono::microseconds(from).count()),
                    .end = Instant::fromMicros(base.micros + std::chrono::microseconds(to).count())};
}

} // namespace test_support
