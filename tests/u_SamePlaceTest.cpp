#include "base/u_SamePlace.h"
#include "base/u_Extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

namespace {

struct TPlacedSeed
{
    std::pair<TExtended, TExtended> Place;
    double Factor;
    bool Nonnegative;
};

// The rules straight from their statement, each seed against every other:
// shared when another is at its place; owning the area when it is the first
// of the smallest factor there; winning unless an earlier one there has a
// factor no greater and the place's first seed's distances are never
// negative.
TSamePlace PairwiseRules(const std::vector<TPlacedSeed> &seeds)
{
    const std::size_t n = seeds.size();
    TSamePlace out{std::vector<bool>(n, true), std::vector<bool>(n, true), std::vector<bool>(n, false)};
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t first = i, best = i;
        bool earlierNoGreater = false;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || seeds[j].Place != seeds[i].Place)
                continue;
            out.Shared[i] = true;
            first = std::min(first, j);
            if (seeds[j].Factor < seeds[best].Factor || (seeds[j].Factor == seeds[best].Factor && j < best))
                best = j;
            earlierNoGreater = earlierNoGreater || (j < i && seeds[j].Factor <= seeds[i].Factor);
        }
        out.MayOwnArea[i] = best == i;
        out.MayWin[i] = !(earlierNoGreater && seeds[first].Nonnegative);
    }
    return out;
}

TSamePlace Rules(const std::vector<TPlacedSeed> &seeds)
{
    return SamePlaceRules(
        seeds.size(), [&](std::uint32_t i) { return seeds[i].Place; }, [&](std::uint32_t i) { return seeds[i].Factor; },
        [&](std::uint32_t i) { return seeds[i].Nonnegative; });
}

// Seeds crowded onto a few places, among them places a double cannot tell
// apart (1 and 1 + 2^-60 as long doubles), zeros of both signs, and factors
// that tie.
TEST(SamePlaceTest, AgreesWithEverySeedAgainstEveryOther)
{
    const TExtended xs[] = {1, 1 + 0x1p-60L, 1 - 0x1p-61L, 0.0L, -0.0L, 2.5L, 1e300L, 1e300L * (1 + 0x1p-62L)};
    const double factors[] = {1, 0.5, 2, 1, 0, -1};
    std::mt19937 random(27);
    for (int round = 0; round < 200; ++round) {
        std::vector<TPlacedSeed> seeds(1 + random() % 40);
        for (TPlacedSeed &s : seeds) {
            s.Place = {xs[random() % std::size(xs)], xs[random() % 3]};
            s.Factor = factors[random() % std::size(factors)];
            s.Nonnegative = random() % 4 != 0;
        }
        const TSamePlace expected = PairwiseRules(seeds), found = Rules(seeds);
        ASSERT_EQ(found.MayWin, expected.MayWin) << "round " << round;
        ASSERT_EQ(found.MayOwnArea, expected.MayOwnArea) << "round " << round;
        ASSERT_EQ(found.Shared, expected.Shared) << "round " << round;
    }
}

} // namespace
