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
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const auto processors = static_cast<unsigned>(CPU_COUNT(&set));
    EXPECT_EQ(WorkersFor(0, 100), 1u);
    EXPECT_EQ(WorkersFor(99, 100), 1u);
    EXPECT_EQ(WorkersFor(100, 100), std::min(2u, processors));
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
        if (workers == 1) {
            EXPECT_EQ(done.load(), 10u) << "no index is handed out after the failure";
        }
    }
}

} // namespace
