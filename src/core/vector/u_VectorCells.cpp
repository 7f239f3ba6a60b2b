#include "vector/u_VectorCells.h"

#include "base/u_Errors.h"
#include "geometry/u_BorderPieces.h"
#include "geometry/u_MeetingBorders.h"
#include "geometry/u_Tolerances.h"
#include "vector/u_CellTree.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace {

constexpr TExtended Pi = std::numbers::pi_v<TExtended>;
// Arcs are written in steps of at most 120 degrees, where the renderer's own
// reconstruction of the centre from the ends is well conditioned.
constexpr TExtended LongestStep = 2 * Pi / 3;

using TPair = std::pair<std::uint32_t, std::uint32_t>;

// Gives nearby points one group: points closer than Tolerance::SamePoint are joined,
// and so, in turn, are their neighbours, so that where a few borders meet in
// less than that the meeting is one point whatever the order they come in.
class TPointIndex
{
public:
    explicit TPointIndex(std::vector<TCellPoint> &points) : FPoints(points) {}

    // A new point's number; groups are formed once all points are in.
    std::uint32_t At(TExtended x, TExtended y)
    {
        FPoints.push_back({x, y});
        return static_cast<std::uint32_t>(FPoints.size() - 1);
    }

    struct TGroups
    {
        // The point that stands for each point.
        std::vector<std::uint32_t> Root;
        // Where each standing point goes: the mean of its group, but on the
        // frame where any member is.
        std::vector<TCellPoint> Place;
    };

    TGroups Groups(TExtended width, TExtended height)
    {
        Join();
        TGroups g{std::vector<std::uint32_t>(FPoints.size()),
                  std::vector<TCellPoint>(FPoints.size(), TCellPoint{0, 0})};
        std::vector<std::uint32_t> count(FPoints.size(), 0);
        for (std::uint32_t v = 0; v < FPoints.size(); ++v) {
            const std::uint32_t r = g.Root[v] = Root(v);
            g.Place[r].X += FPoints[v].X;
            g.Place[r].Y += FPoints[v].Y;
            ++count[r];
        }
        for (std::uint32_t v = 0; v < FPoints.size(); ++v) {
            if (count[v] > 0)
                g.Place[v] = {g.Place[v].X / count[v], g.Place[v].Y / count[v]};
        }
        for (std::uint32_t v = 0; v < FPoints.size(); ++v) {
            TCellPoint &p = g.Place[g.Root[v]];
            for (const TExtended side : {TExtended{0}, width}) {
                if (FPoints[v].X == side)
                    p.X = side;
            }
            for (const TExtended side : {TExtended{0}, height}) {
                if (FPoints[v].Y == side)
                    p.Y = side;
            }
        }
        return g;
    }

private:
    struct TCellKey
    {
        std::int64_t I, J;
        std::uint32_t Point;
        bool operator<(const TCellKey &o) const { return I != o.I ? I < o.I : J != o.J ? J < o.J : Point < o.Point; }
    };

    // Joins every two points closer than Tolerance::SamePoint. Such points lie in the
    // same cell of a grid of that side or in neighbouring ones. With the
    // points in cell order, a point is compared with those after it in its
    // own row of cells (its cell and the next) and with those of the three
    // neighbouring cells in the next row, found by a pointer that only moves
    // forward: every neighbouring pair is looked at once, without a search.
    void Join()
    {
        FParent.resize(FPoints.size());
        std::iota(FParent.begin(), FParent.end(), 0u);
        std::vector<TCellKey> sorted(FPoints.size());
        for (std::uint32_t v = 0; v < FPoints.size(); ++v) {
            sorted[v] = TCellKey{static_cast<std::int64_t>(std::floor(FPoints[v].X / Tolerance::SamePoint)),
                                 static_cast<std::int64_t>(std::floor(FPoints[v].Y / Tolerance::SamePoint)), v};
        }
        std::sort(sorted.begin(), sorted.end());
        const auto join = [&](const TCellKey &a, const TCellKey &b) {
            const TCellPoint &p = FPoints[a.Point], &q = FPoints[b.Point];
            if (std::fabs(q.X - p.X) <= Tolerance::SamePoint && std::fabs(q.Y - p.Y) <= Tolerance::SamePoint)
                FParent[Root(b.Point)] = Root(a.Point);
        };
        std::size_t nextRow = 0;
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            const TCellKey &key = sorted[k];
            for (std::size_t m = k + 1; m < sorted.size() && sorted[m].I == key.I && sorted[m].J <= key.J + 1; ++m)
                join(key, sorted[m]);
            const TCellKey first{key.I + 1, key.J - 1, 0};
            while (nextRow < sorted.size() && sorted[nextRow] < first)
                ++nextRow;
            for (std::size_t m = nextRow; m < sorted.size() && sorted[m].I == key.I + 1 && sorted[m].J <= key.J + 1;
                 ++m)
                join(key, sorted[m]);
        }
    }

    std::uint32_t Root(std::uint32_t v)
    {
        while (FParent[v] != v)
            v = FParent[v] = FParent[FParent[v]];
        return v;
    }

    std::vector<TCellPoint> &FPoints;
    std::vector<std::uint32_t> FParent;
};

// A border piece between two numbered points, of one pair of seeds.
struct TPiece
{
    std::uint32_t From, To;
    bool Arc;
    TExtended Angle0, Angle1;
};

struct TPairPieces
{
    std::vector<TPiece> Pieces;
    bool Circle = false;
    TBorderCurve Curve;
    std::vector<TBorderPiece> WholeCircles;
};

// Pieces that lie along one axis-parallel line and may overlap: kept where an
// odd number of them cover the line, so that a side both squares claim
// cancels.
void CancelOverlaps(std::vector<TBorderPiece> &pieces)
{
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

class TTracer
{
public:
    TTracer(const TSeedList &seeds, const TWinnerRaster &winners, bool euclidean)
        : FSeeds(seeds), FWinners(winners), FEuclidean(euclidean), FIndex(FDiagram.Vertices)
    {
        FDiagram.Width = winners.Width;
        FDiagram.Height = winners.Height;
    }

    TVectorDiagram Run()
    {
        if (FWinners.Winners.empty())
            return std::move(FDiagram);
        FindOwners();
        TCellTree tree(FSites, FWinners.Width, FWinners.Height, FEuclidean);
        CollectPieces(tree);
        MapClusters(tree);
        for (auto &[pair, pieces] : FPairs)
            ChainPair(pair, pieces);
        AddFrame(tree);
        SplitIntoSteps();
        BuildCells();
        return std::move(FDiagram);
    }

private:
    void FindOwners()
    {
        std::vector<bool> owns(FSeeds.size(), false);
        for (const std::uint32_t w : FWinners.Winners)
            owns[w] = true;
        for (std::uint32_t i = 0; i < FSeeds.size(); ++i) {
            if (!owns[i])
                continue;
            FSeedOf.push_back(i);
            const TPoint c = FSeeds[i].Coo();
            FSites.push_back(
                TPlaneSite{static_cast<TExtended>(c.X) + 0.5L, static_cast<TExtended>(c.Y) + 0.5L, FSeeds[i].Factor()});
        }
    }

    // The number of a piece's end; an end within rounding of the frame is put
    // on it, where the frame is cut.
    std::uint32_t Point(TExtended x, TExtended y)
    {
        const auto onto = [](TExtended v, TExtended side) {
            return std::fabs(v - side) <= Tolerance::SamePoint ? side : v;
        };
        x = onto(onto(x, 0), FWinners.Width);
        y = onto(onto(y, 0), FWinners.Height);
        return FIndex.At(x, y);
    }

    // Whether a straight piece runs along a side of the frame.
    bool AlongFrame(const TBorderPiece &p) const
    {
        return !p.Arc
               && ((p.X0 == p.X1 && (p.X0 == 0 || p.X0 == FWinners.Width))
                   || (p.Y0 == p.Y1 && (p.Y0 == 0 || p.Y0 == FWinners.Height)));
    }

    // Whether a point lies on the frame. A border that only touches the frame
    // there (a circle tangent to a side) still ends an edge at it, so that
    // the frame is cut at the point and each stretch of it has one owner.
    bool OnFrame(std::uint32_t v) const
    {
        const TCellPoint &p = FDiagram.Vertices[v];
        return p.X == 0 || p.Y == 0 || p.X == FWinners.Width || p.Y == FWinners.Height;
    }

    void CollectPieces(const TCellTree &tree)
    {
        std::map<TPair, std::vector<TBorderPiece>> raw;
        const auto add = [&](std::uint32_t first, std::uint32_t second, const TBorderPiece &p) {
            // A border along the frame is the frame's edge, made below.
            if (!AlongFrame(p))
                raw[{first, second}].push_back(p);
        };
        // Each leaf's pieces are found on all processors, then gathered in
        // leaf order, so the result does not depend on the threads.
        const std::vector<TCellTree::TLeaf> &leaves = tree.Leaves();
        std::vector<std::vector<TMeetingPiece>> found(leaves.size());
        const auto count = static_cast<std::int64_t>(leaves.size());
#pragma omp parallel for schedule(dynamic, 64)
        for (std::int64_t k = 0; k < count; ++k) {
            const TCellTree::TLeaf &leaf = leaves[static_cast<std::size_t>(k)];
            std::vector<TMeetingPiece> &out = found[static_cast<std::size_t>(k)];
            if (leaf.Kind == TCellTree::TKind::Two) {
                std::vector<TBorderPiece> pieces;
                BorderPieces(FSites[leaf.First], FSites[leaf.Second], leaf.Rect, FEuclidean, pieces);
                for (const TBorderPiece &p : pieces)
                    out.push_back(TMeetingPiece{0, 1, p});
            }
        }
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            const TCellTree::TLeaf &leaf = leaves[k];
            const std::uint32_t pair[2] = {leaf.First, leaf.Second};
            const std::uint32_t *names = leaf.Kind == TCellTree::TKind::Meeting ? leaf.Candidates.data() : pair;
            // A meeting's pieces were found when its square was tried.
            for (const TMeetingPiece &t : leaf.Kind == TCellTree::TKind::Meeting ? leaf.Pieces : found[k])
                add(names[t.First], names[t.Second], t.Piece);
        }
        for (auto &[pair, pieces] : raw) {
            CancelOverlaps(pieces);
            TPairPieces &out = FPairs[pair];
            if (FEuclidean) {
                out.Curve = EuclideanBorder(FSites[pair.first], FSites[pair.second]);
                out.Circle = out.Curve.Kind == TBorderCurve::TKind::Circle;
            }
            for (const TBorderPiece &p : pieces) {
                if (p.Closed) {
                    out.WholeCircles.push_back(p);
                    continue;
                }
                const std::uint32_t from = Point(p.X0, p.Y0), to = Point(p.X1, p.Y1);
                // A straight border within Tolerance::SamePoint of a side of the frame
                // along its whole length bounds a sliver of no width there.
                const TCellPoint &u = FDiagram.Vertices[from], &v = FDiagram.Vertices[to];
                if (AlongFrame(TBorderPiece{u.X, u.Y, v.X, v.Y, p.Arc}))
                    continue;
                out.Pieces.push_back(TPiece{from, to, p.Arc, p.Angle0, p.Angle1});
            }
        }
        FGroups = FIndex.Groups(FWinners.Width, FWinners.Height);
        for (auto &[pair, out] : FPairs) {
            for (TPiece &piece : out.Pieces) {
                piece.From = FGroups.Root[piece.From];
                piece.To = FGroups.Root[piece.To];
            }
            std::erase_if(out.Pieces, [](const TPiece &piece) { return piece.From == piece.To; });
        }
    }

    // The smallest squares where three or more seeds are left hold a vertex
    // each; touching ones hold the same vertex.
    void MapClusters(const TCellTree &tree)
    {
        const TExtended side = tree.SmallestSide();
        std::unordered_map<std::uint64_t, std::size_t> cell;
        std::vector<std::size_t> parent;
        std::vector<const TCellTree::TLeaf *> leaves;
        const auto key = [](std::int64_t i, std::int64_t j) {
            return static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(j);
        };
        for (const TCellTree::TLeaf &leaf : tree.Leaves()) {
            if (leaf.Kind != TCellTree::TKind::Vertex)
                continue;
            const auto i = static_cast<std::int64_t>(std::floor(leaf.Rect.X0 / side));
            const auto j = static_cast<std::int64_t>(std::floor(leaf.Rect.Y0 / side));
            cell[key(i, j)] = leaves.size();
            parent.push_back(leaves.size());
            leaves.push_back(&leaf);
        }
        const auto find = [&parent](std::size_t k) {
            while (parent[k] != k)
                k = parent[k] = parent[parent[k]];
            return k;
        };
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            const auto i = static_cast<std::int64_t>(std::floor(leaves[k]->Rect.X0 / side));
            const auto j = static_cast<std::int64_t>(std::floor(leaves[k]->Rect.Y0 / side));
            for (std::int64_t di = -1; di <= 1; ++di) {
                for (std::int64_t dj = -1; dj <= 1; ++dj) {
                    const auto other = cell.find(key(i + di, j + dj));
                    if (other != cell.end())
                        parent[find(other->second)] = find(k);
                }
            }
        }
        FClusterOfPoint.assign(FDiagram.Vertices.size(), -1);
        FClusterLeaves = leaves;
        FClusterRoot.resize(leaves.size());
        for (std::size_t k = 0; k < leaves.size(); ++k)
            FClusterRoot[k] = find(k);
        // A group of points with a member on such a square belongs to its
        // cluster; the groups' members are still where they were computed.
        for (std::uint32_t v = 0; v < FDiagram.Vertices.size(); ++v) {
            const TCellPoint &p = FDiagram.Vertices[v];
            const auto i = static_cast<std::int64_t>(std::floor(p.X / side));
            const auto j = static_cast<std::int64_t>(std::floor(p.Y / side));
            bool placed = false;
            for (std::int64_t di = -1; di <= 1 && !placed; ++di) {
                for (std::int64_t dj = -1; dj <= 1 && !placed; ++dj) {
                    const auto found = cell.find(key(i + di, j + dj));
                    if (found == cell.end())
                        continue;
                    const TPlaneRect &r = leaves[found->second]->Rect;
                    placed = p.X >= r.X0 - Tolerance::SamePoint && p.X <= r.X1 + Tolerance::SamePoint
                             && p.Y >= r.Y0 - Tolerance::SamePoint && p.Y <= r.Y1 + Tolerance::SamePoint;
                    if (placed)
                        FClusterOfPoint[FGroups.Root[v]] = static_cast<std::int64_t>(FClusterRoot[found->second]);
                }
            }
        }
        for (std::uint32_t v = 0; v < FDiagram.Vertices.size(); ++v) {
            if (FGroups.Root[v] == v)
                FDiagram.Vertices[v] = FGroups.Place[v];
        }
    }

    // The vertex a chain end stands for: its cluster's, or itself.
    std::uint32_t EndVertex(std::uint32_t v)
    {
        const std::int64_t cluster = FClusterOfPoint[v];
        if (cluster < 0)
            return v;
        const auto found = FClusterVertex.find(cluster);
        if (found != FClusterVertex.end()) {
            FClusterSum[cluster].X += FDiagram.Vertices[v].X;
            FClusterSum[cluster].Y += FDiagram.Vertices[v].Y;
            ++FClusterCount[cluster];
            return found->second;
        }
        const auto id = static_cast<std::uint32_t>(FDiagram.Vertices.size());
        FDiagram.Vertices.push_back(FDiagram.Vertices[v]);
        FClusterVertex[cluster] = id;
        FClusterSum[cluster] = FDiagram.Vertices[v];
        FClusterCount[cluster] = 1;
        return id;
    }

    std::uint32_t NewPoint(TExtended x, TExtended y)
    {
        FDiagram.Vertices.push_back({x, y});
        return static_cast<std::uint32_t>(FDiagram.Vertices.size() - 1);
    }

    void ChainPair(const TPair &pair, TPairPieces &pp)
    {
        const std::uint32_t seedA = FSeedOf[pair.first], seedB = FSeedOf[pair.second];
        for (std::size_t k = 0; k < pp.WholeCircles.size(); ++k)
            AddCircleEdge(pp.Curve, 0, 2 * Pi, std::nullopt, std::nullopt, seedA, seedB);

        std::unordered_map<std::uint32_t, std::vector<std::size_t>> at;
        for (std::size_t k = 0; k < pp.Pieces.size(); ++k) {
            at[pp.Pieces[k].From].push_back(k);
            at[pp.Pieces[k].To].push_back(k);
        }
        std::vector<bool> used(pp.Pieces.size(), false);
        const auto trace = [&](std::uint32_t start, std::size_t first) {
            // Follows pieces from `start` until a point where the chain does
            // not go on in exactly one way, or at the frame.
            std::vector<std::pair<std::size_t, bool>> chain;
            std::uint32_t v = start;
            std::size_t k = first;
            for (;;) {
                used[k] = true;
                const bool forward = pp.Pieces[k].From == v;
                chain.push_back({k, forward});
                v = forward ? pp.Pieces[k].To : pp.Pieces[k].From;
                const std::vector<std::size_t> &next = at[v];
                if (next.size() != 2 || v == start || OnFrame(v))
                    break;
                k = next[0] == k ? next[1] : next[0];
                if (used[k])
                    break;
            }
            AddChain(pp, chain, start, v, seedA, seedB);
        };
        for (const auto &[v, pieces] : at) {
            if (pieces.size() == 2 && !OnFrame(v))
                continue;
            for (const std::size_t k : pieces) {
                if (!used[k])
                    trace(v, k);
            }
        }
        for (std::size_t k = 0; k < pp.Pieces.size(); ++k) {
            if (!used[k])
                trace(pp.Pieces[k].From, k);
        }
    }

    void AddChain(const TPairPieces &pp, const std::vector<std::pair<std::size_t, bool>> &chain, std::uint32_t start,
                  std::uint32_t end, std::uint32_t seedA, std::uint32_t seedB)
    {
        // A circle that only touches the frame keeps that point as both its
        // ends, so that the frame is cut there.
        const bool closed = start == end && !OnFrame(start);
        if (pp.Circle) {
            TExtended span = 0;
            for (const auto &[k, forward] : chain) {
                const TPiece &p = pp.Pieces[k];
                span += forward ? p.Angle1 - p.Angle0 : p.Angle0 - p.Angle1;
            }
            const TPiece &first = pp.Pieces[chain.front().first];
            const TExtended startAngle = chain.front().second ? first.Angle0 : first.Angle1;
            AddCircleEdge(pp.Curve, startAngle, span, closed ? std::nullopt : std::optional(EndVertex(start)),
                          closed ? std::nullopt : std::optional(EndVertex(end)), seedA, seedB);
            return;
        }
        // Straight pieces: one segment per direction.
        std::vector<std::uint32_t> points{start};
        for (const auto &[k, forward] : chain)
            points.push_back(forward ? pp.Pieces[k].To : pp.Pieces[k].From);
        std::vector<std::uint32_t> corners{points.front()};
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            const TCellPoint &p = FDiagram.Vertices[corners.back()];
            const TCellPoint &q = FDiagram.Vertices[points[i]];
            const TCellPoint &r = FDiagram.Vertices[points[i + 1]];
            const TExtended cross = (q.X - p.X) * (r.Y - q.Y) - (q.Y - p.Y) * (r.X - q.X);
            const TExtended scale = std::hypot(q.X - p.X, q.Y - p.Y) * std::hypot(r.X - q.X, r.Y - q.Y);
            if (std::fabs(cross) > Tolerance::Collinear * scale)
                corners.push_back(points[i]);
        }
        corners.push_back(points.back());
        if (!closed) {
            corners.front() = EndVertex(corners.front());
            corners.back() = EndVertex(corners.back());
        } else {
            corners.back() = corners.front();
        }
        TCellEdge edge{corners.front(), {}, seedA, seedB};
        for (std::size_t i = 1; i < corners.size(); ++i)
            edge.Steps.push_back(TCellStep{corners[i]});
        FDiagram.Edges.push_back(std::move(edge));
    }

    // An arc of the pair's circle from `startAngle` over `span` (signed),
    // written in steps of at most 120 degrees; the ends are the given
    // vertices, or new points on the circle for a closed one.
    void AddCircleEdge(const TBorderCurve &c, TExtended startAngle, TExtended span, std::optional<std::uint32_t> from,
                       std::optional<std::uint32_t> to, std::uint32_t seedA, std::uint32_t seedB)
    {
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(span) / LongestStep - 1e-9L)));
        const auto pointAt = [&c](TExtended angle) {
            return TCellPoint{c.CentreX + c.Radius * std::cos(angle), c.CentreY + c.Radius * std::sin(angle)};
        };
        const bool closed = !from;
        const int count = closed ? std::max(steps, 3) : steps;
        const std::uint32_t first = from ? *from : NewPoint(pointAt(startAngle).X, pointAt(startAngle).Y);
        TCellEdge edge{first, {}, seedA, seedB};
        for (int i = 1; i <= count; ++i) {
            std::uint32_t next;
            if (i == count)
                next = closed ? first : *to;
            else {
                const TCellPoint p = pointAt(startAngle + span * i / count);
                next = NewPoint(p.X, p.Y);
            }
            edge.Steps.push_back(TCellStep{next, true, c.Radius, span > 0});
        }
        FDiagram.Edges.push_back(std::move(edge));
    }

    void AddFrame(const TCellTree &tree)
    {
        const auto w = static_cast<TExtended>(FWinners.Width), h = static_cast<TExtended>(FWinners.Height);
        // Cluster vertices take the mean of the ends they stand for, and those
        // on the frame stay on it.
        for (const auto &[cluster, vertex] : FClusterVertex) {
            TCellPoint p{FClusterSum[cluster].X / FClusterCount[cluster],
                         FClusterSum[cluster].Y / FClusterCount[cluster]};
            for (std::size_t k = 0; k < FClusterLeaves.size(); ++k) {
                if (static_cast<std::int64_t>(FClusterRoot[k]) != cluster)
                    continue;
                const TPlaneRect &r = FClusterLeaves[k]->Rect;
                if (r.X0 == 0)
                    p.X = 0;
                if (r.Y0 == 0)
                    p.Y = 0;
                if (r.X1 == w)
                    p.X = w;
                if (r.Y1 == h)
                    p.Y = h;
            }
            FDiagram.Vertices[vertex] = p;
        }
        // The frame's sides, cut at every border that reaches them.
        std::vector<std::uint32_t> onFrame;
        for (const TCellEdge &edge : FDiagram.Edges) {
            for (const std::uint32_t v : {edge.From, edge.Steps.back().To}) {
                const TCellPoint &p = FDiagram.Vertices[v];
                if (p.X == 0 || p.Y == 0 || p.X == w || p.Y == h)
                    onFrame.push_back(v);
            }
        }
        for (const TCellPoint corner : {TCellPoint{0, 0}, TCellPoint{w, 0}, TCellPoint{w, h}, TCellPoint{0, h}})
            onFrame.push_back(FindOrAdd(corner));
        std::sort(onFrame.begin(), onFrame.end());
        onFrame.erase(std::unique(onFrame.begin(), onFrame.end()), onFrame.end());
        // Around the frame clockwise, by the distance travelled from (0, 0).
        const auto along = [w, h](const TCellPoint &p) {
            if (p.Y == 0)
                return p.X;
            if (p.X == w)
                return w + p.Y;
            if (p.Y == h)
                return w + h + (w - p.X);
            return 2 * w + h + (h - p.Y);
        };
        std::sort(onFrame.begin(), onFrame.end(), [&](std::uint32_t a, std::uint32_t b) {
            return along(FDiagram.Vertices[a]) < along(FDiagram.Vertices[b]);
        });
        for (std::size_t i = 0; i < onFrame.size(); ++i) {
            const std::uint32_t a = onFrame[i], b = onFrame[(i + 1) % onFrame.size()];
            const TCellPoint &p = FDiagram.Vertices[a], &q = FDiagram.Vertices[b];
            // The owner just inside the middle of this stretch.
            TExtended mx = (p.X + q.X) / 2, my = (p.Y + q.Y) / 2;
            const TExtended inward = std::min(Tolerance::FrameProbe, std::hypot(q.X - p.X, q.Y - p.Y) / 4);
            mx = std::clamp(mx, inward, w - inward);
            my = std::clamp(my, inward, h - inward);
            if (w < 2 * inward)
                mx = w / 2;
            if (h < 2 * inward)
                my = h / 2;
            const std::uint32_t owner = FSeedOf[tree.OwnerAt(mx, my)];
            FDiagram.Edges.push_back(TCellEdge{a, {TCellStep{b}}, owner, OutsideFrame});
        }
    }

    std::uint32_t FindOrAdd(const TCellPoint &p)
    {
        for (std::uint32_t v = 0; v < FDiagram.Vertices.size(); ++v) {
            if (FDiagram.Vertices[v].X == p.X && FDiagram.Vertices[v].Y == p.Y)
                return v;
        }
        return NewPoint(p.X, p.Y);
    }

    void BuildCells()
    {
        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> edgesOf;
        for (std::uint32_t e = 0; e < FDiagram.Edges.size(); ++e) {
            for (const std::uint32_t seed : {FDiagram.Edges[e].SeedA, FDiagram.Edges[e].SeedB}) {
                if (seed != OutsideFrame)
                    edgesOf[seed].push_back(e);
            }
        }
        std::unordered_map<std::uint32_t, std::vector<TCellPoint>> points;
        for (const std::uint32_t seed : FSeedOf) {
            if (!edgesOf.contains(seed))
                points[seed];
        }
        if (!points.empty()) {
            for (std::int32_t y = 0; y < FWinners.Height; ++y) {
                for (std::int32_t x = 0; x < FWinners.Width; ++x) {
                    const auto found = points.find(FWinners.At(x, y));
                    if (found != points.end())
                        found->second.push_back({x + 0.5L, y + 0.5L});
                }
            }
        }
        for (const std::uint32_t seed : FSeedOf) {
            TVectorCell cell{seed, {}, {}};
            const auto found = edgesOf.find(seed);
            if (found == edgesOf.end())
                cell.Points = std::move(points[seed]);
            else
                cell.Loops = Loops(WithoutSlits(found->second));
            FDiagram.Cells.push_back(std::move(cell));
        }
    }

    // Every edge of several steps becomes one edge per step, so that cells
    // are made of steps that can be matched one by one (WithoutSlits); the
    // text written is the same.
    void SplitIntoSteps()
    {
        std::vector<TCellEdge> split;
        split.reserve(FDiagram.Edges.size());
        for (const TCellEdge &edge : FDiagram.Edges) {
            std::uint32_t from = edge.From;
            for (const TCellStep &step : edge.Steps) {
                split.push_back(TCellEdge{from, {step}, edge.SeedA, edge.SeedB});
                from = step.To;
            }
        }
        FDiagram.Edges = std::move(split);
    }

    // Whether two edges of one step each (as they are once split) run the
    // same course, in either direction.
    static bool SameCourse(const TCellEdge &a, const TCellEdge &b)
    {
        const TCellStep &s = a.Steps.front(), &t = b.Steps.front();
        if (s.Arc != t.Arc || s.Radius != t.Radius)
            return false;
        const bool forward = a.From == b.From && s.To == t.To && s.Sweep == t.Sweep;
        const bool backward = a.From == t.To && s.To == b.From && (!s.Arc || s.Sweep != t.Sweep);
        return forward || backward;
    }

    // A cell's edges less those that run in pairs along one course: where
    // Manhattan seeds tie along a line, a cell can be given a border on both
    // sides of it to another cell each, a slit of no width. The even-odd rule
    // would fill it alike, but a plotter would cut it; the two cells beyond
    // keep their borders, which are written the same.
    std::vector<std::uint32_t> WithoutSlits(std::vector<std::uint32_t> edges) const
    {
        std::vector<bool> gone(edges.size(), false);
        for (std::size_t i = 0; i < edges.size(); ++i) {
            for (std::size_t j = i + 1; j < edges.size() && !gone[i]; ++j) {
                if (!gone[j] && SameCourse(FDiagram.Edges[edges[i]], FDiagram.Edges[edges[j]]))
                    gone[i] = gone[j] = true;
            }
        }
        std::size_t k = 0;
        std::erase_if(edges, [&](std::uint32_t) { return gone[k++]; });
        return edges;
    }

    // Closed loops through all the given edges; any pairing at a vertex does
    // for the even-odd rule.
    std::vector<std::vector<TEdgeUse>> Loops(const std::vector<std::uint32_t> &edges)
    {
        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> at;
        const auto ends = [this](std::uint32_t e) {
            return std::pair{FDiagram.Edges[e].From, FDiagram.Edges[e].Steps.back().To};
        };
        for (const std::uint32_t e : edges) {
            at[ends(e).first].push_back(e);
            at[ends(e).second].push_back(e);
        }
        // Every vertex of a cell's boundary joins an even number of its edges.
        for (const auto &[v, incident] : at)
            FDiagram.OpenEnds += incident.size() % 2;
        std::unordered_map<std::uint32_t, bool> used;
        std::vector<std::vector<TEdgeUse>> loops;
        for (const std::uint32_t e0 : edges) {
            if (used[e0])
                continue;
            std::vector<TEdgeUse> loop;
            const std::uint32_t start = ends(e0).first;
            std::uint32_t e = e0;
            std::uint32_t v = start;
            for (;;) {
                used[e] = true;
                const bool forward = ends(e).first == v;
                loop.push_back({e, forward});
                v = forward ? ends(e).second : ends(e).first;
                if (v == start)
                    break;
                const std::vector<std::uint32_t> &next = at[v];
                const auto free = std::find_if(next.begin(), next.end(), [&used](std::uint32_t k) { return !used[k]; });
                if (free == next.end())
                    break; // counted as an open end already

                e = *free;
            }
            loops.push_back(std::move(loop));
        }
        return loops;
    }

    const TSeedList &FSeeds;
    const TWinnerRaster &FWinners;
    bool FEuclidean;
    TVectorDiagram FDiagram;
    TPointIndex FIndex;
    TPointIndex::TGroups FGroups;
    std::vector<TPlaneSite> FSites;
    std::vector<std::uint32_t> FSeedOf;
    std::map<TPair, TPairPieces> FPairs;
    std::vector<std::int64_t> FClusterOfPoint;
    std::vector<const TCellTree::TLeaf *> FClusterLeaves;
    std::vector<std::size_t> FClusterRoot;
    std::unordered_map<std::int64_t, std::uint32_t> FClusterVertex;
    std::unordered_map<std::int64_t, TCellPoint> FClusterSum;
    std::unordered_map<std::int64_t, std::size_t> FClusterCount;
};

} // namespace

TVectorDiagram TraceCells(const TSeedList &seeds, const TWinnerRaster &winners, bool euclidean)
{
    TVectorDiagram diagram = TTracer(seeds, winners, euclidean).Run();
    CheckCellsClosed(diagram);
    return diagram;
}

void CheckCellsClosed(const TVectorDiagram &diagram)
{
    const auto validEdge = [&diagram](std::uint32_t e) {
        if (e >= diagram.Edges.size() || diagram.Edges[e].Steps.empty())
            return false;
        const TCellEdge &edge = diagram.Edges[e];
        return edge.From < diagram.Vertices.size()
               && std::all_of(edge.Steps.begin(), edge.Steps.end(),
                              [&diagram](const TCellStep &step) { return step.To < diagram.Vertices.size(); });
    };
    std::size_t open = diagram.OpenEnds;
    for (const TVectorCell &cell : diagram.Cells) {
        for (const std::vector<TEdgeUse> &loop : cell.Loops) {
            if (loop.empty()
                || !std::all_of(loop.begin(), loop.end(), [&](const TEdgeUse &use) { return validEdge(use.Edge); })) {
                ++open;
                continue;
            }
            const auto start = [&diagram](const TEdgeUse &use) {
                const TCellEdge &edge = diagram.Edges[use.Edge];
                return use.Forward ? edge.From : edge.Steps.back().To;
            };
            const auto end = [&diagram](const TEdgeUse &use) {
                const TCellEdge &edge = diagram.Edges[use.Edge];
                return use.Forward ? edge.Steps.back().To : edge.From;
            };
            for (std::size_t k = 0; k < loop.size(); ++k) {
                if (end(loop[k]) != start(loop[(k + 1) % loop.size()]))
                    ++open;
            }
        }
    }
    if (open > 0)
        throw EQuilteryError(
            QStringLiteral("The vector cells could not be traced: some of their outlines do not close (%1 open ends)")
                .arg(open));
}
