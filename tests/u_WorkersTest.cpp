/*
 * Checks how many threads an amount of work is given and that sharing out a range runs each index
 * exactly once. Tasks may run on several threads, so they count in atomics, which are read after
 * the calls have returned. A task's exception must reach the caller, and nested or simultaneous
 * calls must neither lose nor repeat indices.
 */
#include "base/u_Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

TEST(WorkersTest, OneThreadUntilTheWorkPaysForAnother)
{
    // The affinity mask holds the processors this process may use, which can be fewer than the
    // machine has.
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const auto processors = static_cast<unsigned>(CPU_COUNT(&set));
    EXPECT_EQ(WorkersFor(0, 100), 1u);
    EXPECT_EQ(WorkersFor(99, 100), 1u);
    // Work equal to the second argument gives 5 threads and 1.5 times as much gives 7, both
    // capped: with 4 processors each of the two lines expects 4.
    EXPECT_EQ(WorkersFor(100, 100), std::min(5u, processors));
    EXPECT_EQ(WorkersFor(150, 100), std::min(7u, processors));
    EXPECT_EQ(WorkersFor(1e30, 100), processors);
}

TEST(WorkersTest, EveryIndexOnceOnTheThreadItNames)
{
    for (const unsigned workers : {1u, 2u, 5u}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> seen(count);
            std::atomic<bool> nameInRange{true};
            ForEachInParallel(count, workers, [&](unsigned worker, std::size_t i) {
                if (worker >= workers)
                    nameInRange = false;
                ++seen[i];
            });
            EXPECT_TRUE(nameInRange);
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(seen[i].load(), 1) << workers << " threads, index " << i << " of " << count;
        }
    }
}

TEST(WorkersTest, AFailureStopsTheWorkAndIsThrownHere)
{
    for (const unsigned workers : {1u, 2u, 4u}) {
        std::atomic<std::size_t> done{0};
        EXPECT_THROW(ForEachInParallel(100000, workers,
                                       [&](unsigned, std::size_t i) {
                                           if (i == 10)
                                               throw std::runtime_error("task 10");
                                           ++done;
                                       }),
                     std::runtime_error);
        // With one worker, indices 0 to 9 have finished when index 10 throws. With more, other
        // threads may be ahead or behind at that moment, so the count is not fixed.
        if (workers == 1) {
            EXPECT_EQ(done.load(), 10u) << "no index is handed out after the failure";
        }
    }
}

// The threads are kept between calls: a task may itself share out work, and
// callers on several threads at once each get their own indices, whether or
// not a helper is free for them.
TEST(WorkersTest, CallsWithinTasksAndFromSeveralThreadsEachDoAllTheirWork)
{
    std::vector<std::atomic<int>> inner(64 * 50);
    ForEachInParallel(64, 8, [&](unsigned, std::size_t outer) {
        // Each pair of indices has its own slot: outer 2 and i 7 count in slot 107.
        ForEachInParallel(50, 4, [&](unsigned, std::size_t i) { ++inner[outer * 50 + i]; });
    });
    for (std::size_t k = 0; k < inner.size(); ++k)
        ASSERT_EQ(inner[k].load(), 1) << "index " << k;

    constexpr std::size_t Callers = 3;
    constexpr long Calls = 200;
    std::vector<std::atomic<long>> sums(Callers);
    {
        // The threads join at the end of this block, so the sums are final when they are checked.
        std::vector<std::jthread> callers;
        for (std::size_t c = 0; c < Callers; ++c) {
            callers.emplace_back([&sums, c] {
                // One call adds 1 to 10, which makes 55, so 200 calls must give 11000.
                for (long call = 0; call < Calls; ++call)
                    ForEachInParallel(10, 3, [&](unsigned, std::size_t i) { sums[c] += static_cast<long>(i) + 1; });
            });
        }
    }
    for (std::size_t c = 0; c < Callers; ++c)
        EXPECT_EQ(sums[c].load(), 55L * Calls) << "caller " << c;
}

} // namespace
