#include "vector/u_LeafBorders.h"

#include "base/u_FreedMemory.h"
#include "base/u_Workers.h"
#include "geometry/u_LeafEdges.h"
#include "geometry/u_ManhattanLeaf.h"
#include "geometry/u_PairCircle.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <numeric>
#include <string_view>

namespace {

// Leaves are traced in runs, so that the threads do not take turns at every
// one; a second thread from about 4 ms of work.
constexpr std::size_t Run = 16;
constexpr double LeavesPerThread = 40;
// Pairs are made in tasks of a few thousand, and a second thread from some
// 2 ms of them; names are sorted in buckets, a second thread from some
// 3 ms of sorting.
constexpr std::size_t PairsPerTask = 4096;
constexpr double PairsPerThread = 20000;
constexpr std::size_t NameBuckets = 256;
constexpr double NamesPerThread = 50000;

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

// A run's edges in vectors of their own size, from the scratch they were
// traced into: what every run holds until the points are joined.
TLeafEdges Fitted(TLeafEdges &scratch)
{
    TLeafEdges run;
    run.Keys.assign(scratch.Keys.begin(), scratch.Keys.end());
    run.Points.assign(scratch.Points.begin(), scratch.Points.end());
    run.Pieces.assign(scratch.Pieces.begin(), scratch.Pieces.end());
    run.Lines.assign(scratch.Lines.begin(), scratch.Lines.end());
    run.Frame.assign(scratch.Frame.begin(), scratch.Frame.end());
    run.Same.assign(scratch.Same.begin(), scratch.Same.end());
    run.Named.assign(std::make_move_iterator(scratch.Named.begin()), std::make_move_iterator(scratch.Named.end()));
    scratch.Keys.clear();
    scratch.Points.clear();
    scratch.Pieces.clear();
    scratch.Lines.clear();
    scratch.Frame.clear();
    scratch.Same.clear();
    scratch.Named.clear();
    return run;
}

// The points of all runs in one numbering, in the leaves' order: run r's
// point p is number Shift[r] + p. The points and their names stay in the
// runs; the pieces and stretches of the frame, which the graph takes over,
// are gathered here with their ends in that numbering, each run's given back
// as soon as it is copied.
struct TGathered
{
    std::vector<std::uint32_t> Shift;
    std::size_t Points = 0;
    std::vector<TLeafPiece> Pieces;
    std::vector<TManhattanLine> Lines;
    std::vector<TLeafFramePiece> Frame;
};

TGathered Gather(std::vector<TLeafEdges> &found)
{
    TGathered all;
    std::size_t pieces = 0, lines = 0, frames = 0;
    for (const TLeafEdges &run : found) {
        all.Shift.push_back(static_cast<std::uint32_t>(all.Points));
        all.Points += run.Points.size();
        pieces += run.Pieces.size();
        lines += run.Lines.size();
        frames += run.Frame.size();
    }
    all.Pieces.reserve(pieces);
    all.Lines.reserve(lines);
    all.Frame.reserve(frames);
    for (std::size_t r = 0; r < found.size(); ++r) {
        TLeafEdges &run = found[r];
        const std::uint32_t shift = all.Shift[r];
        for (TLeafPiece piece : run.Pieces) {
            piece.From += shift;
            piece.To += shift;
            all.Pieces.push_back(piece);
        }
        all.Lines.insert(all.Lines.end(), run.Lines.begin(), run.Lines.end());
        for (TLeafFramePiece piece : run.Frame) {
            piece.From += shift;
            piece.To += shift;
            all.Frame.push_back(piece);
        }
        run.Pieces = {};
        run.Lines = {};
        run.Frame = {};
    }
    return all;
}

// A bucket for a name, the same for equal names (a zero is hashed as +0).
std::size_t BucketOf(const TPointKey &key)
{
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v); };
    std::uint64_t h = static_cast<std::uint64_t>(key.Kind) | static_cast<std::uint64_t>(key.Which + 1) << 8
                      | static_cast<std::uint64_t>(key.Vertical) << 16;
    for (const std::uint64_t part :
         {std::uint64_t{key.A}, std::uint64_t{key.B}, std::uint64_t{key.C}, bits(key.Value), bits(key.Value2)})
        h = (h ^ part) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 56) % NameBuckets;
}

// Each point's vertex: points that share a name are one, and so are those a
// square proved equal. Adds the vertices to the graph, at the place of the
// first point of each.
std::vector<std::uint32_t> JoinPoints(std::vector<TLeafEdges> &found, const TGathered &all, TBorderGraph &graph)
{
    TUnion points(all.Points);
    {
        // Equal names fall in one bucket (by a hash of the name), and the
        // buckets are sorted apart. Joins commute: the sets, and the smallest
        // number of each, do not depend on the order they come in.
        using TNamed = std::pair<TPointKey, std::uint32_t>;
        // The runs in parts, each part's names counted by bucket and then
        // put in its place in one array, bucket after bucket, in the runs'
        // order: on all processors.
        const std::size_t parts = std::min<std::size_t>(found.size(), 64);
        const auto partRuns = [&](std::size_t part) {
            return std::pair{found.size() * part / parts, found.size() * (part + 1) / parts};
        };
        std::size_t keys = 0;
        for (const TLeafEdges &run : found)
            keys += run.Keys.size();
        const unsigned workers = WorkersFor(static_cast<double>(keys), NamesPerThread);
        std::vector<std::size_t> at(parts * NameBuckets, 0); // part * NameBuckets + bucket
        ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
            const auto [begin, end] = partRuns(part);
            for (std::size_t r = begin; r < end; ++r) {
                for (const TPointKey &key : found[r].Keys)
                    ++at[part * NameBuckets + BucketOf(key)];
            }
        });
        std::vector<std::size_t> bucketStart(NameBuckets + 1, 0);
        {
            std::size_t next = 0;
            for (std::size_t b = 0; b < NameBuckets; ++b) {
                bucketStart[b] = next;
                for (std::size_t part = 0; part < parts; ++part) {
                    const std::size_t count = at[part * NameBuckets + b];
                    at[part * NameBuckets + b] = next;
                    next += count;
                }
            }
            bucketStart[NameBuckets] = next;
        }
        std::vector<TNamed> named(keys);
        ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
            const auto [begin, end] = partRuns(part);
            std::size_t *place = &at[part * NameBuckets];
            for (std::size_t r = begin; r < end; ++r) {
                const TLeafEdges &run = found[r];
                for (std::uint32_t p = 0; p < run.Points.size(); ++p) {
                    for (std::uint32_t k = 0; k < run.Points[p].Keys; ++k) {
                        const TPointKey &key = run.Keys[run.Points[p].FirstKey + k];
                        named[place[BucketOf(key)]++] = {key, all.Shift[r] + p};
                    }
                }
            }
        });
        for (std::size_t r = 0; r < found.size(); ++r) {
            for (const auto &[p, q] : found[r].Same)
                points.Join(all.Shift[r] + p, all.Shift[r] + q);
        }
        for (TLeafEdges &run : found)
            run.Keys = {};
        std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> joins(NameBuckets);
        ForEachInParallel(NameBuckets, workers, [&](unsigned, std::size_t b) {
            const auto first = named.begin() + static_cast<std::ptrdiff_t>(bucketStart[b]);
            const auto last = named.begin() + static_cast<std::ptrdiff_t>(bucketStart[b + 1]);
            std::sort(first, last);
            for (auto k = first; k != last && k + 1 != last; ++k) {
                if (k[1].first == k[0].first)
                    joins[b].push_back({k[1].second, k[0].second});
            }
        });
        named = {};
        for (const auto &bucket : joins) {
            for (const auto &[p, q] : bucket)
                points.Join(p, q);
        }
    }
    ReturnFreedMemory();
    {
        std::vector<std::pair<std::string_view, std::uint32_t>> named;
        for (std::size_t r = 0; r < found.size(); ++r) {
            for (const auto &[name, p] : found[r].Named)
                named.push_back({name, all.Shift[r] + p});
        }
        std::sort(named.begin(), named.end());
        for (std::size_t k = 1; k < named.size(); ++k) {
            if (named[k].first == named[k - 1].first)
                points.Join(named[k].second, named[k - 1].second);
        }
    }
    // A set's root is its smallest number, so the first of its points met
    // in order is the root itself.
    std::vector<std::uint32_t> vertexOf(all.Points, 0xFFFFFFFFu);
    for (std::size_t r = 0; r < found.size(); ++r) {
        for (std::uint32_t p = 0; p < found[r].Points.size(); ++p) {
            const std::uint32_t point = all.Shift[r] + p, root = points.Root(point);
            if (vertexOf[root] == 0xFFFFFFFFu) {
                Q_ASSERT(root == point);
                vertexOf[root] = static_cast<std::uint32_t>(graph.Points.size());
                graph.Points.push_back(found[r].Points[p].At);
            }
            vertexOf[point] = vertexOf[root];
        }
    }
    return vertexOf;
}

// One pair's border from its pieces, order[begin] to order[end - 1].
TPairBorder PairOf(const TGathered &all, const std::vector<std::uint32_t> &order, std::size_t begin, std::size_t end,
                   const std::vector<std::uint32_t> &vertexOf, const std::vector<TPlaneSite> &sites, bool euclidean)
{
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
    return pair;
}

// The pieces' pairs with their numbers, stably in the order of the part of
// the pair `part` takes (below `keys`): a counting sort.
template <typename Part>
void CountingSort(std::vector<std::pair<std::uint64_t, std::uint32_t>> &items, std::size_t keys, const Part &part)
{
    std::vector<std::uint32_t> start(keys + 1, 0);
    for (const auto &item : items)
        ++start[part(item.first) + 1];
    for (std::size_t k = 0; k < keys; ++k)
        start[k + 1] += start[k];
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted(items.size());
    for (const auto &item : items)
        sorted[start[part(item.first)]++] = item;
    items.swap(sorted);
}

// Each pair's pieces together, in the leaves' order, and the pairs in the
// order of the first square they have a piece in.
void AddPairs(const TGathered &all, const std::vector<std::uint32_t> &vertexOf, const std::vector<TPlaneSite> &sites,
              bool euclidean, TBorderGraph &graph)
{
    // By the pair: by Second, then stably by First, so each pair's pieces
    // keep the leaves' order.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> items(all.Pieces.size());
    for (std::uint32_t p = 0; p < all.Pieces.size(); ++p)
        items[p] = {std::uint64_t{all.Pieces[p].First} << 32 | all.Pieces[p].Second, p};
    CountingSort(items, sites.size(), [](std::uint64_t pair) { return static_cast<std::uint32_t>(pair); });
    CountingSort(items, sites.size(), [](std::uint64_t pair) { return static_cast<std::uint32_t>(pair >> 32); });
    std::vector<std::uint32_t> order(items.size());
    for (std::size_t k = 0; k < items.size(); ++k)
        order[k] = items[k].second;
    // Each pair's run in `order`, whose first piece is its first in the
    // leaves' order; the pairs taken in the order of those pieces.
    std::vector<std::uint32_t> groupAt(all.Pieces.size(), 0xFFFFFFFFu);
    std::vector<std::pair<std::size_t, std::size_t>> runs; // begin and end in `order`
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k + 1;
        while (end < order.size() && items[end].first == items[k].first)
            ++end;
        groupAt[order[k]] = static_cast<std::uint32_t>(runs.size());
        runs.push_back({k, end});
        k = end;
    }
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    groups.reserve(runs.size());
    for (const std::uint32_t g : groupAt) {
        if (g != 0xFFFFFFFFu)
            groups.push_back(runs[g]);
    }
    graph.Pairs.resize(groups.size());
    ForEachInParallel(
        (groups.size() + PairsPerTask - 1) / PairsPerTask,
        WorkersFor(static_cast<double>(groups.size()), PairsPerThread), [&](unsigned, std::size_t task) {
            for (std::size_t g = task * PairsPerTask; g < std::min(groups.size(), (task + 1) * PairsPerTask); ++g)
                graph.Pairs[g] = PairOf(all, order, groups[g].first, groups[g].second, vertexOf, sites, euclidean);
        });
}

// The points at the frame's corners (0, 0), (w, 0), (w, h), (0, h), by
// their names, where the leaves have them.
std::array<std::uint32_t, 4> FrameCorners(const std::vector<TLeafEdges> &found, const TGathered &all,
                                          const TPlaneRect &frame)
{
    std::array<std::uint32_t, 4> corners{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    for (std::size_t r = 0; r < found.size(); ++r) {
        const TLeafEdges &run = found[r];
        for (std::uint32_t p = 0; p < run.Points.size(); ++p) {
            const TLeafPoint &point = run.Points[p];
            for (std::uint32_t k = 0; k < point.Keys; ++k) {
                const TPointKey &key = run.Keys[point.FirstKey + k];
                if (key.Kind != TPointKey::TKind::Corner && key.Kind != TPointKey::TKind::Place)
                    continue;
                const bool right = key.Value == frame.X1, bottom = key.Value2 == frame.Y1;
                if ((key.Value == frame.X0 || right) && (key.Value2 == frame.Y0 || bottom))
                    corners[bottom ? (right ? 2 : 3) : (right ? 1 : 0)] = all.Shift[r] + p;
            }
        }
    }
    return corners;
}

// The frame round clockwise: its sides at y = 0 and x = width in the order of
// their coordinate, the others against it; and the vertices at its corners.
void AddFrame(const TGathered &all, const std::vector<std::uint32_t> &vertexOf,
              const std::array<std::uint32_t, 4> &corners, TBorderGraph &graph)
{
    for (const TLeafFramePiece &piece : all.Frame) {
        const bool forward = piece.Side == 1 || piece.Side == 2;
        const std::uint32_t from = vertexOf[piece.From], to = vertexOf[piece.To];
        graph.Frame.push_back(TFramePiece{piece.Owner, forward ? from : to, forward ? to : from});
    }
    for (std::size_t c = 0; c < 4; ++c) {
        if (corners[c] != 0xFFFFFFFFu)
            graph.Corners[c] = vertexOf[corners[c]];
    }
}

} // namespace

TBorderGraph BuildLeafBorderGraph(std::vector<TSquareTree::TLeaf> leaves, const std::vector<TPlaneSite> &sites,
                                  std::int32_t width, std::int32_t height, bool euclidean)
{
    const TPlaneRect frame{0, 0, static_cast<TExtended>(width), static_cast<TExtended>(height)};
    const std::size_t runs = (leaves.size() + Run - 1) / Run;
    std::vector<TLeafEdges> found(runs);
    ForEachInParallel(runs, WorkersFor(static_cast<double>(leaves.size()), LeavesPerThread),
                      [&](unsigned, std::size_t run) {
                          thread_local TLeafEdges scratch;
                          for (std::size_t k = run * Run; k < std::min(leaves.size(), (run + 1) * Run); ++k) {
                              const TSquareTree::TLeaf &leaf = leaves[k];
                              if (euclidean)
                                  EuclideanLeafEdges(sites, leaf.Candidates, leaf.Rect, frame, scratch);
                              else
                                  ManhattanLeafEdges(sites, leaf.Candidates, leaf.Rect, frame, scratch);
                          }
                          found[run] = Fitted(scratch);
                      });
    // What is traced is all the rest needs: each step gives back what it
    // no longer needs as it goes.
    leaves = {};
    ReturnFreedMemory();
    const TGathered all = Gather(found);
    const std::array<std::uint32_t, 4> corners = FrameCorners(found, all, frame);
    TBorderGraph graph;
    const std::vector<std::uint32_t> vertexOf = JoinPoints(found, all, graph);
    found = {};
    ReturnFreedMemory();
    AddFrame(all, vertexOf, corners, graph);
    AddPairs(all, vertexOf, sites, euclidean, graph);
    return graph;
}
