#pragma once

#include "core/util/clock.h"

#include <chrono>

namespace test_support {

// A clock that only moves when the test moves it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(Instant start = Instant::fromSeconds(1714594500))
        : m_now(start)
    {}

    Instant now() const override { return m_now; }
    void set(Instant t) { m_now = t; }
    void advance(std::chrono::microseconds d) { m_now.micros += d.count(); }

private:
    Instant m_now;
};

} // namespace test_support
