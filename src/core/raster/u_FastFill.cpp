#include "raster/u_FastFill.h"

#include "base/u_SamePlace.h"

#include "base/u_Const.h"
#include "base/u_Workers.h"

#include "predicates/u_PairDominance.h"
#include "raster/u_SeedBuckets.h"
#include "raster/u_WeightedDistance.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

namespace {

constexpr std::int32_t TopTile = 256;
constexpr std::int32_t LeafTile = 8;
constexpr std::size_t MaxDepth = 8; // 256 halves to 8 in five steps
// Leaves with at most this many seeds estimate them one by one, inline.
constexpr std::size_t FewSeeds = 6;
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The estimate and the exact weighted distance each lie within 2^-51 of the
// real value f * sqrt(dx^2 + dy^2) (or f * (|dx| + |dy|)), relative, for the
// seeds and offsets it is used on; 2^-36 leaves a wide margin over that.
constexpr double EstimateMargin = 1.0 + 0x1p-36;

// Where CalcDistance is exact up to its last two roundings, a weighted
// distance lies within 2^-51 of the real f * sqrt(dx^2 + dy^2) (or
// f * (|dx| + |dy|)); a real value above another by this factor therefore
// stays above it after rounding, strictly.
constexpr TExtended RoundingMargin = 1.0L + 0x1p-48L;

// The same for estimated bounds (squared for Euclidean, which doubles their
// relative error): one above another by this factor means the weighted
// distances are too, strictly.
constexpr double BoundMargin = 1.0 + 0x1p-44;

struct TSeedInfo
{
    std::int32_t X;
    std::int32_t Y;
    double Factor;
    // No offset from any pixel of the image wraps around in 32 bits (nor, for
    // Manhattan, the sum of the offsets): the weighted distance is monotone.
    bool Monotone;
    // Monotone with a factor whose magnitude is moderate (2^-400 to 2^400),
    // where relative error bounds hold.
    bool Moderate;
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
    std::vector<std::uint32_t> Beaten;
    // A top tile's seeds near it, and those it starts from.
    std::vector<std::uint32_t> Near, First;
};

// Two seeds along one row of a tile, for the estimate pass: each seed's
// offset from the row's first pixel, its squared (or absolute) vertical offset
// and its weight, and the values their pixels get.
struct TRowPair
{
    double StartA, RestA, WeightA;
    double StartB, RestB, WeightB;
    double Margin;
    std::uint32_t ValueA, ValueB;
};

// One pixel by the two estimates: B's value where B is surely nearer, else
// A's; 1 where the estimates leave it open.
inline std::uint32_t DecidePixel(const TRowPair &p, double ea, double eb, std::uint32_t &pixel)
{
    const bool second = eb * p.Margin < ea;
    const bool first = ea * p.Margin < eb;
    pixel = second ? p.ValueB : p.ValueA;
    return (!second && !first) ? 1u : 0u;
}

// A row by DecidePixel, marking the pixels the estimates leave open; returns
// whether any is. Branch-free, so the compiler vectorises it for the
// processor at hand.
__attribute__((target_clones("avx512f", "avx2", "default"))) bool
DecideRowSquared(const TRowPair &p, std::int32_t width, std::uint32_t *row, std::uint32_t *open)
{
    std::uint32_t any = 0;
    for (std::int32_t i = 0; i < width; ++i) {
        const double xa = p.StartA + i, xb = p.StartB + i;
        open[i] = DecidePixel(p, p.WeightA * (xa * xa + p.RestA), p.WeightB * (xb * xb + p.RestB), row[i]);
        any |= open[i];
    }
    return any != 0;
}

__attribute__((target_clones("avx512f", "avx2", "default"))) bool
DecideRowManhattan(const TRowPair &p, std::int32_t width, std::uint32_t *row, std::uint32_t *open)
{
    std::uint32_t any = 0;
    for (std::int32_t i = 0; i < width; ++i) {
        open[i] = DecidePixel(p, p.WeightA * (std::fabs(p.StartA + i) + p.RestA),
                              p.WeightB * (std::fabs(p.StartB + i) + p.RestB), row[i]);
        any |= open[i];
    }
    return any != 0;
}

// A tile and a champion for the Euclidean pair test in double precision: the
// tile's centre and half sizes, the champion's position and its squared
// factor times the rounding margin squared.
struct TPairBatch
{
    double CentreX, CentreY, HalfWidth, HalfHeight;
    double ChampionX, ChampionY, ChampionWeight;
};

// The proof of u_PairDominance for many seeds against one, written so that it
// vectorises: Beaten[k] when weight[k] |p - s_k|^2 > ChampionWeight |p - c|^2
// at every point p of the tile. The bound and its rounding allowance are those
// of ExceedsThroughout, with the allowance widened from extended to double
// precision (every value here is a few roundings of 2^-53 from exact inputs).
__attribute__((target_clones("avx512f", "avx2", "default"))) void BeatenThroughout(const TPairBatch &t, const double *x,
                                                                                   const double *y,
                                                                                   const double *weight, std::size_t n,
                                                                                   std::uint32_t *beaten)
{
    constexpr double allowance = 0x1p-46;
    const double a = t.HalfWidth, b = t.HalfHeight;
    const double lx = t.ChampionX - t.CentreX, ly = t.ChampionY - t.CentreY;
    const double k2 = t.ChampionWeight;
    const double championConstant = k2 * (lx * lx + ly * ly);
    const double championFar =
        k2 * ((std::fabs(lx) + a) * (std::fabs(lx) + a) + (std::fabs(ly) + b) * (std::fabs(ly) + b));
    for (std::size_t k = 0; k < n; ++k) {
        const double hx = x[k] - t.CentreX, hy = y[k] - t.CentreY;
        const double h2 = weight[k];
        const double quadratic = h2 - k2;
        const double gx = h2 * hx - k2 * lx;
        const double gy = h2 * hy - k2 * ly;
        double bound = h2 * (hx * hx + hy * hy) - championConstant - 2 * (std::fabs(gx) * a + std::fabs(gy) * b);
        bound += std::min(quadratic, 0.0) * (a * a + b * b);
        const double far = h2 * ((std::fabs(hx) + a) * (std::fabs(hx) + a) + (std::fabs(hy) + b) * (std::fabs(hy) + b));
        beaten[k] = bound > allowance * (far + championFar) ? 1u : 0u;
    }
}

class TFastFill
{
public:
    TFastFill(const TFillTarget &target, const std::vector<TSeedInfo> &seeds, bool euclidean)
        : FTarget(target), FSeeds(seeds), FEuclidean(euclidean)
    {}

    void Fill(const TTile &tile, const std::vector<std::uint32_t> &all, const TSeedBuckets *buckets,
              TScratch &scratch) const
    {
        Process(tile, buckets != nullptr && Nearby(tile, *buckets, scratch) ? scratch.First : all, 0, scratch);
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
        Q_ASSERT(depth < MaxDepth);
        std::vector<std::uint32_t> &survivors = scratch.Survivors[depth];
        const bool estimable = KeepByBounds(tile, candidates, scratch, survivors);
        if (survivors.size() > 1)
            DropBeatenByChampion(tile, survivors, estimable, scratch);

        if (survivors.size() == 1) {
            FillTile(tile, survivors[0]);
            return;
        }
        // A border between two seeds: one pass over the pixels is cheaper
        // than splitting on, at any size.
        if (survivors.size() == 2 && estimable) {
            EvaluateTwo(tile, survivors[0], survivors[1]);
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

    // The candidates, in list order, not ruled out by their bounds over the
    // tile: beaten everywhere by some seed, or never below an earlier one.
    // Returns whether every candidate allows estimates over the tile.
    bool KeepByBounds(const TTile &tile, const std::vector<std::uint32_t> &candidates, TScratch &scratch,
                      std::vector<std::uint32_t> &survivors) const
    {
        const std::size_t n = candidates.size();
        scratch.Lo.resize(n);
        scratch.Hi.resize(n);
        const bool estimated = EstimatedBounds(tile, candidates, scratch);
        if (!estimated) {
            for (std::size_t k = 0; k < n; ++k)
                Bounds(FSeeds[candidates[k]], tile, scratch.Lo[k], scratch.Hi[k]);
        }
        double lowestHigh = Infinity;
        for (std::size_t k = 0; k < n; ++k)
            lowestHigh = std::min(lowestHigh, scratch.Hi[k]);
        // Estimated bounds decide only with the margin, so never on a tie.
        const double margin = estimated ? BoundMargin : 1.0;
        survivors.clear();
        double earlierHigh = Infinity;
        for (std::size_t k = 0; k < n; ++k) {
            const bool beaten = scratch.Lo[k] > lowestHigh * margin;
            const bool neverFirst = estimated ? scratch.Lo[k] > earlierHigh * margin : scratch.Lo[k] >= earlierHigh;
            if (!beaten && !neverFirst)
                survivors.push_back(candidates[k]);
            earlierHigh = std::min(earlierHigh, scratch.Hi[k]);
        }
        return estimated;
    }

    // Bounds without CalcDistance, when every candidate allows estimates over
    // the tile: f^2 times the squared offsets to the nearest pixel and the
    // farthest corner (f times the offsets, for Manhattan), within 2^-52 of the
    // real values; false, and nothing usable, otherwise.
    bool EstimatedBounds(const TTile &t, const std::vector<std::uint32_t> &candidates, TScratch &scratch) const
    {
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const TSeedInfo &s = FSeeds[candidates[k]];
            if (!Estimable(s, t))
                return false;
            EstimatedBound(s, t, scratch.Lo[k], scratch.Hi[k]);
        }
        return true;
    }

    void EstimatedBound(const TSeedInfo &s, const TTile &t, double &lo, double &hi) const
    {
        const auto nearX = static_cast<double>(std::int64_t{std::clamp(s.X, t.X0, t.X1)} - s.X);
        const auto nearY = static_cast<double>(std::int64_t{std::clamp(s.Y, t.Y0, t.Y1)} - s.Y);
        // Offsets of estimable seeds are far below 2^53: exact as doubles.
        const auto farX = static_cast<double>(std::max(s.X - std::int64_t{t.X0}, std::int64_t{t.X1} - s.X));
        const auto farY = static_cast<double>(std::max(s.Y - std::int64_t{t.Y0}, std::int64_t{t.Y1} - s.Y));
        if (FEuclidean) {
            const double weight = s.Factor * s.Factor;
            lo = weight * (nearX * nearX + nearY * nearY);
            hi = weight * (farX * farX + farY * farY);
        } else {
            lo = s.Factor * (std::fabs(nearX) + std::fabs(nearY));
            hi = s.Factor * (farX + farY);
        }
    }

    // A top tile's first candidates, where every seed allows estimates over
    // every tile: the seeds whose lowest estimated value over it may be
    // within BoundMargin of the lowest highest value among the seeds around
    // it. From these KeepByBounds keeps just the seeds it keeps from all: it
    // drops each seed left out as beaten (its lowest is above the lowest
    // highest of all, by the margin), and as beaten too any seed that only a
    // left-out one comes before (its lowest is above that one's highest).
    // False where no seed is near the tile: it then starts from all.
    bool Nearby(const TTile &t, const TSeedBuckets &buckets, TScratch &scratch) const
    {
        buckets.Meeting(t.X0, t.Y0, t.X1, t.Y1, scratch.Near);
        if (scratch.Near.empty())
            return false;
        double lowestHigh = Infinity;
        for (const std::uint32_t i : scratch.Near) {
            double lo, hi;
            EstimatedBound(FSeeds[i], t, lo, hi);
            lowestHigh = std::min(lowestHigh, hi);
        }
        buckets.Within(t.X0, t.Y0, t.X1, t.Y1, lowestHigh * BoundMargin, scratch.First);
        return true;
    }

    // Drops the survivors that the owner of the tile's centre beats at every
    // pixel of the tile, pair by pair (u_PairDominance). Where seeds are packed
    // their bounds overlap everywhere and decide nothing, while one of them
    // owns whole tiles far around. `estimable`: every survivor allows estimates
    // over the tile, so the owner may be chosen and the Euclidean pairs tested
    // in double precision, all at once.
    void DropBeatenByChampion(const TTile &tile, std::vector<std::uint32_t> &survivors, bool estimable,
                              TScratch &scratch) const
    {
        const std::int32_t cx = tile.X0 + (tile.Width() - 1) / 2;
        const std::int32_t cy = tile.Y0 + (tile.Height() - 1) / 2;
        std::size_t chosen = 0;
        double best = Infinity;
        for (std::size_t k = 0; k < survivors.size(); ++k) {
            const TSeedInfo &s = FSeeds[survivors[k]];
            // In 64 bits: a seed far outside is more than 2^31 away from the centre.
            const auto dx = static_cast<double>(std::int64_t{cx} - s.X),
                       dy = static_cast<double>(std::int64_t{cy} - s.Y);
            const double w = estimable ? (FEuclidean ? s.Factor * s.Factor * (dx * dx + dy * dy)
                                                     : s.Factor * (std::fabs(dx) + std::fabs(dy)))
                                       : Weighted(s, cx, cy);
            if (w < best) {
                best = w;
                chosen = k;
            }
        }
        const std::uint32_t champion = survivors[chosen];
        const TSeedInfo &c = FSeeds[champion];
        if (!ExactOver(c, tile))
            return;
        if (!(estimable && FEuclidean)) {
            std::erase_if(survivors, [&](std::uint32_t i) { return i != champion && Beaten(FSeeds[i], c, tile); });
            return;
        }

        const std::size_t n = survivors.size();
        LoadSurvivors(survivors, scratch);
        scratch.Beaten.resize(n);
        const double k2 =
            static_cast<double>(RoundingMargin) * c.Factor * (static_cast<double>(RoundingMargin) * c.Factor);
        const TPairBatch batch{(tile.X0 + tile.X1) / 2.0,
                               (tile.Y0 + tile.Y1) / 2.0,
                               (tile.X1 - tile.X0) / 2.0,
                               (tile.Y1 - tile.Y0) / 2.0,
                               static_cast<double>(c.X),
                               static_cast<double>(c.Y),
                               k2};
        BeatenThroughout(batch, scratch.Sx.data(), scratch.Sy.data(), scratch.Weight.data(), n, scratch.Beaten.data());
        std::size_t kept = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (k == chosen || !scratch.Beaten[k])
                survivors[kept++] = survivors[k];
        }
        survivors.resize(kept);
    }

    // The survivors' positions and weights side by side, as the estimate
    // loops read them: the weight is the factor squared for Euclidean
    // (estimates compare squared distances), the factor for Manhattan.
    void LoadSurvivors(const std::vector<std::uint32_t> &survivors, TScratch &scratch) const
    {
        const std::size_t n = survivors.size();
        scratch.Sx.resize(n);
        scratch.Sy.resize(n);
        scratch.Weight.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const TSeedInfo &s = FSeeds[survivors[k]];
            scratch.Sx[k] = s.X;
            scratch.Sy[k] = s.Y;
            scratch.Weight[k] = FEuclidean ? s.Factor * s.Factor : s.Factor;
        }
    }

    // Whether `c` has the smaller weighted distance at every pixel of the tile.
    bool Beaten(const TSeedInfo &b, const TSeedInfo &c, const TTile &t) const
    {
        if ((b.Factor > 0) != (c.Factor > 0) || !ExactOver(b, t))
            return false;
        const TPlaneRect rect{static_cast<TExtended>(t.X0), static_cast<TExtended>(t.Y0), static_cast<TExtended>(t.X1),
                              static_cast<TExtended>(t.Y1)};
        const TPairSite champion{static_cast<TExtended>(c.X), static_cast<TExtended>(c.Y), std::fabs(c.Factor)};
        const TPairSite other{static_cast<TExtended>(b.X), static_cast<TExtended>(b.Y), std::fabs(b.Factor)};
        // With negative factors the larger magnitude times distance wins.
        return c.Factor > 0 ? ExceedsThroughout(rect, champion, other, RoundingMargin, FEuclidean)
                            : ExceedsThroughout(rect, other, champion, RoundingMargin, FEuclidean);
    }

    // Whether CalcDistance is exact up to its last two roundings for this seed
    // over this tile, and its factor moderate, so relative error bounds hold.
    bool ExactOver(const TSeedInfo &s, const TTile &t) const
    {
        if (!s.Moderate)
            return false;
        if (!FEuclidean)
            return true;
        // Offsets the Euclidean distance takes exactly: dx's square still fits a
        // float, and dy itself does.
        const std::int64_t dx = std::max(std::abs(std::int64_t{t.X0} - s.X), std::abs(std::int64_t{t.X1} - s.X));
        const std::int64_t dy = std::max(std::abs(std::int64_t{t.Y0} - s.Y), std::abs(std::int64_t{t.Y1} - s.Y));
        return dx <= ExactOffsetAcross && dy <= ExactOffsetDown;
    }

    // Whether the estimate's error bound holds for this seed over this tile.
    bool Estimable(const TSeedInfo &s, const TTile &t) const { return s.Factor > 0 && ExactOver(s, t); }

    void EvaluateLeaf(const TTile &tile, const std::vector<std::uint32_t> &survivors, TScratch &scratch) const
    {
        const std::size_t n = survivors.size();
        bool estimate = true;
        for (std::size_t k = 0; estimate && k < n; ++k)
            estimate = Estimable(FSeeds[survivors[k]], tile);

        if (estimate) {
            LoadSurvivors(survivors, scratch);
            scratch.Estimate.resize(n);
        }

        if (estimate && n <= FewSeeds) {
            EvaluateFew(tile, survivors, scratch);
            return;
        }
        for (std::int32_t y = tile.Y0; y <= tile.Y1; ++y) {
            for (std::int32_t x = tile.X0; x <= tile.X1; ++x) {
                const std::vector<std::uint32_t> *order = &survivors;
                if (estimate) {
                    SelectCandidates(x, y, survivors, scratch);
                    order = &scratch.Candidates;
                }
                FTarget.Store(x, y, order->size() == 1 ? (*order)[0] : ExactWinner(*order, x, y));
            }
        }
    }

    // The same selection for a handful of seeds, the usual case along a
    // border: inline and without lists, exact only when estimates are close.
    void EvaluateFew(const TTile &tile, const std::vector<std::uint32_t> &survivors, TScratch &scratch) const
    {
        const std::size_t n = survivors.size();
        const double margin = FEuclidean ? EstimateMargin * EstimateMargin : EstimateMargin;
        double estimates[FewSeeds];
        for (std::int32_t y = tile.Y0; y <= tile.Y1; ++y) {
            for (std::int32_t x = tile.X0; x <= tile.X1; ++x) {
                std::size_t lowest = 0;
                for (std::size_t k = 0; k < n; ++k) {
                    const double dx = x - scratch.Sx[k];
                    const double dy = y - scratch.Sy[k];
                    estimates[k] = FEuclidean ? scratch.Weight[k] * (dx * dx + dy * dy)
                                              : scratch.Weight[k] * (std::fabs(dx) + std::fabs(dy));
                    if (estimates[k] < estimates[lowest])
                        lowest = k;
                }
                const double limit = estimates[lowest] * margin;
                std::size_t close = 0;
                for (std::size_t k = 0; k < n; ++k)
                    close += estimates[k] <= limit ? 1 : 0;
                if (close == 1) {
                    FTarget.Store(x, y, survivors[lowest]);
                    continue;
                }
                scratch.Candidates.clear();
                for (std::size_t k = 0; k < n; ++k) {
                    if (estimates[k] <= limit)
                        scratch.Candidates.push_back(survivors[k]);
                }
                FTarget.Store(x, y, ExactWinner(scratch.Candidates, x, y));
            }
        }
    }

    // Both seeds estimable over the tile, `first` before `second` in list
    // order (it wins ties). Each row is decided by the estimates in a pass
    // the compiler can vectorise; the few pixels they leave open, exactly.
    void EvaluateTwo(const TTile &tile, std::uint32_t first, std::uint32_t second) const
    {
        const TSeedInfo &a = FSeeds[first];
        const TSeedInfo &b = FSeeds[second];
        const double margin = FEuclidean ? EstimateMargin * EstimateMargin : EstimateMargin;
        const double wa = FEuclidean ? a.Factor * a.Factor : a.Factor;
        const double wb = FEuclidean ? b.Factor * b.Factor : b.Factor;
        const std::uint32_t va = FTarget.Values[first];
        const std::uint32_t vb = FTarget.Values[second];
        const std::uint32_t order[2] = {first, second};
        std::uint32_t open[TopTile];
        const std::int32_t width = tile.Width();
        for (std::int32_t y = tile.Y0; y <= tile.Y1; ++y) {
            const double ya = static_cast<double>(y) - a.Y, yb = static_cast<double>(y) - b.Y;
            const TRowPair pair{static_cast<double>(tile.X0 - a.X),
                                FEuclidean ? ya * ya : std::fabs(ya),
                                wa,
                                static_cast<double>(tile.X0 - b.X),
                                FEuclidean ? yb * yb : std::fabs(yb),
                                wb,
                                margin,
                                va,
                                vb};
            std::uint32_t *row = FTarget.Row(y) + tile.X0;
            if (!(FEuclidean ? DecideRowSquared : DecideRowManhattan)(pair, width, row, open))
                continue;
            for (std::int32_t i = 0; i < width; ++i) {
                if (open[i])
                    row[i] = FTarget.Values[ExactWinner(order, tile.X0 + i, y)];
            }
        }
    }

    // The first of `order` with the smallest weighted distance at (x, y).
    std::uint32_t ExactWinner(std::span<const std::uint32_t> order, std::int32_t x, std::int32_t y) const
    {
        std::uint32_t winner = order[0];
        double best = Weighted(FSeeds[winner], x, y);
        for (std::size_t k = 1; k < order.size(); ++k) {
            const double w = Weighted(FSeeds[order[k]], x, y);
            if (w < best) {
                best = w;
                winner = order[k];
            }
        }
        return winner;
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
                                                                                   const double *factorSquared,
                                                                                   std::size_t n, double px, double py,
                                                                                   double *out)
{
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = px - sx[k];
        const double dy = py - sy[k];
        out[k] = factorSquared[k] * (dx * dx + dy * dy);
    }
}

// f * (|dx| + |dy|): the sum is exact, only the product rounds.
__attribute__((target_clones("avx512f", "avx2", "default"))) void ManhattanEstimates(const double *sx, const double *sy,
                                                                                     const double *factor,
                                                                                     std::size_t n, double px,
                                                                                     double py, double *out)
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
// decides it (u_SamePlace.h): clears out duplicates and the shadows of a zero
// factor. A wrapped Manhattan distance may be negative, which turns the order
// of factors round, so such a place keeps all its seeds. Keeps list order.
std::vector<std::uint32_t> Undominated(const std::vector<TSeedInfo> &seeds, bool euclidean)
{
    const TSamePlace place = SamePlaceRules(
        seeds.size(),
        [&seeds](std::uint32_t i) {
            return std::pair{seeds[i].X, seeds[i].Y};
        },
        [&seeds](std::uint32_t i) { return seeds[i].Factor; },
        [&seeds, euclidean](std::uint32_t i) { return euclidean || seeds[i].Monotone; });
    std::vector<std::uint32_t> kept;
    kept.reserve(seeds.size());
    for (std::uint32_t i = 0; i < seeds.size(); ++i) {
        if (place.MayWin[i])
            kept.push_back(i);
    }
    return kept;
}

bool InInt32(std::int64_t v)
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// What one thread takes for a fill, roughly, in nanoseconds: about 0.8 per
// pixel and 7.5 us per seed that can own a pixel, from the benchmark's cases
// (20 seeds to 100,000, 0.3 to 8.3 million pixels) on one thread.
double FillNanoseconds(std::int32_t width, std::int32_t height, std::size_t seeds)
{
    return 0.8 * static_cast<double>(width) * static_cast<double>(height) + 7500.0 * static_cast<double>(seeds);
}

// Whole runs of quiltery-render, one thread against two (docs/performance.md):
// two lose up to 5 % on fills estimated at 0.1 to 2.4 ms (a second thread here
// may wait 0.1 to 3.5 ms for a core while the first is busy) and win from
// about 8 ms; a second thread is started from 4 ms.
constexpr double FillNanosecondsPerThread = 4e6;

// From this many seeds a top tile's first cut looks only at those near it.
constexpr std::size_t SeedsForBuckets = 256;

} // namespace

struct TFastFillPlan::TPrepared
{
    std::vector<TSeedInfo> Infos;
    std::vector<std::uint32_t> All;
    std::optional<TSeedBuckets> Buckets;
};

TFastFillPlan::TFastFillPlan(std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean)
    : FWidth(width), FEuclidean(euclidean)
{
    std::vector<TSeedInfo> infos;
    infos.reserve(seeds.size());
    for (const TSeed &seed : seeds) {
        const double factor = seed.Factor();
        if (!std::isfinite(factor))
            return;
        TSeedInfo info{};
        info.X = seed.Coo().X;
        info.Y = seed.Coo().Y;
        info.Factor = factor;

        const std::int64_t dxA = 0 - std::int64_t{info.X}, dxB = std::int64_t{width} - 1 - info.X;
        const std::int64_t dyA = 0 - std::int64_t{info.Y}, dyB = std::int64_t{height} - 1 - info.Y;
        const std::int64_t farX = std::max(std::abs(dxA), std::abs(dxB));
        const std::int64_t farY = std::max(std::abs(dyA), std::abs(dyB));
        info.Monotone =
            InInt32(dxA) && InInt32(dxB) && InInt32(dyA) && InInt32(dyB) && (euclidean || InInt32(farX + farY));
        info.Moderate = info.Monotone && std::fabs(factor) >= 0x1p-400 && std::fabs(factor) <= 0x1p400;

        // The largest magnitude this seed's weighted distance reaches in the
        // image: at the farthest corner when monotone; no distance is 2^32 or more.
        const TPoint corner{std::int64_t{info.X} >= dxB ? 0 : width - 1, std::int64_t{info.Y} >= dyB ? 0 : height - 1};
        const double farthest = info.Monotone ? CalcDistance(corner, TPoint{info.X, info.Y}, euclidean) : 0x1p32;
        if (std::isinf(WeightedProduct(std::fabs(factor), farthest)))
            return;
        infos.push_back(info);
    }
    auto prepared = std::make_shared<TPrepared>();
    prepared->All = Undominated(infos, euclidean);
    // The estimate holds for a seed over every tile where it holds at the
    // picture's corners: a positive, moderate factor and, for Euclidean,
    // offsets within ExactOffsetAcross and ExactOffsetDown.
    const bool estimable = std::all_of(prepared->All.begin(), prepared->All.end(), [&](std::uint32_t i) {
        const TSeedInfo &s = infos[i];
        const std::int64_t dx = std::max(std::abs(std::int64_t{s.X}), std::abs(std::int64_t{width} - 1 - s.X));
        const std::int64_t dy = std::max(std::abs(std::int64_t{s.Y}), std::abs(std::int64_t{height} - 1 - s.Y));
        return s.Factor > 0 && s.Moderate && (!euclidean || (dx <= ExactOffsetAcross && dy <= ExactOffsetDown));
    });
    if (estimable && prepared->All.size() >= SeedsForBuckets) {
        std::vector<std::int32_t> xs(infos.size()), ys(infos.size());
        std::vector<double> weights(infos.size());
        for (std::size_t i = 0; i < infos.size(); ++i) {
            xs[i] = infos[i].X;
            ys[i] = infos[i].Y;
            weights[i] = euclidean ? infos[i].Factor * infos[i].Factor : infos[i].Factor;
        }
        TSeedBuckets buckets(prepared->All, xs, ys, weights, euclidean);
        if (buckets.Usable())
            prepared->Buckets.emplace(std::move(buckets));
    }
    prepared->Infos = std::move(infos);
    FPrepared = std::move(prepared);
}

void TFastFillPlan::Fill(const TFillTarget &target, const TTileFilled &filled) const
{
    const TFastFill fill(target, FPrepared->Infos, FEuclidean);
    const std::vector<std::uint32_t> &all = FPrepared->All;
    // The tiles of the rows the target holds: a band from a row of tiles
    // to another is cut as the whole picture is.
    const std::int32_t top = target.Top, bottom = target.Top + target.Rows;
    const std::int32_t columns = (FWidth + TopTile - 1) / TopTile;
    const std::int32_t firstRow = top / TopTile, rows = (bottom + TopTile - 1) / TopTile - firstRow;
    const auto tiles = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    const unsigned workers = WorkersFor(FillNanoseconds(FWidth, target.Rows, all.size()), FillNanosecondsPerThread);
    std::vector<TScratch> scratch(workers);
    ForEachInParallel(tiles, workers, [&](unsigned worker, std::size_t t) {
        const std::int32_t x0 = static_cast<std::int32_t>(t % static_cast<std::size_t>(columns)) * TopTile;
        const std::int32_t y0 = (firstRow + static_cast<std::int32_t>(t / static_cast<std::size_t>(columns))) * TopTile;
        const TTile tile{x0, std::max(y0, top), std::min(FWidth, x0 + TopTile) - 1, std::min(bottom, y0 + TopTile) - 1};
        fill.Fill(tile, all, FPrepared->Buckets ? &*FPrepared->Buckets : nullptr, scratch[worker]);
        if (filled)
            filled(tile.X0, tile.Y0, tile.X1, tile.Y1);
    });
}

bool FillFast(const TFillTarget &target, const TSeedList &seeds, bool euclidean)
{
    const TFastFillPlan plan(target.Width, target.Height, seeds, euclidean);
    if (!plan.Usable())
        return false;
    plan.Fill(target);
    return true;
}
