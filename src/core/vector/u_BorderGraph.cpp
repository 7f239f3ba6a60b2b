#include "vector/u_BorderGraph.h"

#include "base/u_Workers.h"
#include "geometry/u_MeetingBorders.h"
#include "geometry/u_Tolerances.h"
#include "vector/u_PointGroups.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

// A piece as a leaf gave it, by where it is kept, with its pair by place
// among the sites.
struct TLeafPiece
{
    std::uint32_t First, Second;
    const TBorderPiece *Piece;
};

// Pieces that lie along one axis-parallel line and may overlap: kept where an
// odd number of them cover the line, so that a side both squares claim
// cancels.
void CancelOverlaps(std::vector<TBorderPiece> &pieces)
{
    const auto axisParallel = [](const TBorderPiece &p) { return !p.Arc && (p.X0 == p.X1 || p.Y0 == p.Y1); };
    if (std::none_of(pieces.begin(), pieces.end(), axisParallel))
        return;
    std::map<std::tuple<bool, TExtended>, std::vector<TExtended>> lines;
    std::vector<TBorderPiece> rest;
    for (const TBorderPiece &p : pieces) {
        if (!p.Arc && p.X0 == p.X1)
            lines[{true, p.X0}].insert(lines[{true, p.X0}].end(), {p.Y0, p.Y1});
        else if (!p.Arc && p.Y0 == p.Y1)
            lines[{false, p.Y0}].insert(lines[{false, p.Y0}].end(), {p.X0, p.X1});
        else
            rest.push_back(p);
    }
    for (auto &[line, ends] : lines) {
        std::sort(ends.begin(), ends.end());
        // Each interval toggles coverage at its ends; an end shared by two
        // intervals toggles twice and vanishes.
        std::vector<TExtended> toggles;
        for (std::size_t i = 0; i < ends.size();) {
            std::size_t j = i;
            while (j < ends.size() && ends[j] == ends[i])
                ++j;
            if ((j - i) % 2 == 1)
                toggles.push_back(ends[i]);
            i = j;
        }
        const auto [vertical, at] = line;
        for (std::size_t i = 0; i + 1 < toggles.size(); i += 2) {
            TBorderPiece p{};
            p.X0 = vertical ? at : toggles[i];
            p.X1 = vertical ? at : toggles[i + 1];
            p.Y0 = vertical ? toggles[i] : at;
            p.Y1 = vertical ? toggles[i + 1] : at;
            rest.push_back(p);
        }
    }
    pieces = std::move(rest);
}

class TGraphBuilder
{
public:
    TGraphBuilder(const TSquareTree &tree, const std::vector<TPlaneSite> &sites, std::int32_t width,
                  std::int32_t height, bool euclidean)
        : FTree(tree), FSites(sites), FWidth(width), FHeight(height), FEuclidean(euclidean)
    {}

    TBorderGraph Build()
    {
        {
            std::vector<std::vector<TBorderPiece>> traced;
            NumberPieces(LeafPieces(traced));
        }
        TPointGroups::TGroups groups = FEnds.Join(FWidth, FHeight);
        for (TPairBorder &pair : FGraph.Pairs) {
            for (TGraphPiece &piece : pair.Pieces) {
                piece.From = groups.Root[piece.From];
                piece.To = groups.Root[piece.To];
            }
            std::erase_if(pair.Pieces, [](const TGraphPiece &piece) { return piece.From == piece.To; });
        }
        FindClusters(groups.Root);
        FGraph.Points = std::move(groups.Points);
        return std::move(FGraph);
    }

private:
    // Whether a straight piece runs along a side of the frame.
    bool AlongFrame(const TBorderPiece &p) const
    {
        return !p.Arc
               && ((p.X0 == p.X1 && (p.X0 == 0 || p.X0 == FWidth)) || (p.Y0 == p.Y1 && (p.Y0 == 0 || p.Y0 == FHeight)));
    }

    // Every leaf's pieces, but those along the frame, by pair and then in
    // leaf order. Two-seed leaves are traced here on all processors, into
    // `traced`; a meeting's pieces were found when its square was tried.
    std::vector<TLeafPiece> LeafPieces(std::vector<std::vector<TBorderPiece>> &traced) const
    {
        const std::vector<TSquareTree::TLeaf> &leaves = FTree.Leaves();
        traced.assign(leaves.size(), {});
        // In runs of leaves, so that the threads do not take turns at every one.
        constexpr std::size_t Run = 64;
        const std::size_t runs = (leaves.size() + Run - 1) / Run;
        // A two-seed leaf's border takes 1.5 us (100,000 seeds, 9,024 such
        // leaves) to 8 us (1,000 seeds, 113 leaves, caches cold): a second
        // thread from 1,000 of them, about the 4 ms of work from which the
        // fast fill starts one.
        const auto twoSeedLeaves = std::count_if(leaves.begin(), leaves.end(), [](const TSquareTree::TLeaf &leaf) {
            return leaf.Kind == TSquareTree::TKind::Two;
        });
        const unsigned workers = WorkersFor(static_cast<double>(twoSeedLeaves), 1000);
        ForEachInParallel(runs, workers, [&](unsigned, std::size_t run) {
            for (std::size_t k = run * Run; k < std::min(leaves.size(), (run + 1) * Run); ++k) {
                const TSquareTree::TLeaf &leaf = leaves[k];
                if (leaf.Kind == TSquareTree::TKind::Two)
                    BorderPieces(FSites[leaf.First], FSites[leaf.Second], leaf.Rect, FEuclidean, traced[k]);
            }
        });
        std::size_t total = 0;
        for (std::size_t k = 0; k < leaves.size(); ++k)
            total += traced[k].size() + leaves[k].Pieces.size();
        std::vector<TLeafPiece> all;
        all.reserve(total);
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            const TSquareTree::TLeaf &leaf = leaves[k];
            for (const TBorderPiece &p : traced[k]) {
                if (!AlongFrame(p))
                    all.push_back({leaf.First, leaf.Second, &p});
            }
            for (const TMeetingPiece &t : leaf.Pieces) {
                if (!AlongFrame(t.Piece))
                    all.push_back({leaf.Candidates[static_cast<std::size_t>(t.First)],
                                   leaf.Candidates[static_cast<std::size_t>(t.Second)], &t.Piece});
            }
        }
        std::stable_sort(all.begin(), all.end(), [](const TLeafPiece &a, const TLeafPiece &b) {
            return a.First != b.First ? a.First < b.First : a.Second < b.Second;
        });
        return all;
    }

    // The number of a piece's end; an end within SamePoint of the frame is
    // put on it, where the frame is cut.
    std::uint32_t End(TExtended x, TExtended y)
    {
        const auto onto = [](TExtended v, TExtended side) {
            return std::fabs(v - side) <= Tolerance::SamePoint ? side : v;
        };
        return FEnds.Add(onto(onto(x, 0), FWidth), onto(onto(y, 0), FHeight));
    }

    void NumberPieces(const std::vector<TLeafPiece> &all)
    {
        for (std::size_t begin = 0; begin < all.size();) {
            std::size_t end = begin;
            std::vector<TBorderPiece> pieces;
            while (end < all.size() && all[end].First == all[begin].First && all[end].Second == all[begin].Second)
                pieces.push_back(*all[end++].Piece);
            TPairBorder pair{all[begin].First, all[begin].Second, false, 0, 0, 0, {}, 0};
            begin = end;
            CancelOverlaps(pieces);
            if (FEuclidean) {
                const TBorderCurve curve = EuclideanBorder(FSites[pair.First], FSites[pair.Second]);
                pair.Circle = curve.Kind == TBorderCurve::TKind::Circle;
                pair.CentreX = curve.CentreX;
                pair.CentreY = curve.CentreY;
                pair.Radius = curve.Radius;
            }
            pair.Pieces.reserve(pieces.size());
            for (const TBorderPiece &p : pieces) {
                if (p.Closed) {
                    ++pair.WholeCircles;
                    continue;
                }
                const std::uint32_t from = End(p.X0, p.Y0), to = End(p.X1, p.Y1);
                // A straight border within SamePoint of a side of the frame
                // along its whole length bounds a sliver of no width there.
                const TPlanePoint &u = FEnds.At(from), &v = FEnds.At(to);
                if (AlongFrame(TBorderPiece{u.X, u.Y, v.X, v.Y, p.Arc}))
                    continue;
                pair.Pieces.push_back(TGraphPiece{from, to, p.Arc, p.Angle0, p.Angle1});
            }
            FGraph.Pairs.push_back(std::move(pair));
        }
    }

    // Clusters of the tree's smallest squares, and the points (as computed,
    // within SamePoint of such a square) that fall in each.
    void FindClusters(const std::vector<std::uint32_t> &root)
    {
        const TExtended side = FTree.SmallestSide();
        std::unordered_map<std::uint64_t, std::size_t> square;
        std::vector<std::size_t> parent;
        std::vector<const TSquareTree::TLeaf *> leaves;
        const auto key = [](std::int64_t i, std::int64_t j) {
            return static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(j);
        };
        const auto grid = [side](TExtended v) { return static_cast<std::int64_t>(std::floor(v / side)); };
        for (const TSquareTree::TLeaf &leaf : FTree.Leaves()) {
            if (leaf.Kind != TSquareTree::TKind::Vertex)
                continue;
            square[key(grid(leaf.Rect.X0), grid(leaf.Rect.Y0))] = leaves.size();
            parent.push_back(leaves.size());
            leaves.push_back(&leaf);
        }
        if (leaves.empty())
            return;
        const auto find = [&parent](std::size_t k) {
            while (parent[k] != k)
                k = parent[k] = parent[parent[k]];
            return k;
        };
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            const std::int64_t i = grid(leaves[k]->Rect.X0), j = grid(leaves[k]->Rect.Y0);
            for (std::int64_t di = -1; di <= 1; ++di) {
                for (std::int64_t dj = -1; dj <= 1; ++dj) {
                    const auto other = square.find(key(i + di, j + dj));
                    if (other != square.end())
                        parent[find(other->second)] = find(k);
                }
            }
        }
        // A cluster is named by its root square's place among the squares.
        FGraph.Clusters.assign(leaves.size(), TVertexCluster{});
        std::vector<std::size_t> clusterOf(leaves.size());
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            clusterOf[k] = find(k);
            const TPlaneRect &r = leaves[k]->Rect;
            TVertexCluster &c = FGraph.Clusters[clusterOf[k]];
            c.Left = c.Left || r.X0 == 0;
            c.Top = c.Top || r.Y0 == 0;
            c.Right = c.Right || r.X1 == FWidth;
            c.Bottom = c.Bottom || r.Y1 == FHeight;
        }
        FGraph.ClusterOf.assign(root.size(), -1);
        for (std::uint32_t v = 0; v < root.size(); ++v) {
            const TPlanePoint &p = FEnds.At(v);
            const std::int64_t i = grid(p.X), j = grid(p.Y);
            bool placed = false;
            for (std::int64_t di = -1; di <= 1 && !placed; ++di) {
                for (std::int64_t dj = -1; dj <= 1 && !placed; ++dj) {
                    const auto found = square.find(key(i + di, j + dj));
                    if (found == square.end())
                        continue;
                    const TPlaneRect &r = leaves[found->second]->Rect;
                    placed = p.X >= r.X0 - Tolerance::SamePoint && p.X <= r.X1 + Tolerance::SamePoint
                             && p.Y >= r.Y0 - Tolerance::SamePoint && p.Y <= r.Y1 + Tolerance::SamePoint;
                    if (placed)
                        FGraph.ClusterOf[root[v]] = static_cast<std::int64_t>(clusterOf[found->second]);
                }
            }
        }
    }

    const TSquareTree &FTree;
    const std::vector<TPlaneSite> &FSites;
    TExtended FWidth, FHeight;
    bool FEuclidean;
    TPointGroups FEnds;
    TBorderGraph FGraph;
};

} // namespace

TBorderGraph BuildBorderGraph(const TSquareTree &tree, const std::vector<TPlaneSite> &sites, std::int32_t width,
                              std::int32_t height, bool euclidean)
{
    return TGraphBuilder(tree, sites, width, height, euclidean).Build();
}
