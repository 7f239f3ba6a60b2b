#include "vector/u_BorderGraph.h"

#include "base/u_Workers.h"
#include "geometry/u_PairEdges.h"
#include "geometry/u_Tolerances.h"
#include "vector/u_PointGroups.h"

#include <algorithm>
#include <cmath>

namespace {

// Pairs are traced in runs, so that the threads do not take turns at every
// one; a second thread from about 4 ms of work.
constexpr std::size_t Run = 256;
constexpr double PairsPerThread = 2000;

// The borders one run of pairs gave, in the order traced, each with its
// pieces' ends numbered among the run's own ends.
struct TRunBorders
{
    std::vector<TPairBorder> Pairs;
    std::vector<TPlanePoint> Ends;
};

class TGraphBuilder
{
public:
    TGraphBuilder(const TSquareTree &tree, const TPairDomains &domains, const std::vector<TPlaneSite> &sites,
                  std::int32_t width, std::int32_t height)
        : FTree(tree), FDomains(domains), FSites(sites), FWidth(width), FHeight(height)
    {}

    TBorderGraph Build()
    {
        GatherRuns(TraceEdges());
        TPointGroups::TGroups groups = FEnds.Join(FWidth, FHeight);
        for (TPairBorder &pair : FGraph.Pairs) {
            for (TGraphPiece &piece : pair.Pieces) {
                piece.From = groups.Root[piece.From];
                piece.To = groups.Root[piece.To];
            }
            std::erase_if(pair.Pieces, [](const TGraphPiece &piece) { return piece.From == piece.To; });
        }
        std::erase_if(FGraph.Pairs,
                      [](const TPairBorder &pair) { return pair.Pieces.empty() && pair.WholeCircles == 0; });
        FGraph.Points = std::move(groups.Points);
        return std::move(FGraph);
    }

private:
    // Every pair's edges, each pair on its own, on all processors, and the
    // pairs with edges, their ends numbered. Pairs are taken in the order of
    // their domains' first squares, so that those traced one after the other
    // have their seeds near each other (in the processor's caches).
    std::vector<TRunBorders> TraceEdges() const
    {
        const std::vector<TPairDomains::TPair> &pairs = FDomains.Pairs;
        const std::vector<TSquareTree::TLeaf> &leaves = FTree.Leaves();
        std::vector<std::uint32_t> order(pairs.size());
        for (std::uint32_t k = 0; k < pairs.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t p, std::uint32_t q) {
            return FDomains.Leaves[pairs[p].Begin] < FDomains.Leaves[pairs[q].Begin];
        });
        const TPlaneRect frame{0, 0, FWidth, FHeight};
        const std::size_t runs = (pairs.size() + Run - 1) / Run;
        std::vector<TRunBorders> borders(runs);
        const unsigned workers = WorkersFor(static_cast<double>(pairs.size()), PairsPerThread);
        ForEachInParallel(runs, workers, [&](unsigned, std::size_t run) {
            std::vector<std::uint32_t> others;
            std::vector<TPlaneRect> domain;
            std::vector<TEdgePiece> pieces;
            TRunBorders &out = borders[run];
            for (std::size_t k = run * Run; k < std::min(pairs.size(), (run + 1) * Run); ++k) {
                const TPairDomains::TPair &pair = pairs[order[k]];
                others.clear();
                domain.clear();
                for (std::uint32_t l = pair.Begin; l < pair.End; ++l) {
                    const TSquareTree::TLeaf &leaf = leaves[FDomains.Leaves[l]];
                    domain.push_back(leaf.Rect);
                    others.insert(others.end(), leaf.Candidates.begin(), leaf.Candidates.end());
                }
                std::sort(others.begin(), others.end());
                others.erase(std::unique(others.begin(), others.end()), others.end());
                std::erase_if(others, [&pair](std::uint32_t c) { return c == pair.First || c == pair.Second; });
                pieces.clear();
                PairEdges(FSites, pair.First, pair.Second, others, domain, frame, pieces);
                if (!pieces.empty())
                    out.Pairs.push_back(NumberPieces(pair, pieces, out.Ends));
            }
        });
        return borders;
    }

    // Whether a straight piece runs along a side of the frame.
    bool AlongFrame(const TPlanePoint &u, const TPlanePoint &v, bool arc) const
    {
        return !arc && ((u.X == v.X && (u.X == 0 || u.X == FWidth)) || (u.Y == v.Y && (u.Y == 0 || u.Y == FHeight)));
    }

    // An end as it is numbered: within SamePoint of the frame, on it, where
    // the frame is cut.
    TPlanePoint End(const TPlanePoint &p) const
    {
        const auto onto = [](TExtended v, TExtended side) {
            return std::fabs(v - side) <= Tolerance::SamePoint ? side : v;
        };
        return {onto(onto(p.X, 0), FWidth), onto(onto(p.Y, 0), FHeight)};
    }

    // A pair's border from its edges, their ends added to `ends`.
    TPairBorder NumberPieces(const TPairDomains::TPair &domain, const std::vector<TEdgePiece> &pieces,
                             std::vector<TPlanePoint> &ends) const
    {
        TPairBorder pair;
        pair.First = domain.First;
        pair.Second = domain.Second;
        pair.Pieces.reserve(pieces.size());
        for (const TEdgePiece &p : pieces) {
            if (p.Closed) {
                ++pair.WholeCircles;
                continue;
            }
            const TPlanePoint from = End(p.From), to = End(p.To);
            // A straight border within SamePoint of a side of the frame
            // along its whole length bounds a sliver of no width there.
            if (AlongFrame(from, to, p.Arc))
                continue;
            const auto number = static_cast<std::uint32_t>(ends.size());
            ends.push_back(from);
            ends.push_back(to);
            pair.Pieces.push_back(TGraphPiece{number, number + 1, p.Arc, p.Angle0, p.Angle1});
        }
        return pair;
    }

    // The runs' pairs in turn, their ends numbered among all.
    void GatherRuns(std::vector<TRunBorders> &&runs)
    {
        std::size_t pairs = 0, ends = 0;
        for (const TRunBorders &run : runs) {
            pairs += run.Pairs.size();
            ends += run.Ends.size();
        }
        FGraph.Pairs.reserve(pairs);
        FEnds.Reserve(ends);
        for (TRunBorders &run : runs) {
            const std::uint32_t offset = FEnds.Append(run.Ends);
            for (TPairBorder &pair : run.Pairs) {
                for (TGraphPiece &piece : pair.Pieces) {
                    piece.From += offset;
                    piece.To += offset;
                }
                FGraph.Pairs.push_back(std::move(pair));
            }
            run = TRunBorders{};
        }
    }

    const TSquareTree &FTree;
    const TPairDomains &FDomains;
    const std::vector<TPlaneSite> &FSites;
    TExtended FWidth, FHeight;
    TPointGroups FEnds;
    TBorderGraph FGraph;
};

} // namespace

TBorderGraph BuildBorderGraph(const TSquareTree &tree, const TPairDomains &domains,
                              const std::vector<TPlaneSite> &sites, std::int32_t width, std::int32_t height)
{
    return TGraphBuilder(tree, domains, sites, width, height).Build();
}
