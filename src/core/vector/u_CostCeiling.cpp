#include "vector/u_CostCeiling.h"

#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::int64_t Block = 4;

// How far a point of a pixel lies from its centre at most: half the
// diagonal, sqrt(1/2), rounded up, and its Manhattan length, 1. A seed's cost
// at any point of a pixel is at most its cost at the centre plus |f| times
// that (the triangle inequality), so SeedCeiling adds |f| * reach to the
// raised cost. Both reaches hold the true one: the Euclidean by a margin of
// more than 2^-27 of itself (checked below, 1.2e-8 in fact), which the
// product with |f| (2^-53 down at most) and the two sums after it (2^-53 of
// their value each) cannot take away; the Manhattan one is exact, and so is
// its product. The sums' rounding of the cost's part is covered by what
// CeilingRounding leaves over the cost's own rounding (2^-50 against under
// 2^-51), which is enough for the reach's part too wherever the distance is
// not 0 (then it is at least 1 pixel, so |cost| >= |f|); at distance 0 the
// cost is 0 and the sums are exact.
constexpr double EuclideanReach = 0.70710679;
static_assert(EuclideanReach * EuclideanReach > 0.5 * (1 + 0x1p-26), "sqrt(1/2), raised by over 2^-27 of itself");
constexpr double ManhattanReach = 1.0;

// The ceiling of one seed over pixels x0..x1 x y0..y1 (exclusive ends): the
// highest cost it reaches at any of them, plus its reach.
double SeedCeiling(const TSeed &seed, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                   bool euclidean, double reach)
{
    const double f = seed.Factor();
    // A positive factor costs most at the block's farthest pixel, a negative
    // one at its nearest; offsets between pixel centres are whole pixels.
    const auto offset = [f](std::int64_t low, std::int64_t high, std::int64_t at) {
        const std::int64_t nearest = std::clamp(at, low, high - 1) - at;
        const std::int64_t farthest = std::max(std::abs(low - at), std::abs(high - 1 - at));
        return static_cast<double>(f > 0 ? farthest : std::abs(nearest));
    };
    const double dx = offset(x0, x1, seed.Coo().X), dy = offset(y0, y1, seed.Coo().Y);
    const double distance = euclidean ? std::sqrt(dx * dx + dy * dy) : dx + dy;
    const double cost = f * distance;
    return cost + std::fabs(cost) * Tolerance::CeilingRounding + std::fabs(f) * reach;
}

// The ceiling over pixels x0..x1 x y0..y1 of the band: the highest of their
// winners' ceilings there. Each winner not just found is added to `owners`.
// Most blocks have one winner, the one before them.
double BlockCeiling(const TWinnerRaster &band, const TSeedList &seeds, std::int64_t x0, std::int64_t y0,
                    std::int64_t x1, std::int64_t y1, bool euclidean, double reach, std::vector<std::uint32_t> &owners)
{
    const std::uint32_t *rows = band.Winners.data() + (y0 - band.Top) * band.Width;
    const std::uint32_t first = rows[x0];
    std::uint32_t differs = 0;
    if (x1 - x0 == Block && y1 - y0 == Block) {
        // A whole block, the usual case: fixed bounds, which the compiler
        // turns into a few vector compares.
        for (std::int64_t y = 0; y < Block; ++y) {
            for (std::int64_t x = 0; x < Block; ++x)
                differs |= rows[y * band.Width + x0 + x] ^ first;
        }
    } else {
        for (std::int64_t y = 0; y < y1 - y0; ++y) {
            for (std::int64_t x = x0; x < x1; ++x)
                differs |= rows[y * band.Width + x] ^ first;
        }
    }
    const bool one = differs == 0;
    if (one) {
        if (owners.empty() || owners.back() != first)
            owners.push_back(first);
        return SeedCeiling(seeds[first], x0, y0, x1, y1, euclidean, reach);
    }
    std::uint32_t seen[Block * Block];
    int count = 0;
    for (std::int64_t y = 0; y < y1 - y0; ++y) {
        const std::uint32_t *row = rows + y * band.Width;
        for (std::int64_t x = x0; x < x1; ++x) {
            const std::uint32_t w = row[x];
            if (count == 0 || (seen[count - 1] != w && std::find(seen, seen + count, w) == seen + count))
                seen[count++] = w;
        }
    }
    double ceiling = -HUGE_VAL;
    for (int k = 0; k < count; ++k) {
        owners.push_back(seen[k]);
        ceiling = std::max(ceiling, SeedCeiling(seeds[seen[k]], x0, y0, x1, y1, euclidean, reach));
    }
    return ceiling;
}

// The least float at least `value` (finite): the next float up where the
// nearest is below, by its bits, as nextafter (a library call) would give it.
float RoundedUp(double value)
{
    const float nearest = static_cast<float>(value);
    if (!(nearest < value))
        return nearest;
    if (nearest == 0)
        return std::numeric_limits<float>::denorm_min();
    const auto bits = std::bit_cast<std::uint32_t>(nearest);
    return std::bit_cast<float>(nearest > 0 ? bits + 1 : bits - 1);
}

} // namespace

TCostCeiling::TCostCeiling(std::int32_t width, std::int32_t height, bool euclidean) : FEuclidean(euclidean)
{
    TLevel base{(std::int64_t{width} + Block - 1) / Block, (std::int64_t{height} + Block - 1) / Block, {}};
    base.Ceiling.resize(static_cast<std::size_t>(base.Columns * base.Rows));
    FLevels.push_back(std::move(base));
}

void TCostCeiling::AddPart(const TWinnerRaster &band, const TWinnerSource::TPart &part, const TSeedList &seeds,
                           std::vector<std::uint8_t> &owns)
{
    TLevel &base = FLevels.front();
    const double reach = FEuclidean ? EuclideanReach : ManhattanReach;
    std::vector<std::uint32_t> owners;
    std::int64_t blocks = 0;
    for (std::int64_t y0 = part.Y0; y0 <= part.Y1; y0 += Block) {
        const std::int64_t y1 = std::min(std::int64_t{part.Y1} + 1, y0 + Block);
        for (std::int64_t x0 = part.X0; x0 <= part.X1; x0 += Block) {
            const std::int64_t x1 = std::min(std::int64_t{part.X1} + 1, x0 + Block);
            const double ceiling = BlockCeiling(band, seeds, x0, y0, x1, y1, FEuclidean, reach, owners);
            base.Ceiling[static_cast<std::size_t>((y0 / Block) * base.Columns + x0 / Block)] = RoundedUp(ceiling);
            ++blocks;
        }
    }
    FBlocksAdded.fetch_add(blocks, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> hold(FOwnsLock);
    for (const std::uint32_t w : owners)
        owns[w] = 1;
}

void TCostCeiling::Finish()
{
    const TLevel &base = FLevels.front();
    if (FBlocksAdded.load() != base.Columns * base.Rows)
        throw std::logic_error("the cost ceiling was not given every block of the picture once");
    while (FLevels.back().Columns > 1 || FLevels.back().Rows > 1) {
        const TLevel &below = FLevels.back();
        TLevel level{(below.Columns + 1) / 2, (below.Rows + 1) / 2, {}};
        level.Ceiling.assign(static_cast<std::size_t>(level.Columns * level.Rows), -HUGE_VALF);
        for (std::int64_t j = 0; j < below.Rows; ++j) {
            for (std::int64_t i = 0; i < below.Columns; ++i) {
                float &up = level.Ceiling[static_cast<std::size_t>((j / 2) * level.Columns + i / 2)];
                up = std::max(up, below.Ceiling[static_cast<std::size_t>(j * below.Columns + i)]);
            }
        }
        FLevels.push_back(std::move(level));
    }
}

TExtended TCostCeiling::Over(const TPlaneRect &square) const
{
    const TExtended side = square.X1 - square.X0;
    std::size_t k = 0;
    TExtended levelSide = Block;
    while (levelSide < side && k + 1 < FLevels.size()) {
        levelSide *= 2;
        ++k;
    }
    const TLevel &level = FLevels[k];
    const auto i = static_cast<std::int64_t>(std::floor(square.X0 / levelSide));
    const auto j = static_cast<std::int64_t>(std::floor(square.Y0 / levelSide));
    if (i < 0 || j < 0 || i >= level.Columns || j >= level.Rows)
        return -HUGE_VALL;
    return level.Ceiling[static_cast<std::size_t>(j * level.Columns + i)];
}
