#include "geometry/u_ManhattanAreas.h"

#include "geometry/u_ManhattanRegions.h"
#include "predicates/u_RootSign.h"

#include <algorithm>
#include <cmath>

namespace {

// The corners of the grid the lines through two seeds cut the rectangle
// into, by their coordinates (a coordinate may repeat).
struct TPairGrid
{
    TExtended Xs[4], Ys[4];

    TPairGrid(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r)
        : Xs{r.X0, r.X1, r.X0, r.X0}, Ys{r.Y0, r.Y1, r.Y0, r.Y0}
    {
        for (const TPlaneSite *s : {&a, &b}) {
            if (s->X > r.X0 && s->X < r.X1)
                Xs[s == &a ? 2 : 3] = s->X;
            if (s->Y > r.Y0 && s->Y < r.Y1)
                Ys[s == &a ? 2 : 3] = s->Y;
        }
    }
};

} // namespace

bool ManhattanLowerThroughout(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r, bool ties)
{
    const TPairGrid grid(a, b, r);
    for (const TExtended x : grid.Xs) {
        for (const TExtended y : grid.Ys) {
            // Distances of dyadic points are exact sums; b's cost less a's.
            // In the extended type each product and the difference round by
            // at most 2^-64 of their magnitude, so the computed difference
            // lies within 2^-63 (pb + pa) (1 + 2^-64) of the exact one, less
            // than the 2^-62 (pb + pa) allowed; only inside that the filtered
            // predicate is asked. Nothing underflows: a product of a double
            // and a distance of 0 or at least 2^-14 is 0 or at least
            // 2^-1088, far inside the extended type's normal range.
            const TExtended da = PlaneDistance(a, x, y, false), db = PlaneDistance(b, x, y, false);
            const TExtended pa = static_cast<TExtended>(a.Factor) * da, pb = static_cast<TExtended>(b.Factor) * db;
            const TExtended bound = 0x1p-62L * (std::fabs(pa) + std::fabs(pb));
            TSign s = pb - pa > bound ? TSign::Positive : pb - pa < -bound ? TSign::Negative : TSign::Zero;
            if (s == TSign::Zero)
                s = FilteredSign([&]<typename T>() { return T(b.Factor) * T(db) - T(a.Factor) * T(da); });
            if (s == TSign::Negative || (s == TSign::Zero && !ties))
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
    std::vector<TLocalSite> local;
    std::uint32_t me = 0;
    std::vector<TExtended> xs{r.X0, r.X1}, ys{r.Y0, r.Y1};
    for (const std::uint32_t i : others) {
        if (i == b)
            me = static_cast<std::uint32_t>(local.size());
        local.push_back(TLocalSite{sites[i].X, sites[i].Y, sites[i].Factor});
        if (sites[i].X > r.X0 && sites[i].X < r.X1)
            xs.push_back(sites[i].X);
        if (sites[i].Y > r.Y0 && sites[i].Y < r.Y1)
            ys.push_back(sites[i].Y);
    }
    for (std::vector<TExtended> *v : {&xs, &ys}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    std::vector<std::uint32_t> all(local.size());
    for (std::uint32_t k = 0; k < all.size(); ++k)
        all[k] = k;
    TPanelLines lines(local);
    std::vector<std::uint32_t> vx, hy;
    for (const TExtended x : xs)
        vx.push_back(lines.Add(TManhattanLine::Grid(true, x)));
    for (const TExtended y : ys)
        hy.push_back(lines.Add(TManhattanLine::Grid(false, y)));
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            if (OwnsPartOfPanel(lines, TPlaneRect{xs[i], ys[j], xs[i + 1], ys[j + 1]},
                                {hy[j], vx[i + 1], hy[j + 1], vx[i]}, all, me))
                return true;
        }
    }
    return false;
}
