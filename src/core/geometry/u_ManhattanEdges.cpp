#include "geometry/u_PairProblem.h"

#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <cmath>

// A Manhattan pair's edges. Between the lines through two seeds the difference
// of their costs is linear, so the border of the later seed's cell against
// the earlier, the boundary of where the later is strictly lower, is made of
// straight segments: inside a panel of those lines where the difference
// changes sign, and along a panel's side where it is zero and the later seed
// is lower on one side only (seeds of equal factors tie over whole areas,
// which the earlier takes). Each segment is cut where a third seed's
// difference from the pair, linear between that seed's lines, changes sign.
// Where a third seed ties the pair along a stretch, the first-order rule
// decides which cells lie on its two sides: just off the stretch the costs
// differ by their slopes across it, the lowest slope takes the side, and
// equal slopes (a tie over an area) go to the earlier seed.

namespace {

struct TSegment
{
    TPlanePoint P, Q;
    // A point well inside the panel on each side: where the later seed is
    // strictly lower, and the other side.
    TPlanePoint LaterSide, EarlierSide;
};

class TManhattanSearch
{
public:
    TManhattanSearch(const TPairProblem &problem, std::vector<TEdgePiece> &pieces) : FProblem(problem), FPieces(pieces)
    {}

    void Run()
    {
        for (const TSegment &s : Segments())
            CutSegment(s);
    }

private:
    TExtended Cost(std::uint32_t i, TExtended x, TExtended y) const
    {
        return PlaneCost(FProblem.Sites[i], x, y, false);
    }

    // The earlier seed's cost less the later's: positive where the later is lower.
    TExtended Difference(TExtended x, TExtended y) const { return Cost(FProblem.A, x, y) - Cost(FProblem.B, x, y); }

    std::vector<TSegment> Segments() const
    {
        const TPlaneRect &r = FProblem.Box;
        std::vector<TExtended> xs{r.X0, r.X1}, ys{r.Y0, r.Y1};
        for (const TPlaneSite *s : {&FProblem.First(), &FProblem.Second()}) {
            if (s->X > r.X0 && s->X < r.X1)
                xs.push_back(s->X);
            if (s->Y > r.Y0 && s->Y < r.Y1)
                ys.push_back(s->Y);
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        const auto centre = [&](std::size_t i, std::size_t j) {
            return TPlanePoint{(xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2};
        };
        const auto later = [&](const TPlanePoint &p) { return Difference(p.X, p.Y) > 0; };
        std::vector<TSegment> segments;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
                InsidePanel(xs[i], ys[j], xs[i + 1], ys[j + 1], segments);
                // The panel's right and bottom sides, where they are inner
                // lines: a border along one when the difference is zero on it
                // and the later seed is lower on exactly one side.
                const TPlanePoint here = centre(i, j);
                if (i + 2 < xs.size() && Difference(xs[i + 1], ys[j]) == 0 && Difference(xs[i + 1], ys[j + 1]) == 0) {
                    const TPlanePoint there = centre(i + 1, j);
                    if (later(here) != later(there))
                        segments.push_back(TSegment{{xs[i + 1], ys[j]},
                                                    {xs[i + 1], ys[j + 1]},
                                                    later(here) ? here : there,
                                                    later(here) ? there : here});
                }
                if (j + 2 < ys.size() && Difference(xs[i], ys[j + 1]) == 0 && Difference(xs[i + 1], ys[j + 1]) == 0) {
                    const TPlanePoint there = centre(i, j + 1);
                    if (later(here) != later(there))
                        segments.push_back(TSegment{{xs[i], ys[j + 1]},
                                                    {xs[i + 1], ys[j + 1]},
                                                    later(here) ? here : there,
                                                    later(here) ? there : here});
                }
            }
        }
        return segments;
    }

    // Where the linear difference changes sign inside the panel: its zero
    // line from side to side.
    void InsidePanel(TExtended x0, TExtended y0, TExtended x1, TExtended y1, std::vector<TSegment> &segments) const
    {
        const TExtended cx[4] = {x0, x1, x1, x0};
        const TExtended cy[4] = {y0, y0, y1, y1};
        TExtended g[4];
        bool positive = false, negative = false;
        for (int k = 0; k < 4; ++k) {
            g[k] = Difference(cx[k], cy[k]);
            positive = positive || g[k] > 0;
            negative = negative || g[k] < 0;
        }
        if (!positive || !negative)
            return;
        TPlanePoint ends[4];
        int found = 0;
        for (int k = 0; k < 4 && found < 4; ++k) {
            const int next = (k + 1) % 4;
            if (g[k] == 0) {
                ends[found++] = {cx[k], cy[k]};
            } else if (g[next] != 0 && (g[k] < 0) != (g[next] < 0)) {
                // Computed the same from either panel beside the side.
                TExtended px = cx[k], py = cy[k], gp = g[k], qx = cx[next], qy = cy[next], gq = g[next];
                if (qx < px || (qx == px && qy < py)) {
                    std::swap(px, qx);
                    std::swap(py, qy);
                    std::swap(gp, gq);
                }
                const TExtended t = gp / (gp - gq);
                ends[found++] = {px == qx ? px : px + t * (qx - px), py == qy ? py : py + t * (qy - py)};
            }
        }
        if (found != 2)
            return;
        // The later seed's side: the corner of greatest difference; the
        // other side's, the least. A point a quarter of the way from the
        // segment's middle towards each lies inside the panel off the line.
        const int most = static_cast<int>(std::max_element(g, g + 4) - g);
        const int least = static_cast<int>(std::min_element(g, g + 4) - g);
        const TPlanePoint middle{(ends[0].X + ends[1].X) / 2, (ends[0].Y + ends[1].Y) / 2};
        const auto towards = [&middle](TExtended x, TExtended y) {
            return TPlanePoint{middle.X + (x - middle.X) / 4, middle.Y + (y - middle.Y) / 4};
        };
        segments.push_back(TSegment{ends[0], ends[1], towards(cx[most], cy[most]), towards(cx[least], cy[least])});
    }

    // The gradient of a seed's cost at a point off its lines.
    TPlanePoint Gradient(std::uint32_t i, const TPlanePoint &p) const
    {
        const TPlaneSite &site = FProblem.Sites[i];
        const TExtended f = static_cast<TExtended>(site.Factor);
        return {p.X > site.X ? f : -f, p.Y > site.Y ? f : -f};
    }

    // How much of the pair's difference to take from a third seed's, along
    // the stretch whose middle this is, so that what is left does not change
    // across the pair's line. A computed point lies off that line by its
    // rounding (some 2^-62 of its coordinates); the difference less this
    // multiple of the pair's then holds only the costs' own rounding, and a
    // third seed a few units in a factor's last place from a tie (0.8 * 5
    // against 2 * 2) is told from one. Zero, and the plain difference, where
    // the middle lies on a line of the three (the costs bend there).
    TExtended PairShare(std::uint32_t c, const TPlanePoint &middle) const
    {
        for (const std::uint32_t i : {FProblem.A, FProblem.B, c}) {
            const TPlaneSite &site = FProblem.Sites[i];
            if (std::fabs(middle.X - site.X) <= Tolerance::OnSeedLine * (1 + std::fabs(middle.X))
                || std::fabs(middle.Y - site.Y) <= Tolerance::OnSeedLine * (1 + std::fabs(middle.Y)))
                return 0;
        }
        const TPlanePoint a = Gradient(FProblem.A, middle), b = Gradient(FProblem.B, middle),
                          third = Gradient(c, middle);
        const TExtended px = a.X - b.X, py = a.Y - b.Y;
        const TExtended norm = px * px + py * py;
        return norm == 0 ? 0 : ((third.X - a.X) * px + (third.Y - a.Y) * py) / norm;
    }

    // A third seed's difference from the pair (its cost less the pair's),
    // zero within the rounding of the costs.
    //
    // Without a share of the pair's difference taken away (where the costs
    // bend at the point), the point's own rounding moves the difference by
    // its slope, at most the two factors, times some 2^-62 of its
    // coordinates: the tie allows for that too.
    TExtended ThirdDifference(std::uint32_t c, const TPlanePoint &p, TExtended share) const
    {
        const TExtended mine = Cost(c, p.X, p.Y), pair = Cost(FProblem.A, p.X, p.Y);
        if (share != 0) {
            const TExtended other = Cost(FProblem.B, p.X, p.Y);
            const TExtended d = (mine - pair) - share * (pair - other);
            const TExtended room =
                Tolerance::OwnerTie
                * (std::fabs(mine) + std::fabs(pair) + std::fabs(share) * (std::fabs(pair) + std::fabs(other)));
            return std::fabs(d) <= room ? 0 : d;
        }
        const TExtended d = mine - pair;
        const TExtended slope = std::fabs(static_cast<TExtended>(FProblem.Sites[c].Factor))
                                + std::fabs(static_cast<TExtended>(FProblem.First().Factor));
        const TExtended room = Tolerance::OwnerTie * (std::fabs(mine) + std::fabs(pair))
                               + Tolerance::PointTie * slope * (1 + std::fabs(p.X) + std::fabs(p.Y));
        return std::fabs(d) <= room ? 0 : d;
    }

    struct TStretch
    {
        TExtended From, To;
        std::uint32_t Seed;
        bool Tie; // else the seed is lower there
    };

    void CutSegment(const TSegment &s)
    {
        const TExtended dx = s.Q.X - s.P.X, dy = s.Q.Y - s.P.Y;
        const auto at = [&](TExtended t) {
            return TPlanePoint{dx == 0 ? s.P.X : s.P.X + t * dx, dy == 0 ? s.P.Y : s.P.Y + t * dy};
        };
        // Along the segment the pair's cost is linear (the segment lies in
        // one panel of the pair's lines), so it is highest at an end; a
        // third seed whose cost nowhere near the segment's box comes down to
        // that cuts nothing.
        const TExtended highest =
            std::max(Cost(FProblem.A, s.P.X, s.P.Y), Cost(FProblem.A, s.Q.X, s.Q.Y)) * (1 + Tolerance::BoundSlack);
        const TExtended x0 = std::min(s.P.X, s.Q.X), x1 = std::max(s.P.X, s.Q.X);
        const TExtended y0 = std::min(s.P.Y, s.Q.Y), y1 = std::max(s.P.Y, s.Q.Y);
        FCuts.assign({0, 1});
        FStretches.clear();
        for (const std::uint32_t c : FProblem.Others) {
            const TPlaneSite &site = FProblem.Sites[c];
            if (site.Factor > 0) {
                const TExtended away = std::max({TExtended{0}, x0 - site.X, site.X - x1})
                                       + std::max({TExtended{0}, y0 - site.Y, site.Y - y1});
                if (static_cast<TExtended>(site.Factor) * away > highest)
                    continue;
            }
            // The seed's lines cut the segment into pieces where its
            // difference is linear.
            TExtended ts[4] = {0, 1};
            std::size_t count = 2;
            if ((s.P.X - site.X) * (s.Q.X - site.X) < 0)
                ts[count++] = (site.X - s.P.X) / dx;
            if ((s.P.Y - site.Y) * (s.Q.Y - site.Y) < 0)
                ts[count++] = (site.Y - s.P.Y) / dy;
            std::sort(ts, ts + count);
            for (std::size_t k = 0; k + 1 < count; ++k) {
                const TExtended u = ts[k], v = ts[k + 1];
                const TExtended share = PairShare(c, at((u + v) / 2));
                const TExtended du = ThirdDifference(c, at(u), share), dv = ThirdDifference(c, at(v), share);
                if (du == 0 && dv == 0) {
                    FStretches.push_back({u, v, c, true});
                } else if (du <= 0 && dv <= 0) {
                    FStretches.push_back({u, v, c, false});
                } else if ((du < 0) != (dv < 0) && du != 0 && dv != 0) {
                    const TExtended t = u + (v - u) * (du / (du - dv));
                    FCuts.push_back(t);
                    FStretches.push_back(du < 0 ? TStretch{u, t, c, false} : TStretch{t, v, c, false});
                }
                if (k > 0)
                    FCuts.push_back(u);
            }
        }
        std::sort(FCuts.begin(), FCuts.end());
        FCuts.erase(std::unique(FCuts.begin(), FCuts.end()), FCuts.end());
        // Kept stretches next to each other along the segment are one piece.
        bool open = false;
        TPlanePoint start{};
        for (std::size_t i = 0; i + 1 < FCuts.size(); ++i) {
            const TExtended w = (FCuts[i] + FCuts[i + 1]) / 2;
            FTied.clear();
            bool lower = false;
            for (const TStretch &st : FStretches) {
                if (w > st.From && w < st.To) {
                    if (st.Tie)
                        FTied.push_back(st.Seed);
                    else
                        lower = true;
                }
            }
            const TPlanePoint middle = at(w);
            const bool keep = !lower && (FTied.empty() || PairOwnsBothSides(s, FTied, middle))
                              && FProblem.InDomain(middle.X, middle.Y);
            if (keep && !open) {
                start = at(FCuts[i]);
                open = true;
            }
            if (!keep && open) {
                FPieces.push_back(TEdgePiece{start, at(FCuts[i])});
                open = false;
            }
        }
        if (open)
            FPieces.push_back(TEdgePiece{start, at(1)});
    }

    // Where seeds `tied` tie the pair along the stretch through `middle`:
    // whether the later seed takes its side and the earlier the other.
    bool PairOwnsBothSides(const TSegment &s, const std::vector<std::uint32_t> &tied, const TPlanePoint &middle) const
    {
        std::vector<std::uint32_t> seeds = tied;
        seeds.push_back(FProblem.A);
        seeds.push_back(FProblem.B);
        std::sort(seeds.begin(), seeds.end());
        const auto owner = [&](const TPlanePoint &side) {
            const TExtended nx = side.X - middle.X, ny = side.Y - middle.Y;
            std::uint32_t best = seeds.front();
            TExtended bestSlope = 0;
            for (std::size_t k = 0; k < seeds.size(); ++k) {
                const TPlaneSite &site = FProblem.Sites[seeds[k]];
                // A seed's line through the middle is crossed towards the
                // side; the middle may lie a rounding of its coordinates off
                // it (an interpolated crossing, 2^-63 of them).
                const auto sign = [](TExtended offset, TExtended direction, TExtended at) {
                    const TExtended v =
                        std::fabs(offset) > Tolerance::OnSeedLine * (1 + std::fabs(at)) ? offset : direction;
                    return v > 0 ? 1 : v < 0 ? -1 : 0;
                };
                const TExtended slope =
                    static_cast<TExtended>(site.Factor)
                    * (sign(middle.X - site.X, nx, middle.X) * nx + sign(middle.Y - site.Y, ny, middle.Y) * ny);
                if (k == 0 || slope < bestSlope) {
                    best = seeds[k];
                    bestSlope = slope;
                }
            }
            return best;
        };
        return owner(s.LaterSide) == FProblem.B && owner(s.EarlierSide) == FProblem.A;
    }

    const TPairProblem &FProblem;
    std::vector<TEdgePiece> &FPieces;
    // Scratch of CutSegment, kept between segments.
    std::vector<TExtended> FCuts;
    std::vector<TStretch> FStretches;
    std::vector<std::uint32_t> FTied;
};

} // namespace

void ManhattanEdges(const TPairProblem &problem, std::vector<TEdgePiece> &pieces)
{
    TManhattanSearch(problem, pieces).Run();
}
