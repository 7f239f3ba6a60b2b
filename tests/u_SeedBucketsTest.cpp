#include "raster/u_SeedBuckets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

struct TScatter
{
    const char *Name;
    bool Euclidean;
    // Seeds uniform over this square of pixels, weights between these.
    std::int32_t From, To;
    double LowWeight, HighWeight;
    std::size_t Count;
};

// The lowest estimated value of a seed over the rectangle, as the fast fill
// computes it.
double Lowest(std::int32_t x, std::int32_t y, double weight, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1, bool euclidean)
{
    const auto nx = static_cast<double>(std::int64_t{std::clamp(x, x0, x1)} - x);
    const auto ny = static_cast<double>(std::int64_t{std::clamp(y, y0, y1)} - y);
    return euclidean ? weight * (nx * nx + ny * ny) : weight * (std::fabs(nx) + std::fabs(ny));
}

} // namespace

// Whatever the rectangle and the limit, no seed whose lowest value there is
// within the limit is left out, the seeds come in list order once each, and
// those in the rectangle are among the ones meeting it.
TEST(SeedBucketsTest, LeavesOutOnlySeedsAboveTheLimit)
{
    const TScatter scatters[] = {
        {"even weights", true, 0, 1000, 1.0, 1.0, 3000},
        {"weights far apart", true, -300, 700, 0.0025, 9.0, 2000},
        {"weights far apart, Manhattan", false, -300, 700, 0.05, 3.0, 2000},
        {"sparse seeds over a wide square", true, -2500, 2500, 0.5, 2.0, 1000},
    };
    for (const TScatter &s : scatters) {
        std::mt19937 random(1234);
        std::uniform_int_distribution<std::int32_t> place(s.From, s.To);
        std::uniform_real_distribution<double> weight(s.LowWeight, s.HighWeight);
        std::vector<std::int32_t> xs, ys;
        std::vector<double> weights;
        std::vector<std::uint32_t> indices;
        for (std::uint32_t i = 0; i < s.Count; ++i) {
            xs.push_back(place(random));
            ys.push_back(place(random));
            weights.push_back(weight(random));
            // Every third seed is not among those given.
            if (i % 3 != 1)
                indices.push_back(i);
        }
        const TSeedBuckets buckets(indices, xs, ys, weights, s.Euclidean);
        ASSERT_TRUE(buckets.Usable()) << s.Name;
        std::uniform_int_distribution<std::int32_t> corner(s.From - 600, s.To + 600), side(0, 300);
        std::uniform_real_distribution<double> exponent(-2, 14);
        std::vector<std::uint32_t> within, meeting;
        for (int round = 0; round < 200; ++round) {
            const std::int32_t x0 = corner(random), y0 = corner(random);
            const std::int32_t x1 = x0 + side(random), y1 = y0 + side(random);
            const double limit = round == 0 ? HUGE_VAL : std::exp2(exponent(random));
            buckets.Within(x0, y0, x1, y1, limit, within);
            buckets.Meeting(x0, y0, x1, y1, meeting);
            EXPECT_TRUE(std::is_sorted(within.begin(), within.end())
                        && std::adjacent_find(within.begin(), within.end()) == within.end())
                << s.Name;
            for (const std::uint32_t i : indices) {
                const bool kept = std::binary_search(within.begin(), within.end(), i);
                if (Lowest(xs[i], ys[i], weights[i], x0, y0, x1, y1, s.Euclidean) <= limit && !kept)
                    ADD_FAILURE() << s.Name << ": seed " << i << " left out of " << x0 << "," << y0 << " - " << x1
                                  << "," << y1 << " under " << limit;
                const bool inside = xs[i] >= x0 && xs[i] <= x1 && ys[i] >= y0 && ys[i] <= y1;
                if (inside && !std::binary_search(meeting.begin(), meeting.end(), i))
                    ADD_FAILURE() << s.Name << ": seed " << i << " inside but not meeting";
            }
            for (const std::uint32_t i : within)
                EXPECT_TRUE(std::binary_search(indices.begin(), indices.end(), i)) << s.Name;
        }
    }
}

// Seeds spread far wider than they are many are not bucketed.
TEST(SeedBucketsTest, SparseSeedsFarApartAreNotBucketed)
{
    const std::vector<std::int32_t> xs{0, 2000000000, -2000000000}, ys{0, -2000000000, 2000000000};
    const std::vector<double> weights{1, 1, 1};
    const std::vector<std::uint32_t> indices{0, 1, 2};
    EXPECT_FALSE(TSeedBuckets(indices, xs, ys, weights, true).Usable());
}
