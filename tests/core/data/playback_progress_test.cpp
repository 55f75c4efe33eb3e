/*
 * Checks playback_progress::counts and isFinished over a table of positions and durations. A
 * duration counts only beyond a minute: 61 and infinity do, 60, NaN and 0 do not. A position
 * counts as finished only when it is strictly past 95 percent, even if it lies beyond the end.
 */
#include "core/data/playback_progress.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PlaybackProgress, FinishedPast95PercentOfMoreThanAMinute)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double position, duration;
        bool counts, finished;
    } cases[] = {
        {3400, 3600, true, false}, // 94.4 %
        {3430, 3600, true, true},  // 95.3 %
        {3420, 3600, true, false}, // exactly 95 %
        {59.9, 60, false, false},  // a one-minute clip never counts
        {60.9, 61, true, true},
        {4000, 3600, true, true}, // a position reported past the end
        {-5, 3600, true, false},
        {nan, 3600, true, false},
        {3599, nan, false, false},
        {3599, inf, true, false},
        {0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " of " << c.duration);
        EXPECT_EQ(playback_progress::counts(c.duration), c.counts);
        EXPECT_EQ(playback_progress::isFinished(c.position, c.duration), c.finished);
    }
}
