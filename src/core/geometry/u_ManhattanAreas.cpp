#include "geometry/u_ManhattanAreas.h"

#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A few points of the plane, with room for every corner a clipping here makes.
template <std::size_t N>
struct TCorners
{
    TPlanePoint Items[N];
    std::size_t Count = 0;

    // False when there is no room left.
    bool Add(TExtended x, TExtended y)
    {
        if (Count == N)
            return false;
        Items[Count++] = TPlanePoint{x, y};
        return true;
    }
};

// Manhattan, within one panel between the lines through the seeds, where
// every difference of costs is linear: whether `b` is below every earlier
// seed of `others` and not above any later one on some area of the panel.
bool OwnsAreaOfPanel(const std::vector<TPlaneSite> &sites, std::uint32_t b, const std::vector<std::uint32_t> &others,
                     const TPlaneRect &panel)
{
    // Each clip by a half-plane adds at most one corner to a convex polygon;
    // should rounding ever make more, the seed is kept, as if it owned an area.
    using TPolygon = TCorners<MostForManhattanAreas + 4>;
    const auto difference = [&](std::uint32_t c, TExtended x, TExtended y) {
        return PlaneCost(sites[b], x, y, false) - PlaneCost(sites[c], x, y, false);
    };
    TPolygon polygon;
    polygon.Add(panel.X0, panel.Y0);
    polygon.Add(panel.X1, panel.Y0);
    polygon.Add(panel.X1, panel.Y1);
    polygon.Add(panel.X0, panel.Y1);
    for (const std::uint32_t c : others) {
        if (c == b)
            continue;
        // Clipped corners are rounded, so a tie is a difference within
        // rounding of the costs (2^-64 per operation); factors a few units
        // in a double's last place apart (2^-52) still differ.
        const auto keeps = [c, b](TExtended g, TExtended scale) {
            const TExtended slack = Tolerance::ClippedTie * scale;
            return c < b ? g < -slack : g <= slack;
        };
        TPolygon clipped;
        for (std::size_t k = 0; k < polygon.Count; ++k) {
            const auto &p = polygon.Items[k];
            const auto &q = polygon.Items[(k + 1) % polygon.Count];
            const TExtended gp = difference(c, p.X, p.Y), gq = difference(c, q.X, q.Y);
            const TExtended sp = PlaneCost(sites[b], p.X, p.Y, false) + PlaneCost(sites[c], p.X, p.Y, false);
            const TExtended sq = PlaneCost(sites[b], q.X, q.Y, false) + PlaneCost(sites[c], q.X, q.Y, false);
            const bool keepP = keeps(gp, std::fabs(sp)), keepQ = keeps(gq, std::fabs(sq));
            if (keepP && !clipped.Add(p.X, p.Y))
                return true;
            if (keepP != keepQ && gp != gq) {
                const TExtended t = gp / (gp - gq);
                if (!clipped.Add(p.X + t * (q.X - p.X), p.Y + t * (q.Y - p.Y)))
                    return true;
            }
        }
        polygon = clipped;
        if (polygon.Count < 3)
            return false;
    }
    TExtended area = 0;
    for (std::size_t k = 0; k < polygon.Count; ++k) {
        const auto &p = polygon.Items[k];
        const auto &q = polygon.Items[(k + 1) % polygon.Count];
        area += p.X * q.Y - q.X * p.Y;
    }
    return std::fabs(area) / 2 > Tolerance::SliverArea * (panel.X1 - panel.X0) * (panel.Y1 - panel.Y0);
}

} // namespace

TPanelGrid PanelGrid(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r)
{
    TPanelGrid grid{{r.X0, r.X1, r.X0, r.X0}, {r.Y0, r.Y1, r.Y0, r.Y0}};
    for (const TPlaneSite *s : {&a, &b}) {
        if (s->X > r.X0 && s->X < r.X1)
            grid.Xs[s == &a ? 2 : 3] = s->X;
        if (s->Y > r.Y0 && s->Y < r.Y1)
            grid.Ys[s == &a ? 2 : 3] = s->Y;
    }
    return grid;
}

bool SameManhattanDistance(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r)
{
    const TPanelGrid grid = PanelGrid(a, b, r);
    for (const TExtended x : grid.Xs) {
        for (const TExtended y : grid.Ys) {
            if (PlaneDistance(a, x, y, false) != PlaneDistance(b, x, y, false))
                return false;
        }
    }
    return true;
}

bool OwnsSomeManhattanArea(const std::vector<TPlaneSite> &sites, std::uint32_t b,
                           const std::vector<std::uint32_t> &others, const TPlaneRect &r)
{
    // A positive factor is alone at zero at its own place (twins are gone),
    // so it owns the points around it.
    if (sites[b].Factor > 0 && r.Contains(sites[b].X, sites[b].Y))
        return true;
    // Unused places hold infinity, so that sorting the whole array leaves the
    // lines in its first places.
    std::array<TExtended, MostForManhattanAreas + 2> xs, ys;
    xs.fill(HUGE_VALL);
    ys.fill(HUGE_VALL);
    xs[0] = r.X0;
    xs[1] = r.X1;
    ys[0] = r.Y0;
    ys[1] = r.Y1;
    std::size_t nx = 2, ny = 2;
    for (const std::uint32_t i : others) {
        if (sites[i].X > r.X0 && sites[i].X < r.X1)
            xs[nx++] = sites[i].X;
        if (sites[i].Y > r.Y0 && sites[i].Y < r.Y1)
            ys[ny++] = sites[i].Y;
    }
    std::sort(xs.begin(), xs.end());
    nx = static_cast<std::size_t>(std::unique(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(nx)) - xs.begin());
    std::sort(ys.begin(), ys.end());
    ny = static_cast<std::size_t>(std::unique(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ny)) - ys.begin());
    for (std::size_t i = 0; i + 1 < nx; ++i) {
        for (std::size_t j = 0; j + 1 < ny; ++j) {
            if (OwnsAreaOfPanel(sites, b, others, TPlaneRect{xs[i], ys[j], xs[i + 1], ys[j + 1]}))
                return true;
        }
    }
    return false;
}
