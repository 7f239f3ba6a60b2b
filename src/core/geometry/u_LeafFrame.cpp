#include "geometry/u_LeafFrame.h"

#include "predicates/u_ConicOrder.h"

#include <algorithm>

namespace {

// A point on a side of the square, by what makes it: a corner of the square
// (its offset from the centre, exact), or the crossing of pair (I, J)'s
// border with the side's line.
struct TSidePoint
{
    std::uint32_t Point;
    bool Corner;
    TExtended X = 0, Y = 0;
    std::size_t I = 0, J = 0;
    int Which = 0;
};

class TSideTrace
{
public:
    TSideTrace(const std::vector<TLocalSite> &local, std::span<const std::uint32_t> candidates,
               const TLeafConics &conics, bool vertical, TExtended line)
        : FLocal(local), FCandidates(candidates), FConics(conics), FVertical(vertical), FLine(line)
    {}

    template <typename T>
    TRootPointOf<T> Point(const TSidePoint &p) const
    {
        if (p.Corner)
            return {T(p.X), T(0), T(p.Y), T(0), T(1), T(0)};
        const TConicOf<T> q = FConics.Get<T>(p.I, p.J);
        const TSign signA = ConicSignA(FLocal[p.I], FLocal[p.J]);
        TSign across = TSign::Zero;
        if (signA == TSign::Zero)
            across = FilteredSign([&]<typename U>() {
                const TConicOf<U> r = FConics.Get<U>(p.I, p.J);
                return FVertical ? r.By : r.Bx;
            });
        return AxisCrossing<T>(q, signA, across, FVertical, FLine, p.Which);
    }

    // Negative when p lies before q along the side.
    TSign Order(const TSidePoint &p, const TSidePoint &q) const
    {
        return -FilteredSign([&]<typename T>() {
            return AlongDifference(T(FVertical ? 0 : 1), T(FVertical ? 1 : 0), Point<T>(q), Point<T>(p));
        });
    }

    // The candidate lowest just after p along the side, by place.
    std::size_t OwnerAfter(const TSidePoint &p) const
    {
        std::size_t best = 0;
        for (std::size_t s = 1; s < FCandidates.size(); ++s) {
            if (Before(s, best, p))
                best = s;
        }
        return best;
    }

private:
    // Whether s is lower than t just after p: by Q_st (positive where s's
    // weighted distance is the larger), its slope along the side and its
    // curvature, the first that is not zero; with negative factors the
    // larger magnitude wins.
    bool Before(std::size_t s, std::size_t t, const TSidePoint &p) const
    {
        const bool positive = FLocal.front().Factor > 0;
        const auto lower = [positive](TSign q) { return positive ? q == TSign::Negative : q == TSign::Positive; };
        const TSign value = FilteredSign([&]<typename T>() { return ConicAtPoint(FConics.Get<T>(s, t), Point<T>(p)); });
        if (value != TSign::Zero)
            return lower(value);
        const TSign slope = FilteredSign([&]<typename T>() {
            // (2 A p + B).u, times Den.
            const TConicOf<T> q = FConics.Get<T>(s, t);
            const TRootPointOf<T> at = Point<T>(p);
            const T &a0 = FVertical ? at.Y0 : at.X0, &a1 = FVertical ? at.Y1 : at.X1;
            const T &b = FVertical ? q.By : q.Bx;
            return TRootSumOf<T>{T(2) * q.A * a0 + b * at.Den, T(2) * q.A * a1, at.D};
        });
        if (slope != TSign::Zero)
            return lower(slope);
        const TSign curvature = ConicSignA(FLocal[s], FLocal[t]);
        if (curvature != TSign::Zero)
            return lower(curvature);
        return s < t;
    }

    const std::vector<TLocalSite> &FLocal;
    std::span<const std::uint32_t> FCandidates;
    const TLeafConics &FConics;
    bool FVertical;
    TExtended FLine;
};

} // namespace

void AddLeafFrame(const std::vector<TLocalSite> &local, std::span<const std::uint32_t> candidates,
                  const TLeafConics &conics, const TPlaneRect &square, const TPlaneRect &frame,
                  std::uint32_t firstPoint, TLeafEdges &out)
{
    const TExtended mx = (square.X0 + square.X1) / 2, my = (square.Y0 + square.Y1) / 2;
    struct TFrameSide
    {
        bool On, Vertical;
        TExtended Line; // in the picture's coordinates
        std::uint8_t Side;
    };
    const TFrameSide sides[4] = {{square.X0 == frame.X0, true, square.X0, 0},
                                 {square.X1 == frame.X1, true, square.X1, 1},
                                 {square.Y0 == frame.Y0, false, square.Y0, 2},
                                 {square.Y1 == frame.Y1, false, square.Y1, 3}};
    const std::uint32_t lastPoint = static_cast<std::uint32_t>(out.Points.size());
    // The square's corners on the frame, each once.
    const auto corner = [&](TExtended x, TExtended y) {
        for (std::uint32_t p = lastPoint; p < out.Points.size(); ++p) {
            if (out.Points[p].At.X == x && out.Points[p].At.Y == y)
                return p;
        }
        const TPointKey key = TPointKey::At(TPointKey::TKind::Corner, static_cast<double>(x), static_cast<double>(y));
        out.Points.push_back(TLeafPoint{{x, y}, static_cast<std::uint32_t>(out.Keys.size()), 1});
        out.Keys.push_back(key);
        return static_cast<std::uint32_t>(out.Points.size() - 1);
    };
    std::vector<TSidePoint> points;
    std::vector<std::size_t> order;
    for (const TFrameSide &side : sides) {
        if (!side.On)
            continue;
        const TExtended line = side.Line - (side.Vertical ? mx : my);
        const TSideTrace trace(local, candidates, conics, side.Vertical, line);
        // Its two ends, then every point of the square's edges on its line.
        points.clear();
        const TExtended low = side.Vertical ? square.Y0 : square.X0, high = side.Vertical ? square.Y1 : square.X1;
        for (const TExtended end : {low, high}) {
            const TExtended x = side.Vertical ? side.Line : end, y = side.Vertical ? end : side.Line;
            points.push_back(TSidePoint{corner(x, y), true, x - mx, y - my});
        }
        for (std::uint32_t p = firstPoint; p < lastPoint; ++p) {
            const TLeafPoint &point = out.Points[p];
            for (std::uint32_t k = 0; k < point.Keys; ++k) {
                const TPointKey &key = out.Keys[point.FirstKey + k];
                if (key.Kind != TPointKey::TKind::Crossing || key.Vertical != side.Vertical || key.Value() != side.Line)
                    continue;
                const auto place = [&](std::uint32_t site) {
                    return static_cast<std::size_t>(std::lower_bound(candidates.begin(), candidates.end(), site)
                                                    - candidates.begin());
                };
                points.push_back(TSidePoint{p, false, 0, 0, place(key.A()), place(key.B()), key.Which});
                break;
            }
        }
        // In order along the side, from the lower end to the upper.
        order.assign({0});
        for (std::size_t k = 2; k < points.size(); ++k)
            order.push_back(k);
        std::stable_sort(order.begin() + 1, order.end(), [&](std::size_t a, std::size_t b) {
            return trace.Order(points[a], points[b]) == TSign::Negative;
        });
        order.push_back(1);
        // The stretches between points that differ, each with its owner.
        std::size_t from = order.front();
        for (std::size_t k = 1; k < order.size(); ++k) {
            const std::size_t to = order[k];
            if (trace.Order(points[from], points[to]) == TSign::Zero) {
                out.Same.push_back({points[from].Point, points[to].Point});
                continue;
            }
            const std::size_t owner = candidates.size() == 1 ? 0 : trace.OwnerAfter(points[from]);
            out.Frame.push_back(TLeafFramePiece{candidates[owner], points[from].Point, points[to].Point, side.Side});
            from = to;
        }
    }
}
