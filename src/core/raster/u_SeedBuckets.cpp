#include "raster/u_SeedBuckets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Squares beyond this many per seed (and a few thousand) are not worth
// scanning: the seeds lie far apart, most of them out of the picture.
constexpr std::int64_t SquaresPerSeed = 4;
constexpr std::int64_t SquaresAnyway = 4096;

// The square of `v` counted from `origin` in steps of `side`, rounded down.
std::int64_t Step(std::int64_t v, std::int64_t origin, std::int64_t side)
{
    const std::int64_t d = v - origin;
    return d >= 0 ? d / side : -((-d + side - 1) / side);
}

} // namespace

TSeedBuckets::TSeedBuckets(std::span<const std::uint32_t> indices, std::span<const std::int32_t> xs,
                           std::span<const std::int32_t> ys, std::span<const double> weights, bool euclidean)
    : FEuclidean(euclidean)
{
    if (indices.empty())
        return;
    std::int64_t x0 = xs[indices[0]], x1 = x0, y0 = ys[indices[0]], y1 = y0;
    for (const std::uint32_t i : indices) {
        x0 = std::min<std::int64_t>(x0, xs[i]);
        x1 = std::max<std::int64_t>(x1, xs[i]);
        y0 = std::min<std::int64_t>(y0, ys[i]);
        y1 = std::max<std::int64_t>(y1, ys[i]);
    }
    FX0 = x0;
    FY0 = y0;
    FColumns = (x1 - x0) / Side + 1;
    FRows = (y1 - y0) / Side + 1;
    // Both at most 2^26, so their product does not overflow.
    const auto seeds = static_cast<std::int64_t>(indices.size());
    if (FColumns * FRows > SquaresPerSeed * seeds + SquaresAnyway)
        return;
    const auto squares = static_cast<std::size_t>(FColumns * FRows);
    const auto square = [&](std::uint32_t i) {
        return static_cast<std::size_t>(((ys[i] - FY0) / Side) * FColumns + (xs[i] - FX0) / Side);
    };
    FFirst.assign(squares + 1, 0);
    FLeastWeight.assign(squares, std::numeric_limits<double>::infinity());
    for (const std::uint32_t i : indices) {
        const std::size_t k = square(i);
        ++FFirst[k + 1];
        FLeastWeight[k] = std::min(FLeastWeight[k], weights[i]);
    }
    for (std::size_t k = 0; k < squares; ++k)
        FFirst[k + 1] += FFirst[k];
    // Placed in list order, so each square's run is in list order too.
    FSeeds.resize(indices.size());
    std::vector<std::uint32_t> next(FFirst.begin(), FFirst.end() - 1);
    for (const std::uint32_t i : indices)
        FSeeds[next[square(i)]++] = i;
    FUsable = true;
}

template <typename Keep>
void TSeedBuckets::Gather(std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1, Keep keep,
                          std::vector<std::uint32_t> &out) const
{
    out.clear();
    c0 = std::max<std::int64_t>(c0, 0);
    r0 = std::max<std::int64_t>(r0, 0);
    c1 = std::min(c1, FColumns - 1);
    r1 = std::min(r1, FRows - 1);
    for (std::int64_t r = r0; r <= r1; ++r) {
        for (std::int64_t c = c0; c <= c1; ++c) {
            const auto k = static_cast<std::size_t>(r * FColumns + c);
            if (FFirst[k] != FFirst[k + 1] && keep(c, r, k))
                out.insert(out.end(), FSeeds.begin() + FFirst[k], FSeeds.begin() + FFirst[k + 1]);
        }
    }
    std::sort(out.begin(), out.end());
}

void TSeedBuckets::Meeting(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           std::vector<std::uint32_t> &out) const
{
    Gather(
        Step(x0, FX0, Side), Step(y0, FY0, Side), Step(x1, FX0, Side), Step(y1, FY0, Side),
        [](std::int64_t, std::int64_t, std::size_t) { return true; }, out);
}

void TSeedBuckets::Within(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double limit,
                          std::vector<std::uint32_t> &out) const
{
    // The lowest value a square's seeds can have: its least weight at its
    // gaps to the rectangle, computed as the fill computes a seed's.
    const auto lowest = [this](double weight, double gx, double gy) {
        return FEuclidean ? weight * (gx * gx + gy * gy) : weight * (gx + gy);
    };
    const auto gap = [](std::int64_t low, std::int64_t high, std::int64_t from, std::int64_t to) {
        return static_cast<double>(std::max<std::int64_t>({0, from - high, low - to}));
    };
    // Squares more than `reach` away, across or down, hold no seed within
    // the limit whatever their weight: `reach` is guessed from the least
    // weight of all and then checked with the squares' own arithmetic.
    const double least = *std::min_element(FLeastWeight.begin(), FLeastWeight.end());
    std::int64_t c0 = 0, r0 = 0, c1 = FColumns - 1, r1 = FRows - 1;
    const double guess = FEuclidean ? std::sqrt(limit / least) : limit / least;
    if (guess < 0x1p40) {
        auto reach = static_cast<std::int64_t>(guess);
        while (!(lowest(least, static_cast<double>(reach), 0) > limit))
            ++reach;
        c0 = Step(std::int64_t{x0} - reach, FX0, Side);
        r0 = Step(std::int64_t{y0} - reach, FY0, Side);
        c1 = Step(std::int64_t{x1} + reach, FX0, Side);
        r1 = Step(std::int64_t{y1} + reach, FY0, Side);
    }
    Gather(
        c0, r0, c1, r1,
        [&](std::int64_t c, std::int64_t r, std::size_t k) {
            const std::int64_t sx = FX0 + c * Side, sy = FY0 + r * Side;
            return !(lowest(FLeastWeight[k], gap(sx, sx + Side - 1, x0, x1), gap(sy, sy + Side - 1, y0, y1)) > limit);
        },
        out);
}
