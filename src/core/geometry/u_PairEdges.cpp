#include "geometry/u_PairEdges.h"

#include "geometry/u_ManhattanAreas.h"
#include "geometry/u_PairProblem.h"
#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <cmath>

TPairCircle PairCircle(const TPlaneSite &a, const TPlaneSite &b, bool euclidean)
{
    const TExtended wa = std::fabs(static_cast<TExtended>(a.Factor)), wb = std::fabs(static_cast<TExtended>(b.Factor));
    if (!euclidean || wa == wb)
        return {};
    // Apollonius: the points whose distances to a and b are as wb to wa.
    const TExtended ex = b.X - a.X, ey = b.Y - a.Y;
    const TExtended denominator = (wa - wb) * (wa + wb);
    return {true, a.X - wb * wb * ex / denominator, a.Y - wb * wb * ey / denominator,
            wa * wb * std::sqrt(ex * ex + ey * ey) / std::fabs(denominator)};
}

namespace {

// Euclidean: the pair's quadric about the rectangle's centre, each term
// bounded over the rectangle grown by NearBorder on its own, as the pair
// tests do; the room covers the bounds' rounding.
bool EuclideanMayBorder(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r)
{
    const TExtended mx = (r.X0 + r.X1) / 2, my = (r.Y0 + r.Y1) / 2;
    const TExtended hx = (r.X1 - r.X0) / 2 + Tolerance::NearBorder, hy = (r.Y1 - r.Y0) / 2 + Tolerance::NearBorder;
    const TQuadric g = QuadricOf(a, b, mx, my);
    const TExtended linear = std::fabs(g.Bx) * hx + std::fabs(g.By) * hy;
    const TExtended square = g.A * (hx * hx + hy * hy);
    const TExtended low = g.C - linear + std::min<TExtended>(0, square);
    const TExtended high = g.C + linear + std::max<TExtended>(0, square);
    const TExtended room = Tolerance::NearBorderRounding * (std::fabs(g.C) + linear + std::fabs(square));
    return !(low > room || high < -room);
}

// Manhattan: the difference is linear between the lines through the seeds,
// so it is bounded by its values at the corners of their grid.
bool ManhattanMayBorder(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r)
{
    const TPanelGrid grid = PanelGrid(a, b, r);
    TExtended low = HUGE_VALL, high = -HUGE_VALL, magnitude = 0;
    for (const TExtended x : grid.Xs) {
        for (const TExtended y : grid.Ys) {
            const TExtended ca = PlaneCost(a, x, y, false), cb = PlaneCost(b, x, y, false);
            low = std::min(low, ca - cb);
            high = std::max(high, ca - cb);
            magnitude = std::max(magnitude, std::fabs(ca) + std::fabs(cb));
        }
    }
    const TExtended room = Tolerance::NearBorderRounding * magnitude;
    return !(low > room || high < -room);
}

} // namespace

bool MayBorderIn(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &rect, bool euclidean)
{
    return euclidean ? EuclideanMayBorder(a, b, rect) : ManhattanMayBorder(a, b, rect);
}

void PairEdges(const std::vector<TPlaneSite> &sites, std::uint32_t a, std::uint32_t b,
               std::span<const std::uint32_t> others, std::span<const TPlaneRect> domain, const TPlaneRect &frame,
               bool euclidean, std::vector<TEdgePiece> &pieces)
{
    if (domain.empty())
        return;
    TPlaneRect bounds = domain.front();
    for (const TPlaneRect &r : domain)
        bounds = {std::min(bounds.X0, r.X0), std::min(bounds.Y0, r.Y0), std::max(bounds.X1, r.X1),
                  std::max(bounds.Y1, r.Y1)};
    const TPlaneRect box{std::max(frame.X0, bounds.X0 - 1), std::max(frame.Y0, bounds.Y0 - 1),
                         std::min(frame.X1, bounds.X1 + 1), std::min(frame.Y1, bounds.Y1 + 1)};
    if (!(box.X0 < box.X1 && box.Y0 < box.Y1))
        return;
    const TPairProblem problem{sites, a, b, others, domain, box, frame};
    if (euclidean)
        EuclideanEdges(problem, pieces);
    else
        ManhattanEdges(problem, pieces);
}
