#include "vector/u_LeafBorders.h"

#include "base/u_Workers.h"
#include "geometry/u_LeafEdges.h"
#include "geometry/u_ManhattanLeaf.h"
#include "geometry/u_PairCircle.h"

#include <QtGlobal>

#include <algorithm>
#include <numeric>
#include <string_view>

namespace {

// Leaves are traced in runs, so that the threads do not take turns at every
// one; a second thread from about 4 ms of work.
constexpr std::size_t Run = 16;
constexpr double LeavesPerThread = 40;

class TUnion
{
public:
    explicit TUnion(std::size_t n) : FParent(n) { std::iota(FParent.begin(), FParent.end(), 0u); }

    std::uint32_t Root(std::uint32_t v)
    {
        while (FParent[v] != v) {
            FParent[v] = FParent[FParent[v]];
            v = FParent[v];
        }
        return v;
    }

    // The smaller number stands for the two, so the result does not depend
    // on the order the joins come in.
    void Join(std::uint32_t a, std::uint32_t b)
    {
        a = Root(a);
        b = Root(b);
        if (a != b)
            FParent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::uint32_t> FParent;
};

} // namespace

namespace {

// All runs' points, keys and pieces in one numbering, in the leaves' order,
// each run given back as soon as it is copied.
TLeafEdges Gather(std::vector<TLeafEdges> &found)
{
    TLeafEdges all;
    {
        std::size_t points = 0, keys = 0, pieces = 0, lines = 0, frames = 0;
        for (const TLeafEdges &run : found) {
            points += run.Points.size();
            keys += run.Keys.size();
            pieces += run.Pieces.size();
            lines += run.Lines.size();
            frames += run.Frame.size();
        }
        all.Points.reserve(points);
        all.Keys.reserve(keys);
        all.Pieces.reserve(pieces);
        all.Lines.reserve(lines);
        all.Frame.reserve(frames);
    }
    for (TLeafEdges &run : found) {
        const auto pointShift = static_cast<std::uint32_t>(all.Points.size());
        const auto keyShift = static_cast<std::uint32_t>(all.Keys.size());
        for (TLeafPoint p : run.Points) {
            p.FirstKey += keyShift;
            all.Points.push_back(p);
        }
        all.Keys.insert(all.Keys.end(), run.Keys.begin(), run.Keys.end());
        for (TLeafPiece piece : run.Pieces) {
            piece.From += pointShift;
            piece.To += pointShift;
            all.Pieces.push_back(piece);
        }
        all.Lines.insert(all.Lines.end(), run.Lines.begin(), run.Lines.end());
        for (TLeafFramePiece piece : run.Frame) {
            piece.From += pointShift;
            piece.To += pointShift;
            all.Frame.push_back(piece);
        }
        for (const auto &[p, q] : run.Same)
            all.Same.push_back({p + pointShift, q + pointShift});
        for (auto &[name, p] : run.Named)
            all.Named.push_back({std::move(name), p + pointShift});
        run = TLeafEdges{};
    }
    return all;
}

// Each point's vertex: points that share a name are one, and so are those a
// square proved equal. Adds the vertices to the graph, at the place of the
// first point of each.
std::vector<std::uint32_t> JoinPoints(const TLeafEdges &all, TBorderGraph &graph)
{
    TUnion points(all.Points.size());
    {
        std::vector<std::pair<TPointKey, std::uint32_t>> named;
        named.reserve(all.Keys.size());
        for (std::uint32_t p = 0; p < all.Points.size(); ++p) {
            for (std::uint32_t k = 0; k < all.Points[p].Keys; ++k)
                named.push_back({all.Keys[all.Points[p].FirstKey + k], p});
        }
        std::sort(named.begin(), named.end());
        for (std::size_t k = 1; k < named.size(); ++k) {
            if (named[k].first == named[k - 1].first)
                points.Join(named[k].second, named[k - 1].second);
        }
        for (const auto &[p, q] : all.Same)
            points.Join(p, q);
    }
    {
        std::vector<std::pair<std::string_view, std::uint32_t>> named;
        named.reserve(all.Named.size());
        for (const auto &[name, p] : all.Named)
            named.push_back({name, p});
        std::sort(named.begin(), named.end());
        for (std::size_t k = 1; k < named.size(); ++k) {
            if (named[k].first == named[k - 1].first)
                points.Join(named[k].second, named[k - 1].second);
        }
    }
    std::vector<std::uint32_t> vertexOf(all.Points.size(), 0xFFFFFFFFu);
    for (std::uint32_t p = 0; p < all.Points.size(); ++p) {
        const std::uint32_t root = points.Root(p);
        if (vertexOf[root] == 0xFFFFFFFFu) {
            vertexOf[root] = static_cast<std::uint32_t>(graph.Points.size());
            graph.Points.push_back(all.Points[root].At);
        }
        vertexOf[p] = vertexOf[root];
    }
    return vertexOf;
}

// Each pair's pieces together, in the leaves' order, and the pairs in the
// order of the first square they have a piece in.
void AddPairs(const TLeafEdges &all, const std::vector<std::uint32_t> &vertexOf, const std::vector<TPlaneSite> &sites,
              bool euclidean, TBorderGraph &graph)
{
    std::vector<std::uint32_t> order(all.Pieces.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&all](std::uint32_t p, std::uint32_t q) {
        const TLeafPiece &a = all.Pieces[p], &b = all.Pieces[q];
        return a.First != b.First ? a.First < b.First : a.Second < b.Second;
    });
    std::vector<std::pair<std::size_t, std::size_t>> groups; // begin and end in `order`
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k;
        while (end < order.size() && all.Pieces[order[end]].First == all.Pieces[order[k]].First
               && all.Pieces[order[end]].Second == all.Pieces[order[k]].Second)
            ++end;
        groups.push_back({k, end});
        k = end;
    }
    std::sort(groups.begin(), groups.end(),
              [&order](const auto &a, const auto &b) { return order[a.first] < order[b.first]; });
    graph.Pairs.reserve(groups.size());
    for (const auto &[begin, end] : groups) {
        const TLeafPiece &head = all.Pieces[order[begin]];
        TPairBorder pair;
        pair.First = head.First;
        pair.Second = head.Second;
        if (euclidean) {
            const TPairCircle circle = PairCircle(sites[head.First], sites[head.Second], true);
            pair.Circle = circle.Circle;
            pair.CentreX = circle.CentreX;
            pair.CentreY = circle.CentreY;
            pair.Radius = circle.Radius;
            pair.Line = !circle.Circle;
        }
        for (std::size_t k = begin; k < end; ++k) {
            const TLeafPiece &piece = all.Pieces[order[k]];
            if (piece.Closed) {
                ++pair.WholeCircles;
                continue;
            }
            // A stretch runs between two points the exact order told apart,
            // and points are joined only where they are one.
            Q_ASSERT_X(vertexOf[piece.From] != vertexOf[piece.To] || piece.Arc, "AddPairs",
                       "a straight piece begins where it ends");
            pair.Pieces.push_back(
                TGraphPiece{vertexOf[piece.From], vertexOf[piece.To], piece.Arc, piece.Angle0, piece.Angle1});
            if (!all.Lines.empty())
                pair.Lines.push_back(all.Lines[order[k]]);
        }
        graph.Pairs.push_back(std::move(pair));
    }
}

// The frame round clockwise: its sides at y = 0 and x = width in the order of
// their coordinate, the others against it; and the vertices at its corners.
void AddFrame(const TLeafEdges &all, const std::vector<std::uint32_t> &vertexOf, const TPlaneRect &frame,
              TBorderGraph &graph)
{
    for (const TLeafFramePiece &piece : all.Frame) {
        const bool forward = piece.Side == 1 || piece.Side == 2;
        const std::uint32_t from = vertexOf[piece.From], to = vertexOf[piece.To];
        graph.Frame.push_back(TFramePiece{piece.Owner, forward ? from : to, forward ? to : from});
    }
    for (std::uint32_t p = 0; p < all.Points.size(); ++p) {
        const TLeafPoint &point = all.Points[p];
        for (std::uint32_t k = 0; k < point.Keys; ++k) {
            const TPointKey &key = all.Keys[point.FirstKey + k];
            if (key.Kind != TPointKey::TKind::Corner && key.Kind != TPointKey::TKind::Place)
                continue;
            const bool right = key.Value == frame.X1, bottom = key.Value2 == frame.Y1;
            if ((key.Value == frame.X0 || right) && (key.Value2 == frame.Y0 || bottom))
                graph.Corners[bottom ? (right ? 2 : 3) : (right ? 1 : 0)] = vertexOf[p];
        }
    }
}

} // namespace

TBorderGraph BuildLeafBorderGraph(const TSquareTree &tree, const std::vector<TPlaneSite> &sites, std::int32_t width,
                                  std::int32_t height, bool euclidean)
{
    const std::vector<TSquareTree::TLeaf> &leaves = tree.Leaves();
    const TPlaneRect frame{0, 0, static_cast<TExtended>(width), static_cast<TExtended>(height)};
    const std::size_t runs = (leaves.size() + Run - 1) / Run;
    std::vector<TLeafEdges> found(runs);
    ForEachInParallel(runs, WorkersFor(static_cast<double>(leaves.size()), LeavesPerThread),
                      [&](unsigned, std::size_t run) {
                          for (std::size_t k = run * Run; k < std::min(leaves.size(), (run + 1) * Run); ++k) {
                              const TSquareTree::TLeaf &leaf = leaves[k];
                              if (euclidean)
                                  EuclideanLeafEdges(sites, leaf.Candidates, leaf.Rect, frame, found[run]);
                              else
                                  ManhattanLeafEdges(sites, leaf.Candidates, leaf.Rect, frame, found[run]);
                          }
                      });
    const TLeafEdges all = Gather(found);
    TBorderGraph graph;
    const std::vector<std::uint32_t> vertexOf = JoinPoints(all, graph);
    AddPairs(all, vertexOf, sites, euclidean, graph);
    AddFrame(all, vertexOf, frame, graph);
    return graph;
}
