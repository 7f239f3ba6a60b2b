#include "vector/u_PointGroups.h"

#include "base/u_Workers.h"
#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// An end by the bucket of side SamePoint it lies in.
struct TBucketKey
{
    std::int64_t I, J;
    std::uint32_t Point;
    bool operator<(const TBucketKey &o) const { return I != o.I ? I < o.I : J != o.J ? J < o.J : Point < o.Point; }
};

// Sorting takes some 50 ns a key: a second thread from about 5 ms.
constexpr double KeysPerThread = 100000;

} // namespace

// Ends closer than SamePoint lie in one bucket of that side or in neighbouring
// ones. With the ends in bucket order, an end is compared with those after it
// in its own column of buckets (its bucket and the next) and with those of the
// three neighbouring buckets in the next column, found by a pointer that only
// moves forward: every neighbouring pair is looked at once, without a search.
TPointGroups::TGroups TPointGroups::Join(TExtended width, TExtended height)
{
    FParent.resize(FPoints.size());
    std::iota(FParent.begin(), FParent.end(), 0u);
    std::vector<TBucketKey> sorted(FPoints.size());
    for (std::uint32_t v = 0; v < FPoints.size(); ++v) {
        sorted[v] = TBucketKey{static_cast<std::int64_t>(std::floor(FPoints[v].X / Tolerance::SamePoint)),
                               static_cast<std::int64_t>(std::floor(FPoints[v].Y / Tolerance::SamePoint)), v};
    }
    SortInParallel(sorted.begin(), sorted.end(), WorkersFor(static_cast<double>(sorted.size()), KeysPerThread),
                   std::less<>());
    const auto join = [&](const TBucketKey &a, const TBucketKey &b) {
        const TPlanePoint &p = FPoints[a.Point], &q = FPoints[b.Point];
        if (std::fabs(q.X - p.X) <= Tolerance::SamePoint && std::fabs(q.Y - p.Y) <= Tolerance::SamePoint)
            FParent[Root(b.Point)] = Root(a.Point);
    };
    std::size_t nextColumn = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const TBucketKey &key = sorted[k];
        for (std::size_t m = k + 1; m < sorted.size() && sorted[m].I == key.I && sorted[m].J <= key.J + 1; ++m)
            join(key, sorted[m]);
        const TBucketKey first{key.I + 1, key.J - 1, 0};
        while (nextColumn < sorted.size() && sorted[nextColumn] < first)
            ++nextColumn;
        for (std::size_t m = nextColumn; m < sorted.size() && sorted[m].I == key.I + 1 && sorted[m].J <= key.J + 1; ++m)
            join(key, sorted[m]);
    }

    // A group's place is summed where its standing end is kept, from zero
    // in the order of the ends; a group of one keeps its end as it is.
    TGroups g{std::vector<std::uint32_t>(FPoints.size()), FPoints};
    std::vector<std::uint32_t> count(FPoints.size(), 0);
    for (std::uint32_t v = 0; v < FPoints.size(); ++v)
        ++count[g.Root[v] = Root(v)];
    for (std::uint32_t v = 0; v < FPoints.size(); ++v) {
        if (count[v] > 1)
            g.Points[v] = {0, 0};
    }
    for (std::uint32_t v = 0; v < FPoints.size(); ++v) {
        const std::uint32_t r = g.Root[v];
        if (count[r] > 1) {
            g.Points[r].X += FPoints[v].X;
            g.Points[r].Y += FPoints[v].Y;
        }
    }
    for (std::uint32_t v = 0; v < FPoints.size(); ++v) {
        if (count[v] > 1)
            g.Points[v] = {g.Points[v].X / count[v], g.Points[v].Y / count[v]};
    }
    for (std::uint32_t v = 0; v < FPoints.size(); ++v) {
        TPlanePoint &p = g.Points[g.Root[v]];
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

std::uint32_t TPointGroups::Root(std::uint32_t v)
{
    while (FParent[v] != v)
        v = FParent[v] = FParent[FParent[v]];
    return v;
}
