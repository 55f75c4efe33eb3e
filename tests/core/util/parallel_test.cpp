/*
 * Tests parallel::forEach. Every index in [0, count) must run exactly once and no index past it
 * may run. When a part throws, forEach rethrows only after the other parts have stopped.
 */
#include "core/util/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

TEST(ParallelTest, EveryPartOnce)
{
    // A count of 0 checks that forEach makes no call at all.
    for (qsizetype count : {0, 1, 2, 7, 1000}) {
        SCOPED_TRACE(count);
        // One extra counter past the last index catches any call with k == count.
        const auto calls = std::make_unique<std::atomic<int>[]>(size_t(count) + 1);
        parallel::forEach(count, [&](qsizetype k) { calls[size_t(k)].fetch_add(1); });
        for (qsizetype k = 0; k < count; ++k)
            EXPECT_EQ(calls[size_t(k)].load(), 1) << k;
        EXPECT_EQ(calls[size_t(count)].load(), 0);
    }
}

TEST(ParallelTest, FirstFailureComesBackAfterTheOthersEnd)
{
    std::atomic<int> running{0};
    EXPECT_THROW(parallel::forEach(500,
                                   [&](qsizetype k) {
                                       running.fetch_add(1);
                                       // Part 3 never decrements, so a final count of 1 shows
                                       // every other started part ran to completion.
                                       if (k == 3)
                                           throw std::runtime_error("part 3");
                                       running.fetch_sub(1);
                                   }),
                 std::runtime_error);
    // Only the failed part is still counted: nothing runs on after forEach has returned.
    EXPECT_EQ(running.load(), 1);
}
