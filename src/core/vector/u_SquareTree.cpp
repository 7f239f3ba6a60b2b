#include "vector/u_SquareTree.h"

#include "base/u_Errors.h"
#include "base/u_SamePlace.h"
#include "base/u_Workers.h"
#include "geometry/u_ManhattanAreas.h"
#include "geometry/u_Tolerances.h"
#include "predicates/u_PairDominance.h"
#include "vector/u_AreaByFactors.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Borders can run so close together along a whole curve (Manhattan seeds
// whose factors differ in their last place, or far seeds' circles) that only
// the smallest squares tell their seeds apart. The squares cut are therefore
// counted, and beyond this many squares stay leaves of more seeds.
constexpr std::size_t MostSquaresAtLeast = std::size_t{1} << 20;
constexpr std::size_t SquaresPerPixel = 8;

// Where a square keeps more than this many seeds, the pair tests try the
// owner of its centre alone: in a large square of scattered seeds they drop
// little, and the squares below try again; but where cells are thin (seeds in
// a row, on a ring) the bounds leave hundreds of seeds even in small squares,
// and only the pair tests cut them down to the few that border there.
constexpr std::size_t MostForPairs = 48;

// Whole SVG runs at 1920x1080, the subtrees on two threads against one: the
// same time at 100 seeds, 0.81 times at 1,000 (docs/performance.md).
constexpr double SeedsPerThread = 100;

// A square's seeds are bounded and tested in runs of this many on all
// processors where it keeps more (the top squares of a large diagram, which
// each look at nearly every seed), and a second thread is worth it from a
// run's worth (some 2 ms of bounds).
constexpr std::size_t SeedsPerRun = std::size_t{1} << 14;

// Calls each(k) for every k below n, in runs on all processors where n is
// large. `each` names what it writes by reference: a thread_local it named
// would be each thread's own.
template <typename Each>
void ForEachSeedInRuns(std::size_t n, const Each &each)
{
    const std::size_t runs = (n + SeedsPerRun - 1) / SeedsPerRun;
    ForEachInParallel(runs, WorkersFor(static_cast<double>(n), static_cast<double>(SeedsPerRun)),
                      [&](unsigned, std::size_t run) {
                          for (std::size_t k = run * SeedsPerRun; k < std::min(n, (run + 1) * SeedsPerRun); ++k)
                              each(k);
                      });
}

// A square of more seeds than this (one of the top ones) works in memory of
// its own, given back when it is done: a thread's scratch memory stays as
// large as the most it ever held, for the life of the process, and a top
// square's is tens of megabytes.
constexpr std::size_t MostForScratch = std::size_t{1} << 16;

// Squares are cut until at most this many seeds are left in each. Fewer
// make more squares; more make every pair's border meet more seeds.
constexpr std::size_t MostInSquare = 8;
// Manhattan squares keep up to twice as many: a square's parts cost little
// where one seed owns a panel, and fewer squares have fewer sides to name
// points on (100,000 random seeds at 3840x2160: 3.8 s and 525 MB against
// 4.1 s and 650 MB with eight, 4.6 s and 780 MB with five).
constexpr std::size_t MostInManhattanSquare = 16;

// A seed's nearest and farthest weighted distance from a closed rectangle,
// as magnitudes |f| d: for Euclidean their squares, without a root.
struct TReach
{
    TExtended Nearest, Farthest;
};

TReach Reach(const TPlaneSite &s, const TPlaneRect &r, bool euclidean)
{
    const TExtended nx = std::clamp(s.X, r.X0, r.X1) - s.X, ny = std::clamp(s.Y, r.Y0, r.Y1) - s.Y;
    const TExtended fx = std::max(std::fabs(r.X0 - s.X), std::fabs(r.X1 - s.X));
    const TExtended fy = std::max(std::fabs(r.Y0 - s.Y), std::fabs(r.Y1 - s.Y));
    const TExtended w = std::fabs(static_cast<TExtended>(s.Factor));
    if (!euclidean)
        return {w * (std::fabs(nx) + std::fabs(ny)), w * (fx + fy)};
    const TExtended w2 = w * w;
    return {w2 * (nx * nx + ny * ny), w2 * (fx * fx + fy * fy)};
}

} // namespace

TSquareTree::TSquareTree(const std::vector<TPlaneSite> &sites, const TCostCeiling &ceiling, std::int32_t width,
                         std::int32_t height, bool euclidean)
    : FSites(sites), FCeiling(&ceiling), FWidth(width), FHeight(height), FEuclidean(euclidean),
      FSmallest(Tolerance::SmallestSquare),
      FMostSquares(std::max(MostSquaresAtLeast,
                            SquaresPerPixel * static_cast<std::size_t>(width) * static_cast<std::size_t>(height)))
{
    std::vector<std::uint32_t> candidates;
    const std::vector<bool> area = MayOwnArea(sites.size(), [&sites](std::size_t i) { return sites[i].Factor; });
    for (std::uint32_t i = 0; i < sites.size(); ++i) {
        if (area[i])
            candidates.push_back(i);
    }
    DropTwins(candidates);
    TExtended side = 1;
    while (side < FWidth || side < FHeight)
        side *= 2;
    if (!candidates.empty())
        BuildInParallel(TPlaneRect{0, 0, side, side}, candidates);
    FCeiling = nullptr;
}

// Of seeds at one place, only the first of the smallest factor can own an
// area (u_SamePlace.h).
void TSquareTree::DropTwins(std::vector<std::uint32_t> &candidates) const
{
    const TSamePlace place = SamePlaceRules(
        candidates.size(),
        [&](std::uint32_t i) {
            return std::pair{FSites[candidates[i]].X, FSites[candidates[i]].Y};
        },
        [&](std::uint32_t i) { return FSites[candidates[i]].Factor; }, [](std::uint32_t) { return true; });
    std::size_t k = 0;
    std::erase_if(candidates, [&](std::uint32_t) { return !place.MayOwnArea[k++]; });
}

// Builds the subtree of `square` into `part`. Below `splitDepth` more levels,
// squares still to be cut are left in `pending` (when given), for another
// build to finish.
void TSquareTree::Build(TPart &part, const TPlaneRect &square, const std::vector<std::uint32_t> &candidates,
                        int splitDepth, std::vector<TPending> *pending) const
{
    const TPlaneRect rect{square.X0, square.Y0, std::min(square.X1, FWidth), std::min(square.Y1, FHeight)};
    if (!(rect.X0 < rect.X1 && rect.Y0 < rect.Y1))
        return;
    // Each part cuts its own share of the squares, so that where the share
    // runs out does not depend on the threads. Squares are then left as they
    // are, leaves of more seeds, whose borders are traced exactly all the same.
    const bool spent = part.Left == 0;
    if (!spent)
        --part.Left;

    std::vector<std::uint32_t> kept;
    Prune(square, rect, candidates, kept);
    const TExtended side = square.X1 - square.X0;
    // Euclidean borders are traced exactly however many seeds a square
    // keeps, so a square of a pixel or less is not cut further once it keeps
    // at most twelve (a pixel of a grid keeps its seed and eight neighbours,
    // where four squares of four would give each border more pieces), or
    // drops none of its parent's: where borders run that close together (far
    // seeds' circles through the picture, say), cutting would only split
    // them into more pieces.
    constexpr std::size_t EnoughForAPixel = 12, MostForAPixel = 64;
    const bool pixelDone = FEuclidean && side <= 1
                           && (kept.size() <= EnoughForAPixel || kept.size() == candidates.size())
                           && kept.size() <= MostForAPixel;
    if (kept.size() <= (FEuclidean ? MostInSquare : MostInManhattanSquare) || side <= FSmallest || spent || pixelDone) {
        part.Leaves.Add(rect, kept);
        return;
    }
    const TExtended mx = (square.X0 + square.X1) / 2, my = (square.Y0 + square.Y1) / 2;
    const TPlaneRect parts[4] = {{square.X0, square.Y0, mx, my},
                                 {mx, square.Y0, square.X1, my},
                                 {square.X0, my, mx, square.Y1},
                                 {mx, my, square.X1, square.Y1}};
    for (int k = 0; k < 4; ++k) {
        if (pending != nullptr && splitDepth == 0) {
            if (parts[k].X0 < FWidth && parts[k].Y0 < FHeight)
                pending->push_back(TPending{parts[k], kept});
        } else {
            Build(part, parts[k], kept, splitDepth - 1, pending);
        }
    }
}

// The top levels are cut first, and the squares below them are built on all
// processors, each into its own part, then joined in their order: the tree is
// the same whatever the number of threads.
void TSquareTree::BuildInParallel(const TPlaneRect &square, const std::vector<std::uint32_t> &candidates)
{
    constexpr int TopLevels = 3;
    TPart top;
    top.Left = FMostSquares;
    std::vector<TPending> pending;
    Build(top, square, candidates, TopLevels - 1, &pending);
    std::vector<TPart> below(pending.size());
    for (TPart &part : below)
        part.Left = std::max<std::size_t>(1, FMostSquares / std::max<std::size_t>(1, pending.size()));
    const unsigned workers = WorkersFor(static_cast<double>(candidates.size()), SeedsPerThread);
    ForEachInParallel(pending.size(), workers, [&](unsigned, std::size_t k) {
        Build(below[k], pending[k].Square, pending[k].Candidates, 0, nullptr);
    });
    std::size_t leaves = top.Leaves.size(), seeds = top.Leaves.CandidateCount();
    for (const TPart &part : below) {
        leaves += part.Leaves.size();
        seeds += part.Leaves.CandidateCount();
    }
    FLeaves.Reserve(leaves, seeds);
    FLeaves.Append(top.Leaves);
    for (TPart &part : below) {
        FLeaves.Append(part.Leaves);
        part = TPart{};
    }
}

void TSquareTree::TLeaves::Add(const TPlaneRect &rect, std::span<const std::uint32_t> candidates)
{
    const TSmallRect small{static_cast<double>(rect.X0), static_cast<double>(rect.Y0), static_cast<double>(rect.X1),
                           static_cast<double>(rect.Y1)};
    Q_ASSERT(small.X0 == rect.X0 && small.Y0 == rect.Y0 && small.X1 == rect.X1 && small.Y1 == rect.Y1);
    // Where a leaf's candidates end is held in 32 bits: tens of gigabytes of
    // them would be needed to pass that.
    if (FCandidates.size() + candidates.size() > std::numeric_limits<std::uint32_t>::max())
        throw EQuilteryError(QStringLiteral("The vector cells need more squares than can be numbered"));
    FRects.push_back(small);
    FCandidates.insert(FCandidates.end(), candidates.begin(), candidates.end());
    FEnd.push_back(static_cast<std::uint32_t>(FCandidates.size()));
}

void TSquareTree::TLeaves::Append(const TLeaves &more)
{
    if (FCandidates.size() + more.FCandidates.size() > std::numeric_limits<std::uint32_t>::max())
        throw EQuilteryError(QStringLiteral("The vector cells need more squares than can be numbered"));
    const auto shift = static_cast<std::uint32_t>(FCandidates.size());
    FRects.insert(FRects.end(), more.FRects.begin(), more.FRects.end());
    for (const std::uint32_t end : more.FEnd)
        FEnd.push_back(shift + end);
    FCandidates.insert(FCandidates.end(), more.FCandidates.begin(), more.FCandidates.end());
}

void TSquareTree::TLeaves::Reserve(std::size_t leaves, std::size_t candidates)
{
    FRects.reserve(leaves);
    FEnd.reserve(leaves);
    FCandidates.reserve(candidates);
}

// A seed stays unless its lowest cost over the square is above what the
// lowest of all can be there: the least of the seeds' highest costs, or the
// winner raster's ceiling over the square. Compared as magnitudes (squared
// for Euclidean, each a few roundings of 2^-64, hence four times BoundSlack):
// a positive cost is lowest when its magnitude is, a negative one when its
// magnitude is highest.
void TSquareTree::Prune(const TPlaneRect &square, const TPlaneRect &rect, const std::vector<std::uint32_t> &candidates,
                        std::vector<std::uint32_t> &kept) const
{
    // The runs write into this thread's scratch, which they name by this
    // reference (on their own threads the name would be their own).
    thread_local std::vector<TReach> scratch;
    std::vector<TReach> own;
    std::vector<TReach> &reach = candidates.size() > MostForScratch ? own : scratch;
    reach.resize(candidates.size());
    ForEachSeedInRuns(candidates.size(),
                      [&](std::size_t k) { reach[k] = Reach(FSites[candidates[k]], rect, FEuclidean); });
    const bool positive = FSites[candidates.front()].Factor > 0;
    const TExtended ceiling = FCeiling->Over(square);
    const auto magnitude = [this](TExtended cost) { return FEuclidean ? cost * cost : std::fabs(cost); };
    // The magnitude a seed's must pass to be dropped, and whether the
    // ceiling bounds it at all (a negative cost's ceiling above zero does not).
    bool bounded = positive ? ceiling >= 0 : ceiling < 0;
    TExtended bound = bounded ? magnitude(ceiling) : 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const TExtended best = positive ? reach[k].Farthest : reach[k].Nearest;
        if (!bounded)
            bound = best;
        else
            bound = positive ? std::min(bound, best) : std::max(bound, best);
        bounded = true;
    }
    const TExtended slack = 4 * Tolerance::BoundSlack;
    kept.clear();
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const bool dropped =
            positive ? reach[k].Nearest > bound * (1 + slack) : reach[k].Farthest < bound * (1 - slack);
        if (!dropped)
            kept.push_back(candidates[k]);
    }
    if (kept.size() > 2)
        DropBeaten(rect, kept);
}

// Drops the seeds that another beats at every point of the rectangle, and,
// for Manhattan, those that are never below an earlier one there. The owner
// of the centre is tried first, then the others in the order of their value
// there (and for Manhattan the owners of the corners), while three or more
// are left: a seed that owns nothing here may still be beaten only by one
// that is not the owner of the centre (a twin at the same place with a
// factor a hair smaller, say).
void TSquareTree::DropBeaten(const TPlaneRect &rect, std::vector<std::uint32_t> &kept) const
{
    const std::size_t champions = kept.size() <= MostForPairs ? 4 : 1;
    // A seed that only ties an earlier one over the square owns no part of
    // it, but the tracing of the square still asks for the seeds just beyond
    // its lower sides; so the test takes those in too.
    const TExtended w = rect.X1 - rect.X0, h = rect.Y1 - rect.Y0;
    const TPlaneRect beyond{rect.X0 - w, rect.Y0 - h, rect.X1, rect.Y1};
    const TExtended cx = (rect.X0 + rect.X1) / 2, cy = (rect.Y0 + rect.Y1) / 2;
    thread_local std::vector<std::pair<TExtended, std::uint32_t>> scratch;
    std::vector<std::pair<TExtended, std::uint32_t>> own;
    std::vector<std::pair<TExtended, std::uint32_t>> &byCost = kept.size() > MostForScratch ? own : scratch;
    byCost.clear();
    for (const std::uint32_t i : kept)
        byCost.push_back({PlaneCost(FSites[i], cx, cy, FEuclidean), i});
    // Equal values in list order, as `kept` is; only the first few are tried.
    const std::size_t tried = std::min(champions, byCost.size());
    std::partial_sort(byCost.begin(), byCost.begin() + static_cast<std::ptrdiff_t>(tried), byCost.end());
    thread_local std::vector<std::uint32_t> order;
    order.clear();
    for (std::size_t k = 0; k < tried; ++k)
        order.push_back(byCost[k].second);
    // Manhattan seeds tie over whole areas, where the owner of the centre
    // ties the later seeds but only the owner of a corner is never above
    // them: the owners of the square's corners, and of those of the square
    // grown beyond its lower sides, are tried too, while the square keeps
    // more seeds than a leaf.
    if (!FEuclidean) {
        for (const auto &[x, y] : {std::pair{rect.X0, rect.Y0},
                                   {rect.X1, rect.Y0},
                                   {rect.X1, rect.Y1},
                                   {rect.X0, rect.Y1},
                                   {beyond.X0, beyond.Y0},
                                   {rect.X1, beyond.Y0},
                                   {beyond.X0, rect.Y1}}) {
            std::uint32_t owner = kept.front();
            TExtended lowest = HUGE_VALL;
            for (const std::uint32_t i : kept) {
                const TExtended cost = PlaneCost(FSites[i], x, y, false);
                if (cost < lowest) {
                    lowest = cost;
                    owner = i;
                }
            }
            if (std::find(order.begin(), order.end(), owner) == order.end())
                order.push_back(owner);
        }
    }
    for (std::size_t round = 0; round < order.size(); ++round) {
        const std::uint32_t champion = order[round];
        // The corners' owners only while the square would still be cut.
        if (kept.size() <= 2 || (round >= tried && kept.size() <= MostInManhattanSquare))
            break;
        if (std::find(kept.begin(), kept.end(), champion) == kept.end())
            continue;
        const TPlaneSite &c = FSites[champion];
        const TPairSite cs{c.X, c.Y, std::fabs(static_cast<TExtended>(c.Factor))};
        const auto dropped = [&](std::uint32_t i) {
            if (i == champion)
                return false;
            const TPlaneSite &b = FSites[i];
            const TPairSite bs{b.X, b.Y, std::fabs(static_cast<TExtended>(b.Factor))};
            // With negative factors the larger magnitude times distance wins;
            // Manhattan costs are compared exactly, so that seeds whose
            // factors differ in their last place are told apart over the
            // areas where their distances tie.
            const bool beaten = !FEuclidean    ? ManhattanLowerThroughout(c, b, rect)
                                : c.Factor > 0 ? ExceedsThroughout(rect, cs, bs, Tolerance::PairMargin, FEuclidean)
                                               : ExceedsThroughout(rect, bs, cs, Tolerance::PairMargin, FEuclidean);
            // A later seed never below the champion, over the square and
            // beyond its lower sides, owns nothing there: the ties are the
            // champion's.
            return beaten || (!FEuclidean && i > champion && ManhattanLowerThroughout(c, b, beyond, true));
        };
        if (kept.size() < 2 * SeedsPerRun) {
            std::erase_if(kept, dropped);
        } else {
            std::vector<char> out(kept.size(), 0);
            ForEachSeedInRuns(kept.size(), [&](std::size_t k) { out[k] = dropped(kept[k]) ? 1 : 0; });
            std::size_t k = 0;
            std::erase_if(kept, [&](std::uint32_t) { return out[k++] != 0; });
        }
    }
    // Still three or more: drop, for Manhattan, those that own no area
    // anywhere near and only tie the lowest along a line (three Manhattan
    // borders can run together). Near means within the rectangle grown by its
    // own size all round, so that a seed whose corner of a vertex lies just
    // beside the rectangle stays: the vertex then gets its smallest squares.
    if (!FEuclidean && kept.size() > 2 && kept.size() <= MostForManhattanAreas) {
        const TPlaneRect around{rect.X0 - w, rect.Y0 - h, rect.X1 + w, rect.Y1 + h};
        const std::vector<std::uint32_t> all = kept;
        std::erase_if(kept, [&](std::uint32_t b) { return !OwnsSomeManhattanArea(FSites, b, all, around); });
        if (kept.empty())
            kept = {all.front()};
    }
}
