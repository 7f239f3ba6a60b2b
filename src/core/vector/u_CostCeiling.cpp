#include "vector/u_CostCeiling.h"

#include "base/u_Workers.h"
#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t Block = 4;

// Half a pixel's diagonal, rounded up; and its Manhattan length.
constexpr double EuclideanReach = 0.70710679;
constexpr double ManhattanReach = 1.0;

// Block rows are shared among threads from about 4 ms of work.
constexpr double PixelsPerThread = 4e6;

} // namespace

TCostCeiling::TCostCeiling(const TWinnerRaster &winners, const TSeedList &seeds, bool euclidean)
{
    const std::int64_t width = winners.Width, height = winners.Height;
    TLevel base{(width + Block - 1) / Block, (height + Block - 1) / Block, {}};
    base.Ceiling.assign(static_cast<std::size_t>(base.Columns * base.Rows), -HUGE_VAL);
    const double reach = euclidean ? EuclideanReach : ManhattanReach;
    const auto rows = static_cast<std::size_t>(base.Rows);
    ForEachInParallel(
        rows, WorkersFor(static_cast<double>(width * height), PixelsPerThread), [&](unsigned, std::size_t j) {
            const std::int64_t y0 = static_cast<std::int64_t>(j) * Block, y1 = std::min(height, y0 + Block);
            std::uint32_t seen[Block * Block];
            for (std::int64_t i = 0; i < base.Columns; ++i) {
                const std::int64_t x0 = i * Block, x1 = std::min(width, x0 + Block);
                // The block's winners, each once.
                int count = 0;
                for (std::int64_t y = y0; y < y1; ++y) {
                    for (std::int64_t x = x0; x < x1; ++x) {
                        const std::uint32_t w = winners.At(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
                        if (std::find(seen, seen + count, w) == seen + count)
                            seen[count++] = w;
                    }
                }
                double ceiling = -HUGE_VAL;
                for (int k = 0; k < count; ++k) {
                    const TSeed &seed = seeds[seen[k]];
                    const double f = seed.Factor();
                    // A positive factor costs most at the block's farthest pixel,
                    // a negative one at its nearest; offsets between pixel
                    // centres are whole pixels.
                    const auto offset = [f](std::int64_t low, std::int64_t high, std::int64_t at) {
                        const std::int64_t nearest = std::clamp(at, low, high - 1) - at;
                        const std::int64_t farthest = std::max(std::abs(low - at), std::abs(high - 1 - at));
                        return static_cast<double>(f > 0 ? farthest : std::abs(nearest));
                    };
                    const double dx = offset(x0, x1, seed.Coo().X), dy = offset(y0, y1, seed.Coo().Y);
                    const double distance = euclidean ? std::sqrt(dx * dx + dy * dy) : dx + dy;
                    const double cost = f * distance;
                    ceiling =
                        std::max(ceiling, cost + std::fabs(cost) * Tolerance::CeilingRounding + std::fabs(f) * reach);
                }
                base.Ceiling[j * static_cast<std::size_t>(base.Columns) + static_cast<std::size_t>(i)] = ceiling;
            }
        });
    FLevels.push_back(std::move(base));
    while (FLevels.back().Columns > 1 || FLevels.back().Rows > 1) {
        const TLevel &below = FLevels.back();
        TLevel level{(below.Columns + 1) / 2, (below.Rows + 1) / 2, {}};
        level.Ceiling.assign(static_cast<std::size_t>(level.Columns * level.Rows), -HUGE_VAL);
        for (std::int64_t j = 0; j < below.Rows; ++j) {
            for (std::int64_t i = 0; i < below.Columns; ++i) {
                double &up = level.Ceiling[static_cast<std::size_t>((j / 2) * level.Columns + i / 2)];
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
