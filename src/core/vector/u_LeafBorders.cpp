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
constexpr std::size_t BucketsAtOnce = 32;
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
    run.Angles.assign(scratch.Angles.begin(), scratch.Angles.end());
    run.Lines.assign(scratch.Lines.begin(), scratch.Lines.end());
    run.Frame.assign(scratch.Frame.begin(), scratch.Frame.end());
    run.Same.assign(scratch.Same.begin(), scratch.Same.end());
    run.Named.assign(std::make_move_iterator(scratch.Named.begin()), std::make_move_iterator(scratch.Named.end()));
    scratch.Keys.clear();
    scratch.Points.clear();
    scratch.Pieces.clear();
    scratch.Angles.clear();
    scratch.Lines.clear();
    scratch.Frame.clear();
    scratch.Same.clear();
    scratch.Named.clear();
    return run;
}

// The points of all runs in one numbering, in the leaves' order: run r's
// point p is number Shift[r] + p; and so are the pieces, run r's piece k
// number PieceShift[r] + k. The pieces and stretches of the frame stay in
// the runs, their ends renumbered there.
struct TGathered
{
    std::vector<std::uint32_t> Shift;
    std::size_t Points = 0;
    std::vector<std::uint32_t> PieceShift;
    std::size_t Pieces = 0;
};

TGathered Gather(std::vector<TLeafEdges> &found)
{
    TGathered all;
    for (TLeafEdges &run : found) {
        const auto shift = static_cast<std::uint32_t>(all.Points);
        all.Shift.push_back(shift);
        all.PieceShift.push_back(static_cast<std::uint32_t>(all.Pieces));
        all.Points += run.Points.size();
        all.Pieces += run.Pieces.size();
        for (TLeafPiece &piece : run.Pieces) {
            piece.From += shift;
            piece.To += shift;
        }
        for (TLeafFramePiece &piece : run.Frame) {
            piece.From += shift;
            piece.To += shift;
        }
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
        // buckets are sorted apart, a group of them at a time, so that only
        // one group's names are copied out at once. Joins commute: the sets,
        // and the smallest number of each, do not depend on the order they
        // come in.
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
        // Each name's bucket, in the runs' order of the names.
        std::vector<std::uint8_t> bucketOf(keys);
        std::vector<std::size_t> firstKey(found.size() + 1, 0);
        for (std::size_t r = 0; r < found.size(); ++r)
            firstKey[r + 1] = firstKey[r] + found[r].Keys.size();
        std::vector<std::size_t> at(parts * NameBuckets, 0); // part * NameBuckets + bucket
        ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
            const auto [begin, end] = partRuns(part);
            for (std::size_t r = begin; r < end; ++r) {
                std::uint8_t *bucket = &bucketOf[firstKey[r]];
                for (const TPointKey &key : found[r].Keys) {
                    *bucket = static_cast<std::uint8_t>(BucketOf(key));
                    ++at[part * NameBuckets + *bucket++];
                }
            }
        });
        for (std::size_t r = 0; r < found.size(); ++r) {
            for (const auto &[p, q] : found[r].Same)
                points.Join(all.Shift[r] + p, all.Shift[r] + q);
        }
        std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> joins(NameBuckets);
        for (std::size_t group = 0; group < NameBuckets; group += BucketsAtOnce) {
            // The group's buckets' places in one array, part after part
            // within each bucket.
            std::vector<std::size_t> bucketStart(BucketsAtOnce + 1, 0);
            std::size_t next = 0;
            for (std::size_t b = 0; b < BucketsAtOnce; ++b) {
                bucketStart[b] = next;
                for (std::size_t part = 0; part < parts; ++part) {
                    std::size_t &place = at[part * NameBuckets + group + b];
                    const std::size_t count = place;
                    place = next;
                    next += count;
                }
            }
            bucketStart[BucketsAtOnce] = next;
            std::vector<TNamed> named(next);
            ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
                const auto [begin, end] = partRuns(part);
                std::size_t *place = &at[part * NameBuckets];
                for (std::size_t r = begin; r < end; ++r) {
                    const TLeafEdges &run = found[r];
                    const std::uint8_t *bucket = &bucketOf[firstKey[r]];
                    for (std::uint32_t p = 0; p < run.Points.size(); ++p) {
                        for (std::uint32_t k = 0; k < run.Points[p].Keys; ++k) {
                            const std::uint32_t key = run.Points[p].FirstKey + k;
                            const std::size_t b = bucket[key];
                            if (b - group < BucketsAtOnce)
                                named[place[b]++] = {run.Keys[key], all.Shift[r] + p};
                        }
                    }
                }
            });
            ForEachInParallel(BucketsAtOnce, workers, [&](unsigned, std::size_t b) {
                const auto first = named.begin() + static_cast<std::ptrdiff_t>(bucketStart[b]);
                const auto last = named.begin() + static_cast<std::ptrdiff_t>(bucketStart[b + 1]);
                std::sort(first, last);
                for (auto k = first; k != last && k + 1 != last; ++k) {
                    if (k[1].first == k[0].first)
                        joins[group + b].push_back({k[1].second, k[0].second});
                }
            });
        }
        for (TLeafEdges &run : found)
            run.Keys = {};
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

// A piece with its pair, as the pieces are sorted by pair.
struct TPieceItem
{
    std::uint64_t Pair;
    std::uint32_t Run, Piece;
};

// One pair's border from its pieces, items[begin] to items[end - 1], written
// to the graph's pieces from `firstPiece` on.
TPairBorder PairOf(const std::vector<TLeafEdges> &found, const std::vector<TPieceItem> &items, std::size_t begin,
                   std::size_t end, std::uint32_t firstPiece, const std::vector<std::uint32_t> &vertexOf,
                   const std::vector<TPlaneSite> &sites, bool euclidean, TBorderGraph &graph)
{
    const TLeafPiece &head = found[items[begin].Run].Pieces[items[begin].Piece];
    TPairBorder pair;
    pair.First = head.First;
    pair.Second = head.Second;
    pair.FirstPiece = firstPiece;
    if (euclidean) {
        pair.Circle = PairCircle(sites[head.First], sites[head.Second], true).Circle;
        pair.Line = !pair.Circle;
    }
    std::uint32_t at = firstPiece;
    for (std::size_t k = begin; k < end; ++k) {
        const TLeafEdges &run = found[items[k].Run];
        const TLeafPiece &piece = run.Pieces[items[k].Piece];
        if (piece.Closed) {
            ++pair.WholeCircles;
            continue;
        }
        // A stretch runs between two points the exact order told apart,
        // and points are joined only where they are one.
        Q_ASSERT_X(vertexOf[piece.From] != vertexOf[piece.To] || piece.Arc, "AddPairs",
                   "a straight piece begins where it ends");
        graph.Pieces[at] = TGraphPiece{vertexOf[piece.From], vertexOf[piece.To]};
        if (piece.Arc)
            graph.Angles[at] = run.Angles[piece.Angles];
        if (!run.Lines.empty())
            graph.Lines[at] = run.Lines[items[k].Piece];
        ++at;
    }
    pair.Pieces = at - firstPiece;
    return pair;
}

// The pieces stably in the order of the part of their pair `part` takes
// (below `keys`): a counting sort.
template <typename Part>
void CountingSort(std::vector<TPieceItem> &items, std::size_t keys, const Part &part)
{
    std::vector<std::uint32_t> start(keys + 1, 0);
    for (const TPieceItem &item : items)
        ++start[part(item.Pair) + 1];
    for (std::size_t k = 0; k < keys; ++k)
        start[k + 1] += start[k];
    std::vector<TPieceItem> sorted(items.size());
    for (const TPieceItem &item : items)
        sorted[start[part(item.Pair)]++] = item;
    items.swap(sorted);
}

// Each pair's pieces together, in the leaves' order, and the pairs in the
// order of the first square they have a piece in.
void AddPairs(const std::vector<TLeafEdges> &found, const TGathered &all, const std::vector<std::uint32_t> &vertexOf,
              const std::vector<TPlaneSite> &sites, bool euclidean, TBorderGraph &graph)
{
    std::vector<TPieceItem> items;
    items.reserve(all.Pieces);
    bool arcs = false, lines = false;
    for (std::uint32_t r = 0; r < found.size(); ++r) {
        const TLeafEdges &run = found[r];
        for (std::uint32_t k = 0; k < run.Pieces.size(); ++k)
            items.push_back(TPieceItem{std::uint64_t{run.Pieces[k].First} << 32 | run.Pieces[k].Second, r, k});
        arcs = arcs || !run.Angles.empty();
        lines = lines || !run.Lines.empty();
    }
    // By the pair: by Second, then stably by First, so each pair's pieces
    // keep the leaves' order.
    CountingSort(items, sites.size(), [](std::uint64_t pair) { return static_cast<std::uint32_t>(pair); });
    CountingSort(items, sites.size(), [](std::uint64_t pair) { return static_cast<std::uint32_t>(pair >> 32); });
    // Each pair's run in `items`, whose first piece is its first in the
    // leaves' order; the pairs taken in the order of those pieces.
    std::vector<std::uint32_t> groupAt(all.Pieces, 0xFFFFFFFFu);
    std::vector<std::pair<std::size_t, std::size_t>> runs; // begin and end in `items`
    for (std::size_t k = 0; k < items.size();) {
        std::size_t end = k + 1;
        while (end < items.size() && items[end].Pair == items[k].Pair)
            ++end;
        groupAt[all.PieceShift[items[k].Run] + items[k].Piece] = static_cast<std::uint32_t>(runs.size());
        runs.push_back({k, end});
        k = end;
    }
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    groups.reserve(runs.size());
    for (const std::uint32_t g : groupAt) {
        if (g != 0xFFFFFFFFu)
            groups.push_back(runs[g]);
    }
    groupAt = {};
    runs = {};
    // Each pair's place among the graph's pieces: all its own but whole
    // circles.
    std::vector<std::uint32_t> firstPiece(groups.size() + 1, 0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::uint32_t count = 0;
        for (std::size_t k = groups[g].first; k < groups[g].second; ++k)
            count += found[items[k].Run].Pieces[items[k].Piece].Closed ? 0u : 1u;
        firstPiece[g + 1] = firstPiece[g] + count;
    }
    graph.Pieces.resize(firstPiece.back());
    if (arcs)
        graph.Angles.resize(firstPiece.back());
    if (lines)
        graph.Lines.resize(firstPiece.back());
    graph.Pairs.resize(groups.size());
    ForEachInParallel((groups.size() + PairsPerTask - 1) / PairsPerTask,
                      WorkersFor(static_cast<double>(groups.size()), PairsPerThread), [&](unsigned, std::size_t task) {
                          for (std::size_t g = task * PairsPerTask;
                               g < std::min(groups.size(), (task + 1) * PairsPerTask); ++g)
                              graph.Pairs[g] = PairOf(found, items, groups[g].first, groups[g].second, firstPiece[g],
                                                      vertexOf, sites, euclidean, graph);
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
void AddFrame(const std::vector<TLeafEdges> &found, const std::vector<std::uint32_t> &vertexOf,
              const std::array<std::uint32_t, 4> &corners, TBorderGraph &graph)
{
    for (const TLeafEdges &run : found) {
        for (const TLeafFramePiece &piece : run.Frame) {
            const bool forward = piece.Side == 1 || piece.Side == 2;
            const std::uint32_t from = vertexOf[piece.From], to = vertexOf[piece.To];
            graph.Frame.push_back(TFramePiece{piece.Owner, forward ? from : to, forward ? to : from});
        }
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
    for (TLeafEdges &run : found) {
        run.Points = {};
        run.Same = {};
        run.Named = {};
    }
    ReturnFreedMemory();
    AddFrame(found, vertexOf, corners, graph);
    AddPairs(found, all, vertexOf, sites, euclidean, graph);
    found = {};
    ReturnFreedMemory();
    return graph;
}
