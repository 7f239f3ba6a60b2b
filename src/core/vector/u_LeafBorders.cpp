#include "vector/u_LeafBorders.h"

#include "base/u_FreedMemory.h"
#include "base/u_UnfilledAllocator.h"
#include "base/u_Workers.h"
#include "geometry/u_LeafEdges.h"
#include "geometry/u_ManhattanLeaf.h"
#include "geometry/u_PairCircle.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <numeric>
#include <span>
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
// Pieces are gathered on a second thread from some 2 ms of them.
constexpr double PiecesPerThread = 200000;
// Points are numbered on a second thread from some 2 ms of them.
constexpr double PointsPerThread = 500000;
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

    // The root of v's set, without shortening the way to it: for threads
    // that only read the union.
    std::uint32_t Find(std::uint32_t v) const
    {
        while (FParent[v] != v)
            v = FParent[v];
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

// Where the runs' names and points' places are kept, a pool of large blocks
// for each thread that traces: the two largest things the runs hold, given
// back each as a whole, in whole pages, as soon as the join is done with it.
struct TRunPools
{
    explicit TRunPools(unsigned workers)
    {
        for (unsigned k = 0; k < workers; ++k) {
            Keys.push_back(std::make_unique<std::pmr::monotonic_buffer_resource>(FirstBlock));
            At.push_back(std::make_unique<std::pmr::monotonic_buffer_resource>(FirstBlock));
        }
    }

    static constexpr std::size_t FirstBlock = std::size_t{1} << 16;
    std::vector<std::unique_ptr<std::pmr::monotonic_buffer_resource>> Keys, At;
};

// A copy of `items` in `pool`, which lives as long as the pool.
template <typename T>
std::span<const T> CopiedInto(std::pmr::memory_resource &pool, std::span<const T> items)
{
    if (items.empty())
        return {};
    T *copy = static_cast<T *>(pool.allocate(items.size_bytes(), alignof(T)));
    std::uninitialized_copy(items.begin(), items.end(), copy);
    return std::span<const T>(copy, items.size());
}

// A run of leaves' edges as they are kept until the points are joined: the
// names and each point's place in the pools, apart from where each point's
// names end; the rest as the leaves made it (Edges, whose Keys and Points
// stay empty), in vectors of their own size.
struct TTracedRun
{
    std::span<const TPointKey> Keys;
    std::span<const TPlanePoint> At;
    // Point p's names are Keys[KeysEnd[p - 1]] up to Keys[KeysEnd[p]].
    std::vector<std::uint32_t> KeysEnd;
    TLeafEdges Edges;

    std::uint32_t KeysBegin(std::uint32_t p) const { return p == 0 ? 0 : KeysEnd[p - 1]; }
};

// A run's edges from the scratch they were traced into, which is left empty.
TTracedRun Fitted(TLeafEdges &scratch, std::pmr::memory_resource &keyPool, std::pmr::memory_resource &atPool)
{
    TTracedRun run;
    run.Keys = CopiedInto(keyPool, std::span<const TPointKey>(scratch.Keys));
    thread_local std::vector<TPlanePoint> at;
    at.clear();
    run.KeysEnd.reserve(scratch.Points.size());
    for (const TLeafPoint &point : scratch.Points) {
        // Each point's names follow the point's before it.
        Q_ASSERT(point.Keys == 0 || point.FirstKey == (run.KeysEnd.empty() ? 0 : run.KeysEnd.back()));
        at.push_back(point.At);
        run.KeysEnd.push_back((run.KeysEnd.empty() ? 0 : run.KeysEnd.back()) + point.Keys);
    }
    run.At = CopiedInto(atPool, std::span<const TPlanePoint>(at));
    run.Edges.Pieces.assign(scratch.Pieces.begin(), scratch.Pieces.end());
    run.Edges.Angles.assign(scratch.Angles.begin(), scratch.Angles.end());
    run.Edges.Lines.assign(scratch.Lines.begin(), scratch.Lines.end());
    run.Edges.Frame.assign(scratch.Frame.begin(), scratch.Frame.end());
    run.Edges.Same.assign(scratch.Same.begin(), scratch.Same.end());
    run.Edges.Named.assign(std::make_move_iterator(scratch.Named.begin()),
                           std::make_move_iterator(scratch.Named.end()));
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
// point p is number Shift[r] + p.
struct TNumbering
{
    std::vector<std::uint32_t> Shift;
    std::size_t Points = 0;
};

TNumbering Number(const std::vector<TTracedRun> &found)
{
    TNumbering all;
    for (const TTracedRun &run : found) {
        all.Shift.push_back(static_cast<std::uint32_t>(all.Points));
        all.Points += run.At.size();
    }
    return all;
}

// What the graph takes over from the runs once their points are joined: the
// pieces, their angles and lines, and the stretches of the frame, with their
// ends in the points' one numbering.
// Sized a round at a time and filled on all processors (u_UnfilledAllocator.h).
template <typename T>
using TFilledLater = std::vector<T, TUnfilledAllocator<T>>;

struct TGathered
{
    TFilledLater<TLeafPiece> Pieces;
    TFilledLater<TArcAngles> Angles;
    TFilledLater<TManhattanLine> Lines;
    TFilledLater<TLeafFramePiece> Frame;
};

// Gathers the runs' pieces, giving back each run whole as soon as it is
// copied, so that what the runs held leaves whole pages free.
TGathered Gather(std::vector<TTracedRun> &found, const TNumbering &numbering)
{
    // Where each run's share begins in each array, then the runs copied in
    // parts on all processors.
    struct TPlaces
    {
        std::size_t Pieces = 0, Angles = 0, Lines = 0, Frame = 0;
    };
    std::vector<TPlaces> at(found.size() + 1);
    for (std::size_t r = 0; r < found.size(); ++r) {
        at[r + 1].Pieces = at[r].Pieces + found[r].Edges.Pieces.size();
        at[r + 1].Angles = at[r].Angles + found[r].Edges.Angles.size();
        at[r + 1].Lines = at[r].Lines + found[r].Edges.Lines.size();
        at[r + 1].Frame = at[r].Frame + found[r].Edges.Frame.size();
    }
    TGathered all;
    all.Pieces.reserve(at.back().Pieces);
    all.Angles.reserve(at.back().Angles);
    all.Lines.reserve(at.back().Lines);
    all.Frame.reserve(at.back().Frame);
    // In rounds, each round's share of the arrays touched only as it comes
    // and the runs it copied given back before the next: the copies never
    // stand beside all the runs.
    constexpr std::size_t Rounds = 8, PartsPerRound = 8;
    const std::size_t parts = std::min<std::size_t>(found.size(), Rounds * PartsPerRound);
    const unsigned workers = WorkersFor(static_cast<double>(at.back().Pieces) / Rounds, PiecesPerThread);
    // Worth the trims (some 0.1 ms each) from a megabyte a round.
    const bool giveBack = at.back().Pieces * sizeof(TLeafPiece) >= Rounds * (std::size_t{1} << 20);
    for (std::size_t first = 0; first < parts; first += PartsPerRound) {
        const std::size_t last = std::min(parts, first + PartsPerRound);
        const TPlaces &end = at[found.size() * last / parts];
        all.Pieces.resize(end.Pieces);
        all.Angles.resize(end.Angles);
        all.Lines.resize(end.Lines);
        all.Frame.resize(end.Frame);
        ForEachInParallel(last - first, workers, [&](unsigned, std::size_t k) {
            const std::size_t part = first + k;
            for (std::size_t r = found.size() * part / parts; r < found.size() * (part + 1) / parts; ++r) {
                TTracedRun &run = found[r];
                const std::uint32_t shift = numbering.Shift[r];
                const auto angleShift = static_cast<std::uint32_t>(at[r].Angles);
                TLeafPiece *piece = all.Pieces.data() + at[r].Pieces;
                for (TLeafPiece p : run.Edges.Pieces) {
                    p.From += shift;
                    p.To += shift;
                    p.Angles += angleShift;
                    *piece++ = p;
                }
                std::copy(run.Edges.Angles.begin(), run.Edges.Angles.end(), all.Angles.data() + at[r].Angles);
                std::copy(run.Edges.Lines.begin(), run.Edges.Lines.end(), all.Lines.data() + at[r].Lines);
                TLeafFramePiece *frame = all.Frame.data() + at[r].Frame;
                for (TLeafFramePiece p : run.Edges.Frame) {
                    p.From += shift;
                    p.To += shift;
                    *frame++ = p;
                }
                run = {};
            }
        });
        if (giveBack)
            ReturnFreedMemory();
    }
    return all;
}

// A bucket for a name, the same for equal names (a zero is hashed as +0).
std::size_t BucketOf(const TPointKey &key)
{
    std::uint64_t h = static_cast<std::uint64_t>(key.Kind) | static_cast<std::uint64_t>(key.Which + 1) << 8
                      | static_cast<std::uint64_t>(key.Vertical) << 16;
    for (const std::uint32_t word : key.Words)
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 56) % NameBuckets;
}

// Each point's vertex: points that share a name are one, and so are those a
// square proved equal. Adds the vertices to the graph, at the place of the
// first point of each.
std::vector<std::uint32_t> JoinPoints(std::vector<TTracedRun> &found, TRunPools &pools, const TNumbering &all,
                                      TBorderGraph &graph)
{
    TUnion points(all.Points);
    {
        // Equal names fall in one bucket (by a hash of the name), and the
        // buckets are sorted apart, a group of them at a time, so that only
        // one group's names are copied out at once. Joins commute: the sets,
        // and the smallest number of each, do not depend on the order they
        // come in.
        struct TNamed
        {
            TPointKey Key;
            std::uint32_t Point;
            auto operator<=>(const TNamed &) const = default;
        };
        // The runs in parts, each part's names counted by bucket and then
        // put in its place in one array, bucket after bucket, in the runs'
        // order: on all processors.
        const std::size_t parts = std::min<std::size_t>(found.size(), 64);
        const auto partRuns = [&](std::size_t part) {
            return std::pair{found.size() * part / parts, found.size() * (part + 1) / parts};
        };
        std::size_t keys = 0;
        for (const TTracedRun &run : found)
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
            for (const auto &[p, q] : found[r].Edges.Same)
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
            // Filled on all processors below, not first on this thread.
            std::vector<TNamed, TUnfilledAllocator<TNamed>> named(next);
            ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
                const auto [begin, end] = partRuns(part);
                std::size_t *place = &at[part * NameBuckets];
                for (std::size_t r = begin; r < end; ++r) {
                    const TTracedRun &run = found[r];
                    const std::uint8_t *bucket = &bucketOf[firstKey[r]];
                    for (std::uint32_t p = 0; p < run.At.size(); ++p) {
                        for (std::uint32_t key = run.KeysBegin(p); key < run.KeysEnd[p]; ++key) {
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
                    if (k[1].Key == k[0].Key)
                        joins[group + b].push_back({k[1].Point, k[0].Point});
                }
            });
            named = {};
            for (std::size_t b = group; b < group + BucketsAtOnce; ++b) {
                for (const auto &[p, q] : joins[b])
                    points.Join(p, q);
                joins[b] = {};
            }
        }
        for (TTracedRun &run : found)
            run.Keys = {};
        pools.Keys.clear();
    }
    ReturnFreedMemory();
    {
        std::vector<std::pair<std::string_view, std::uint32_t>> named;
        for (std::size_t r = 0; r < found.size(); ++r) {
            for (const auto &[name, p] : found[r].Edges.Named)
                named.push_back({name, all.Shift[r] + p});
        }
        std::sort(named.begin(), named.end());
        for (std::size_t k = 1; k < named.size(); ++k) {
            if (named[k].first == named[k - 1].first)
                points.Join(named[k].second, named[k - 1].second);
        }
    }
    // A set's root is its smallest number, so the sets are numbered in the
    // order of their roots, as they are first met: each point's root found
    // (the union no longer changes), the roots counted and numbered part by
    // part, and each point given its root's number, on all processors.
    const std::size_t parts = std::min<std::size_t>(found.size(), 64);
    const auto partRuns = [&](std::size_t part) {
        return std::pair{found.size() * part / parts, found.size() * (part + 1) / parts};
    };
    const unsigned workers = WorkersFor(static_cast<double>(all.Points), PointsPerThread);
    std::vector<std::uint32_t> vertexOf(all.Points);
    std::vector<std::size_t> roots(parts + 1, 0);
    ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
        const auto [begin, end] = partRuns(part);
        for (std::uint32_t point = all.Shift[begin]; point < (end < found.size() ? all.Shift[end] : all.Points);
             ++point) {
            vertexOf[point] = points.Find(point);
            roots[part + 1] += vertexOf[point] == point ? 1u : 0u;
        }
    });
    for (std::size_t part = 0; part < parts; ++part)
        roots[part + 1] += roots[part];
    graph.Points.resize(roots[parts]);
    std::vector<std::uint32_t> numberOf(all.Points);
    ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
        const auto [begin, end] = partRuns(part);
        auto next = static_cast<std::uint32_t>(roots[part]);
        for (std::size_t r = begin; r < end; ++r) {
            for (std::uint32_t p = 0; p < found[r].At.size(); ++p) {
                const std::uint32_t point = all.Shift[r] + p;
                if (vertexOf[point] == point) {
                    numberOf[point] = next;
                    graph.Points[next++] = found[r].At[p];
                }
            }
        }
    });
    ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
        const auto [begin, end] = partRuns(part);
        for (std::uint32_t point = all.Shift[begin]; point < (end < found.size() ? all.Shift[end] : all.Points);
             ++point)
            vertexOf[point] = numberOf[vertexOf[point]];
    });
    for (TTracedRun &run : found)
        run.At = {};
    pools.At.clear();
    return vertexOf;
}

// One pair's border from its pieces, all.Pieces[order[begin]] to
// all.Pieces[order[end - 1]], written to the graph's pieces from
// `firstPiece` on.
TPairBorder PairOf(const TGathered &all, const std::vector<std::uint32_t> &order, std::size_t begin, std::size_t end,
                   std::uint32_t firstPiece, const std::vector<std::uint32_t> &vertexOf,
                   const std::vector<TPlaneSite> &sites, bool euclidean, TBorderGraph &graph)
{
    const TLeafPiece &head = all.Pieces[order[begin]];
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
        const TLeafPiece &piece = all.Pieces[order[k]];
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
            graph.Angles[at] = all.Angles[piece.Angles];
        if (!all.Lines.empty())
            graph.Lines[at] = all.Lines[order[k]];
        ++at;
    }
    pair.Pieces = at - firstPiece;
    return pair;
}

// Each pair's pieces together, in the leaves' order, and the pairs in the
// order of the first square they have a piece in. On all processors: the
// pieces are put in slices by their pair's first site, stably; each slice
// sorted by pair and piece; each pair's run found with its first piece; and
// the pairs put in the order of their first pieces. The slices only share
// the work out: the order is that of the pairs' first pieces whatever they
// are.
void AddPairs(const TGathered &all, const std::vector<std::uint32_t> &vertexOf, const std::vector<TPlaneSite> &sites,
              bool euclidean, TBorderGraph &graph)
{
    constexpr std::size_t Slices = 64;
    using TItem = std::pair<std::uint64_t, std::uint32_t>; // the pair, First then Second; the piece
    const std::size_t pieces = all.Pieces.size();
    const unsigned workers = WorkersFor(static_cast<double>(pieces), PiecesPerThread);
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(pieces, 64));
    const auto partPieces = [&](std::size_t part) {
        return std::pair{static_cast<std::uint32_t>(pieces * part / parts),
                         static_cast<std::uint32_t>(pieces * (part + 1) / parts)};
    };
    const auto sliceOf = [&](const TLeafPiece &piece) {
        return static_cast<std::size_t>(std::uint64_t{piece.First} * Slices / sites.size());
    };
    // The slices, part after part within each: stable.
    std::vector<std::size_t> place(parts * Slices, 0); // part * Slices + slice
    ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
        const auto [begin, end] = partPieces(part);
        for (std::uint32_t p = begin; p < end; ++p)
            ++place[part * Slices + sliceOf(all.Pieces[p])];
    });
    std::vector<std::size_t> sliceStart(Slices + 1, 0);
    {
        std::size_t next = 0;
        for (std::size_t slice = 0; slice < Slices; ++slice) {
            sliceStart[slice] = next;
            for (std::size_t part = 0; part < parts; ++part) {
                const std::size_t count = place[part * Slices + slice];
                place[part * Slices + slice] = next;
                next += count;
            }
        }
        sliceStart[Slices] = next;
    }
    std::vector<TItem> items(pieces);
    ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
        const auto [begin, end] = partPieces(part);
        for (std::uint32_t p = begin; p < end; ++p) {
            const TLeafPiece &piece = all.Pieces[p];
            items[place[part * Slices + sliceOf(piece)]++] = {std::uint64_t{piece.First} << 32 | piece.Second, p};
        }
    });
    place = {};
    // Each slice by pair, each pair's pieces in the leaves' order; its pairs'
    // runs, with how many of their pieces are not whole circles.
    struct TRun
    {
        std::uint32_t Begin, End, Pieces;
    };
    std::vector<std::vector<TRun>> sliceRuns(Slices);
    ForEachInParallel(Slices, workers, [&](unsigned, std::size_t slice) {
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(sliceStart[slice]);
        const auto last = items.begin() + static_cast<std::ptrdiff_t>(sliceStart[slice + 1]);
        std::sort(first, last);
        for (std::size_t k = sliceStart[slice]; k < sliceStart[slice + 1];) {
            std::size_t end = k + 1;
            std::uint32_t open = all.Pieces[items[k].second].Closed ? 0u : 1u;
            for (; end < sliceStart[slice + 1] && items[end].first == items[k].first; ++end)
                open += all.Pieces[items[end].second].Closed ? 0u : 1u;
            sliceRuns[slice].push_back(TRun{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(end), open});
            k = end;
        }
    });
    // Each run by its first piece, then the runs in that order.
    std::vector<std::size_t> firstRun(Slices + 1, 0);
    for (std::size_t slice = 0; slice < Slices; ++slice)
        firstRun[slice + 1] = firstRun[slice] + sliceRuns[slice].size();
    std::vector<TRun> runs(firstRun[Slices]);
    constexpr std::uint32_t NoRun = 0xFFFFFFFFu;
    std::vector<std::uint32_t> runAt(pieces, NoRun);
    ForEachInParallel(Slices, workers, [&](unsigned, std::size_t slice) {
        for (std::size_t r = 0; r < sliceRuns[slice].size(); ++r) {
            const TRun &run = sliceRuns[slice][r];
            runs[firstRun[slice] + r] = run;
            runAt[items[run.Begin].second] = static_cast<std::uint32_t>(firstRun[slice] + r);
        }
        sliceRuns[slice] = {};
    });
    std::vector<std::size_t> partRuns(parts + 1, 0);
    ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
        const auto [begin, end] = partPieces(part);
        for (std::uint32_t p = begin; p < end; ++p)
            partRuns[part + 1] += runAt[p] != NoRun ? 1u : 0u;
    });
    for (std::size_t part = 0; part < parts; ++part)
        partRuns[part + 1] += partRuns[part];
    std::vector<TRun> groups(partRuns[parts]);
    ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
        const auto [begin, end] = partPieces(part);
        std::size_t next = partRuns[part];
        for (std::uint32_t p = begin; p < end; ++p) {
            if (runAt[p] != NoRun)
                groups[next++] = runs[runAt[p]];
        }
    });
    runAt = {};
    runs = {};
    std::vector<std::uint32_t> order(pieces);
    ForEachInParallel(parts, workers, [&](unsigned, std::size_t part) {
        const auto [begin, end] = partPieces(part);
        for (std::uint32_t k = begin; k < end; ++k)
            order[k] = items[k].second;
    });
    items = {};
    // Each pair's place among the graph's pieces: all its own but whole
    // circles.
    std::vector<std::uint32_t> firstPiece(groups.size() + 1, 0);
    for (std::size_t g = 0; g < groups.size(); ++g)
        firstPiece[g + 1] = firstPiece[g] + groups[g].Pieces;
    graph.Pieces.resize(firstPiece.back());
    if (!all.Angles.empty())
        graph.Angles.resize(firstPiece.back());
    if (!all.Lines.empty())
        graph.Lines.resize(firstPiece.back());
    graph.Pairs.resize(groups.size());
    ForEachInParallel((groups.size() + PairsPerTask - 1) / PairsPerTask,
                      WorkersFor(static_cast<double>(groups.size()), PairsPerThread), [&](unsigned, std::size_t task) {
                          for (std::size_t g = task * PairsPerTask;
                               g < std::min(groups.size(), (task + 1) * PairsPerTask); ++g)
                              graph.Pairs[g] = PairOf(all, order, groups[g].Begin, groups[g].End, firstPiece[g],
                                                      vertexOf, sites, euclidean, graph);
                      });
}

// The points at the frame's corners (0, 0), (w, 0), (w, h), (0, h), by
// their names, where the leaves have them.
std::array<std::uint32_t, 4> FrameCorners(const std::vector<TTracedRun> &found, const TNumbering &all,
                                          const TPlaneRect &frame)
{
    std::array<std::uint32_t, 4> corners{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    for (std::size_t r = 0; r < found.size(); ++r) {
        const TTracedRun &run = found[r];
        for (std::uint32_t p = 0; p < run.At.size(); ++p) {
            for (std::uint32_t k = run.KeysBegin(p); k < run.KeysEnd[p]; ++k) {
                const TPointKey &key = run.Keys[k];
                if (key.Kind != TPointKey::TKind::Corner && key.Kind != TPointKey::TKind::Place)
                    continue;
                const bool right = key.Value() == frame.X1, bottom = key.Value2() == frame.Y1;
                if ((key.Value() == frame.X0 || right) && (key.Value2() == frame.Y0 || bottom))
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

TBorderGraph BuildLeafBorderGraph(TSquareTree::TLeaves leaves, const std::vector<TPlaneSite> &sites, std::int32_t width,
                                  std::int32_t height, bool euclidean)
{
    const TPlaneRect frame{0, 0, static_cast<TExtended>(width), static_cast<TExtended>(height)};
    const std::size_t runs = (leaves.size() + Run - 1) / Run;
    std::vector<TTracedRun> found(runs);
    const unsigned workers = WorkersFor(static_cast<double>(leaves.size()), LeavesPerThread);
    TRunPools pools(workers);
    ForEachInParallel(runs, workers, [&](unsigned worker, std::size_t run) {
        thread_local TLeafEdges scratch;
        for (std::size_t k = run * Run; k < std::min(leaves.size(), (run + 1) * Run); ++k) {
            if (euclidean)
                EuclideanLeafEdges(sites, leaves.Candidates(k), leaves.Rect(k), frame, scratch);
            else
                ManhattanLeafEdges(sites, leaves.Candidates(k), leaves.Rect(k), frame, scratch);
        }
        found[run] = Fitted(scratch, *pools.Keys[worker], *pools.At[worker]);
    });
    // What is traced is all the rest needs: each step gives back what it
    // no longer needs as it goes.
    leaves = {};
    ReturnFreedMemory();
    const TNumbering numbering = Number(found);
    const std::array<std::uint32_t, 4> corners = FrameCorners(found, numbering, frame);
    TBorderGraph graph;
    const std::vector<std::uint32_t> vertexOf = JoinPoints(found, pools, numbering, graph);
    const TGathered all = Gather(found, numbering);
    found = {};
    ReturnFreedMemory();
    AddFrame(all, vertexOf, corners, graph);
    AddPairs(all, vertexOf, sites, euclidean, graph);
    return graph;
}
