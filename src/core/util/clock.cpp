/*
 * Supplies the real clock. system() returns one shared SystemClock whose now() reads the wall
 * clock in microseconds since the epoch.
 */
#include "core/util/clock.h"

#include <chrono>

namespace {

class SystemClock final : public Clock
{
public:
    Instant now() const override
    {
        using namespace std::chrono;
        return Instant::fromMicros(
            duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    }
};

} // namespace

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}
