#pragma once

#include "core/util/parallel.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// A pure test over the positions of a long list, run on several threads, with what passes taken in
// list order on the calling thread.
//
// The test and the take are template parameters, so both are inlined into the loops: a call for
// each of 200,000 items would cost more than the listing itself.
namespace run_filter {

// Positions tested one after another by one thread; a list no longer than this is walked in place.
inline constexpr qsizetype kRun = 8192;

// Calls test(i) for every i in [0, count) and, in increasing order of i, take(i) for each that
// passes. The test says whether a position passes either as a bool or as an optional mark (what
// take receives as its second argument: take(i, mark)). The test runs on several threads at once,
// so it must only read; take runs on the calling thread.
template <typename Test, typename Take>
void forEachPassing(qsizetype count, Test &&test, Take &&take)
{
    using Result = std::invoke_result_t<Test &, qsizetype>;
    constexpr bool yesNo = std::is_same_v<Result, bool>;
    if (count <= kRun) {
        for (qsizetype i = 0; i < count; ++i) {
            if constexpr (yesNo) {
                if (test(i))
                    take(i);
            } else {
                if (auto mark = test(i))
                    take(i, *mark);
            }
        }
        return;
    }
    if constexpr (yesNo) {
        std::vector<std::vector<uint32_t>> passed(size_t((count + kRun - 1) / kRun));
        parallel::forEach(qsizetype(passed.size()), [&](qsizetype run) {
            const qsizetype end = std::min(count, (run + 1) * kRun);
            for (qsizetype i = run * kRun; i < end; ++i) {
                if (test(i))
                    passed[size_t(run)].push_back(uint32_t(i));
            }
        });
        for (const std::vector<uint32_t> &run : passed) {
            for (const uint32_t i : run)
                take(qsizetype(i));
        }
    } else {
        using Mark = typename Result::value_type;
        std::vector<std::vector<std::pair<uint32_t, Mark>>> passed(size_t((count + kRun - 1) / kRun));
        parallel::forEach(qsizetype(passed.size()), [&](qsizetype run) {
            const qsizetype end = std::min(count, (run + 1) * kRun);
            for (qsizetype i = run * kRun; i < end; ++i) {
                if (auto mark = test(i))
                    passed[size_t(run)].emplace_back(uint32_t(i), std::move(*mark));
            }
        });
        for (const auto &run : passed) {
            for (const auto &[i, mark] : run)
                take(qsizetype(i), mark);
        }
    }
}

} // namespace run_filter
