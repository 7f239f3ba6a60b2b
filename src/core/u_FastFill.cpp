#include "u_FastFill.h"

#include "u_WeightedDistance.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

namespace {

constexpr std::int32_t TopTile = 256;
constexpr std::int32_t LeafTile = 8;
constexpr std::size_t MaxDepth = 8; // 256 halves to 8 in five steps
// Below this many seeds in a leaf, the exact comparison alone is cheaper.
constexpr std::size_t EstimateFrom = 8;
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The estimate and the exact weighted distance each lie within 2^-51 of the
// real value f * sqrt(dx^2 + dy^2) (or f * (|dx| + |dy|)), relative, for the
// seeds and offsets it is used on; 2^-36 leaves a wide margin over that.
constexpr double EstimateMargin = 1.0 + 0x1p-36;

struct TSeedInfo
{
    std::int32_t X;
    std::int32_t Y;
    double Factor;
    // No offset from any pixel of the image wraps around in 32 bits (nor, for
    // Manhattan, the sum of the offsets): the weighted distance is monotone.
    bool Monotone;
    // Monotone with a positive factor of moderate size, where relative error
    // bounds hold: the estimate may be used for it.
    bool Estimable;
};

struct TTile
{
    std::int32_t X0, Y0, X1, Y1; // inclusive
    std::int32_t Width() const { return X1 - X0 + 1; }
    std::int32_t Height() const { return Y1 - Y0 + 1; }
};

// Working memory of one thread, reused from tile to tile.
struct TScratch
{
    // One list per depth of the split, sized once so that a deeper level never
    // moves the lists of the levels above it.
    std::vector<std::vector<std::uint32_t>> Survivors = std::vector<std::vector<std::uint32_t>>(MaxDepth);
    std::vector<double> Lo, Hi;
    std::vector<double> Sx, Sy, Weight, Estimate;
    std::vector<std::uint32_t> Candidates;
};

class TFastFill
{
public:
    TFastFill(const TFillTarget &target, const std::vector<TSeedInfo> &seeds, bool euclidean)
        : FTarget(target), FSeeds(seeds), FEuclidean(euclidean)
    {}

    void Fill(const TTile &tile, const std::vector<std::uint32_t> &all, TScratch &scratch) const
    {
        Process(tile, all, 0, scratch);
    }

private:
    double Weighted(const TSeedInfo &s, std::int32_t px, std::int32_t py) const
    {
        return WeightedProduct(s.Factor, CalcDistance(TPoint{px, py}, TPoint{s.X, s.Y}, FEuclidean));
    }

    void Bounds(const TSeedInfo &s, const TTile &t, double &lo, double &hi) const
    {
        if (!s.Monotone) {
            lo = -Infinity;
            hi = Infinity;
            return;
        }
        const std::int32_t nearX = std::clamp(s.X, t.X0, t.X1);
        const std::int32_t nearY = std::clamp(s.Y, t.Y0, t.Y1);
        const std::int32_t farX = std::int64_t{s.X} - t.X0 >= std::int64_t{t.X1} - s.X ? t.X0 : t.X1;
        const std::int32_t farY = std::int64_t{s.Y} - t.Y0 >= std::int64_t{t.Y1} - s.Y ? t.Y0 : t.Y1;
        const double nearValue = Weighted(s, nearX, nearY);
        const double farValue = Weighted(s, farX, farY);
        // A negative factor turns the order round.
        lo = s.Factor < 0 ? farValue : nearValue;
        hi = s.Factor < 0 ? nearValue : farValue;
    }

    void FillTile(const TTile &t, std::uint32_t seed) const
    {
        const std::uint32_t value = FTarget.Values[seed];
        for (std::int32_t y = t.Y0; y <= t.Y1; ++y) {
            std::uint32_t *row = FTarget.Row(y);
            std::fill(row + t.X0, row + t.X1 + 1, value);
        }
    }

    void Process(const TTile &tile, const std::vector<std::uint32_t> &candidates, std::size_t depth,
                 TScratch &scratch) const
    {
        if (candidates.size() == 1) {
            FillTile(tile, candidates[0]);
            return;
        }

        const std::size_t n = candidates.size();
        scratch.Lo.resize(n);
        scratch.Hi.resize(n);
        double lowestHigh = Infinity;
        for (std::size_t k = 0; k < n; ++k) {
            Bounds(FSeeds[candidates[k]], tile, scratch.Lo[k], scratch.Hi[k]);
            lowestHigh = std::min(lowestHigh, scratch.Hi[k]);
        }

        Q_ASSERT(depth < MaxDepth);
        std::vector<std::uint32_t> &survivors = scratch.Survivors[depth];
        survivors.clear();
        double earlierHigh = Infinity;
        for (std::size_t k = 0; k < n; ++k) {
            // Beaten everywhere by some seed, or never below an earlier one.
            if (!(scratch.Lo[k] > lowestHigh) && !(scratch.Lo[k] >= earlierHigh))
                survivors.push_back(candidates[k]);
            earlierHigh = std::min(earlierHigh, scratch.Hi[k]);
        }

        if (survivors.size() == 1) {
            FillTile(tile, survivors[0]);
            return;
        }
        if (tile.Width() > LeafTile || tile.Height() > LeafTile) {
            const std::int32_t midX = tile.Width() > LeafTile ? tile.X0 + tile.Width() / 2 : tile.X1 + 1;
            const std::int32_t midY = tile.Height() > LeafTile ? tile.Y0 + tile.Height() / 2 : tile.Y1 + 1;
            const TTile parts[4] = {{tile.X0, tile.Y0, midX - 1, midY - 1},
                                    {midX, tile.Y0, tile.X1, midY - 1},
                                    {tile.X0, midY, midX - 1, tile.Y1},
                                    {midX, midY, tile.X1, tile.Y1}};
            for (const TTile &part : parts) {
                if (part.X0 <= part.X1 && part.Y0 <= part.Y1)
                    Process(part, survivors, depth + 1, scratch);
            }
            return;
        }
        EvaluateLeaf(tile, survivors, scratch);
    }

    // Whether the estimate's error bound holds for this seed over this tile.
    bool Estimable(const TSeedInfo &s, const TTile &t) const
    {
        if (!s.Estimable)
            return false;
        if (!FEuclidean)
            return true;
        // Offsets the Euclidean distance takes exactly: dx's square still fits a
        // float, and dy itself does.
        const std::int64_t dx = std::max(std::abs(std::int64_t{t.X0} - s.X), std::abs(std::int64_t{t.X1} - s.X));
        const std::int64_t dy = std::max(std::abs(std::int64_t{t.Y0} - s.Y), std::abs(std::int64_t{t.Y1} - s.Y));
        return dx <= 4096 && dy <= (std::int64_t{1} << 24);
    }

    void EvaluateLeaf(const TTile &tile, const std::vector<std::uint32_t> &survivors, TScratch &scratch) const
    {
        const std::size_t n = survivors.size();
        bool estimate = n >= EstimateFrom;
        for (std::size_t k = 0; estimate && k < n; ++k)
            estimate = Estimable(FSeeds[survivors[k]], tile);

        if (estimate) {
            scratch.Sx.resize(n);
            scratch.Sy.resize(n);
            scratch.Weight.resize(n);
            scratch.Estimate.resize(n);
            for (std::size_t k = 0; k < n; ++k) {
                const TSeedInfo &s = FSeeds[survivors[k]];
                scratch.Sx[k] = s.X;
                scratch.Sy[k] = s.Y;
                scratch.Weight[k] = FEuclidean ? s.Factor * s.Factor : s.Factor;
            }
        }

        for (std::int32_t y = tile.Y0; y <= tile.Y1; ++y) {
            for (std::int32_t x = tile.X0; x <= tile.X1; ++x) {
                const std::vector<std::uint32_t> *order = &survivors;
                if (estimate) {
                    SelectCandidates(x, y, survivors, scratch);
                    order = &scratch.Candidates;
                }
                std::uint32_t winner = (*order)[0];
                double best = Weighted(FSeeds[winner], x, y);
                for (std::size_t k = 1; k < order->size(); ++k) {
                    const std::uint32_t i = (*order)[k];
                    const double w = Weighted(FSeeds[i], x, y);
                    if (w < best) {
                        best = w;
                        winner = i;
                    }
                }
                FTarget.Store(x, y, winner);
            }
        }
    }

    // The survivors, in list order, whose estimate lies within the margin of
    // the lowest: every seed left out has an exact value above the winner's.
    void SelectCandidates(std::int32_t x, std::int32_t y, const std::vector<std::uint32_t> &survivors,
                          TScratch &scratch) const;

    const TFillTarget &FTarget;
    const std::vector<TSeedInfo> &FSeeds;
    bool FEuclidean;
};

// f^2 * (dx^2 + dy^2): exact squares and sum for the offsets allowed, so only
// the two products round. Vectorised where the processor allows.
__attribute__((target_clones("avx512f", "avx2", "default"))) void SquaredEstimates(const double *sx, const double *sy,
                                                                         const double *factorSquared, std::size_t n,
                                                                         double px, double py, double *out)
{
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = px - sx[k];
        const double dy = py - sy[k];
        out[k] = factorSquared[k] * (dx * dx + dy * dy);
    }
}

// f * (|dx| + |dy|): the sum is exact, only the product rounds.
__attribute__((target_clones("avx512f", "avx2", "default"))) void ManhattanEstimates(const double *sx, const double *sy,
                                                                          const double *factor, std::size_t n,
                                                                          double px, double py, double *out)
{
    for (std::size_t k = 0; k < n; ++k)
        out[k] = factor[k] * (std::fabs(px - sx[k]) + std::fabs(py - sy[k]));
}

void TFastFill::SelectCandidates(std::int32_t x, std::int32_t y, const std::vector<std::uint32_t> &survivors,
                                 TScratch &scratch) const
{
    const std::size_t n = survivors.size();
    double *estimates = scratch.Estimate.data();
    if (FEuclidean)
        SquaredEstimates(scratch.Sx.data(), scratch.Sy.data(), scratch.Weight.data(), n, x, y, estimates);
    else
        ManhattanEstimates(scratch.Sx.data(), scratch.Sy.data(), scratch.Weight.data(), n, x, y, estimates);
    // Four running minima, so the comparisons do not wait on each other.
    double lowest[4] = {Infinity, Infinity, Infinity, Infinity};
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        for (std::size_t lane = 0; lane < 4; ++lane)
            lowest[lane] = std::min(lowest[lane], estimates[k + lane]);
    }
    for (; k < n; ++k)
        lowest[0] = std::min(lowest[0], estimates[k]);
    const double minimum = std::min(std::min(lowest[0], lowest[1]), std::min(lowest[2], lowest[3]));
    // Squared values need the margin squared.
    const double limit = FEuclidean ? minimum * EstimateMargin * EstimateMargin : minimum * EstimateMargin;
    scratch.Candidates.clear();
    for (k = 0; k < n; ++k) {
        if (estimates[k] <= limit)
            scratch.Candidates.push_back(survivors[k]);
    }
}

// The seeds that can win anywhere, as far as a seed at the same position
// decides it: a seed whose factor is no smaller than that of an earlier seed
// at its position is never below it (the distances are the same and not
// negative), so it can never win. Clears out duplicates and the shadows of a
// zero factor. Keeps list order.
std::vector<std::uint32_t> Undominated(const std::vector<TSeedInfo> &seeds, bool euclidean)
{
    std::vector<std::uint32_t> order(seeds.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&seeds](std::uint32_t a, std::uint32_t b) {
        return std::tie(seeds[a].X, seeds[a].Y, a) < std::tie(seeds[b].X, seeds[b].Y, b);
    });
    std::vector<bool> dominated(seeds.size(), false);
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && seeds[order[end]].X == seeds[order[start]].X
               && seeds[order[end]].Y == seeds[order[start]].Y)
            ++end;
        // A wrapped Manhattan distance may be negative, which turns the order of factors round.
        if (euclidean || seeds[order[start]].Monotone) {
            double lowestFactor = seeds[order[start]].Factor;
            for (std::size_t k = start + 1; k < end; ++k) {
                const double factor = seeds[order[k]].Factor;
                if (factor >= lowestFactor)
                    dominated[order[k]] = true;
                else
                    lowestFactor = factor;
            }
        }
        start = end;
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        if (!dominated[i])
            kept.push_back(static_cast<std::uint32_t>(i));
    }
    return kept;
}

bool InInt32(std::int64_t v)
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

bool FillFast(const TFillTarget &target, const TSeedList &seeds, bool euclidean)
{
    const std::int32_t width = target.Width;
    const std::int32_t height = target.Height;
    std::vector<TSeedInfo> infos;
    infos.reserve(seeds.size());
    for (const TSeed &seed : seeds) {
        const double factor = seed.Factor();
        if (!std::isfinite(factor))
            return false;
        TSeedInfo info{};
        info.X = seed.Coo().X;
        info.Y = seed.Coo().Y;
        info.Factor = factor;

        const std::int64_t dxA = 0 - std::int64_t{info.X}, dxB = std::int64_t{width} - 1 - info.X;
        const std::int64_t dyA = 0 - std::int64_t{info.Y}, dyB = std::int64_t{height} - 1 - info.Y;
        const std::int64_t farX = std::max(std::abs(dxA), std::abs(dxB));
        const std::int64_t farY = std::max(std::abs(dyA), std::abs(dyB));
        info.Monotone = InInt32(dxA) && InInt32(dxB) && InInt32(dyA) && InInt32(dyB)
                        && (euclidean || InInt32(farX + farY));
        info.Estimable = info.Monotone && factor >= 0x1p-400 && factor <= 0x1p400;

        // The largest magnitude this seed's weighted distance reaches in the
        // image: at the farthest corner when monotone; no distance is 2^32 or more.
        const TPoint corner{std::int64_t{info.X} >= dxB ? 0 : width - 1, std::int64_t{info.Y} >= dyB ? 0 : height - 1};
        const double farthest = info.Monotone ? CalcDistance(corner, TPoint{info.X, info.Y}, euclidean) : 0x1p32;
        if (std::isinf(WeightedProduct(std::fabs(factor), farthest)))
            return false;
        infos.push_back(info);
    }

    const std::vector<std::uint32_t> all = Undominated(infos, euclidean);

    const TFastFill fill(target, infos, euclidean);
    const std::int32_t columns = (width + TopTile - 1) / TopTile;
    const std::int32_t rows = (height + TopTile - 1) / TopTile;
    const std::int32_t tiles = columns * rows;
#pragma omp parallel if (tiles > 1)
    {
        TScratch scratch;
#pragma omp for schedule(dynamic, 1)
        for (std::int32_t t = 0; t < tiles; ++t) {
            const std::int32_t x0 = (t % columns) * TopTile;
            const std::int32_t y0 = (t / columns) * TopTile;
            fill.Fill(TTile{x0, y0, std::min(width, x0 + TopTile) - 1, std::min(height, y0 + TopTile) - 1}, all,
                      scratch);
        }
    }
    return true;
}
