#include "geometry/u_PairProblem.h"

#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// A Euclidean pair's edges. Everything is computed in offsets from the centre
// of the box the pair is looked for in, where the borders are quadrics
// (u_PlaneGeometry.h), so that huge circles of nearly equal factors are as
// precise there as small ones.
//
// On the pair's circle Q_ab = 0 a third seed c is lower exactly where
// Q_ac < 0 (for positive factors), and there Q_ac equals a linear function,
// Q_ac less the multiple of Q_ab that cancels its square term: the line
// through the two points where all three meet (their radical axis). So the
// part of the circle where no seed is lower is the circle within a convex
// polygon, the box cut by one half-plane per seed. On a straight border the
// same differences are quadratics along the line.

namespace {

constexpr TExtended Pi = std::numbers::pi_v<TExtended>;

struct THalfPlane
{
    TExtended Nx, Ny, K;
    TExtended At(const TPlanePoint &q) const { return Nx * q.X + Ny * q.Y + K; }
};

// A corner of the polygon of where no third seed is lower, and the seed on
// whose half-plane's line the side from it to the next corner lies
// (NoSeed: a side of the box).
constexpr std::uint32_t NoSeed = 0xFFFFFFFFu;

struct TCorner
{
    TPlanePoint Q;
    std::uint32_t Side;
};

// Cuts a convex polygon down to where the half-plane of `seed` is >= 0. A
// corner on a side of the box keeps that side's coordinate exactly.
void Clip(std::vector<TCorner> &polygon, const THalfPlane &h, std::uint32_t seed, std::vector<TCorner> &scratch)
{
    scratch.clear();
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const TCorner &p = polygon[k], &q = polygon[(k + 1) % polygon.size()];
        const TExtended vp = h.At(p.Q), vq = h.At(q.Q);
        if (vp >= 0)
            scratch.push_back(p);
        if ((vp >= 0) != (vq >= 0)) {
            const TExtended t = vp / (vp - vq);
            const TPlanePoint x{p.Q.X == q.Q.X ? p.Q.X : p.Q.X + t * (q.Q.X - p.Q.X),
                                p.Q.Y == q.Q.Y ? p.Q.Y : p.Q.Y + t * (q.Q.Y - p.Q.Y)};
            // Leaving, the new side runs along the half-plane's line;
            // entering, along the side it cut.
            scratch.push_back({x, vp >= 0 ? seed : p.Side});
        }
    }
    polygon.swap(scratch);
}

// The pair's circle, seen from the box: angles are measured from the
// direction of the box's centre as seen from the circle's centre, through
// offsets from the box's centre, precise for a circle of any radius (a box
// about the circle's own centre, where that direction means nothing, has a
// small circle: there absolute angles are precise).
class TCircleView
{
public:
    TCircleView(const TPairCircle &circle, TExtended mx, TExtended my) : FCircle(circle), FMx(mx), FMy(my)
    {
        FRx = mx - circle.CentreX;
        FRy = my - circle.CentreY;
        FRelative = std::hypot(FRx, FRy) >= circle.Radius / 4;
        FReference = FRelative ? std::atan2(FRy, FRx) : 0;
    }

    // The angle of an offset from the box's centre, less Reference().
    TExtended Angle(const TPlanePoint &q) const
    {
        return FRelative ? std::atan2(FRx * q.Y - FRy * q.X, FRx * FRx + FRy * FRy + FRx * q.X + FRy * q.Y)
                         : std::atan2(FMy + q.Y - FCircle.CentreY, FMx + q.X - FCircle.CentreX);
    }

    TExtended Reference() const { return FReference; }

    // The offset of the circle's point at an angle (less Reference()).
    TPlanePoint At(TExtended angle) const
    {
        const TExtended a = FReference + angle;
        return {FCircle.CentreX + FCircle.Radius * std::cos(a) - FMx,
                FCircle.CentreY + FCircle.Radius * std::sin(a) - FMy};
    }

    // The middle of the arc from p (at angle ap) counter-clockwise to q (at
    // aq > ap): out from the chord's middle by the arc's bulge for an arc
    // under a half turn, precise for huge circles; by its angle otherwise.
    TPlanePoint Middle(const TPlanePoint &p, TExtended ap, const TPlanePoint &q, TExtended aq) const
    {
        if (aq - ap >= Pi)
            return At((ap + aq) / 2);
        const TExtended cx = (p.X + q.X) / 2, cy = (p.Y + q.Y) / 2;
        const TExtended hx = cx + FMx - FCircle.CentreX, hy = cy + FMy - FCircle.CentreY;
        const TExtended length = std::hypot(hx, hy);
        if (!(length > 0))
            return At((ap + aq) / 2);
        const TExtended r = FCircle.Radius;
        const TExtended half2 = ((q.X - p.X) * (q.X - p.X) + (q.Y - p.Y) * (q.Y - p.Y)) / 4;
        const TExtended bulge = half2 / (r + std::sqrt(std::max<TExtended>(0, r * r - half2)));
        return {cx + bulge * hx / length, cy + bulge * hy / length};
    }

private:
    const TPairCircle &FCircle;
    TExtended FMx, FMy, FRx = 0, FRy = 0, FReference = 0;
    bool FRelative = false;
};

struct TCrossing
{
    TExtended Angle;
    TPlanePoint Q;
};

bool SamePoint(const TPlanePoint &p, const TPlanePoint &q)
{
    return std::fabs(p.X - q.X) <= Tolerance::SamePoint && std::fabs(p.Y - q.Y) <= Tolerance::SamePoint;
}

// The crossings in order round the circle, those within SamePoint of one
// kept before them left out: a polygon's corner on the circle is found from
// both its sides, and an arc between two such points is no arc for the
// tracing, which joins them.
void Distinct(std::vector<TCrossing> &crossings)
{
    std::sort(crossings.begin(), crossings.end(),
              [](const TCrossing &p, const TCrossing &q) { return p.Angle < q.Angle; });
    std::size_t kept = 0;
    for (const TCrossing &c : crossings) {
        if (kept == 0 || !SamePoint(crossings[kept - 1].Q, c.Q))
            crossings[kept++] = c;
    }
    if (kept > 1 && SamePoint(crossings[kept - 1].Q, crossings[0].Q))
        --kept;
    crossings.resize(kept);
}

// The half-planes a search cut by, kept for each thread from one pair to the next.
std::vector<THalfPlane> &PlanesScratch()
{
    thread_local std::vector<THalfPlane> planes;
    planes.clear();
    return planes;
}

class TEdgeSearch
{
public:
    TEdgeSearch(const TPairProblem &problem, std::vector<TEdgePiece> &pieces)
        : FProblem(problem), FPieces(pieces), FMx((problem.Box.X0 + problem.Box.X1) / 2),
          FMy((problem.Box.Y0 + problem.Box.Y1) / 2), FHw((problem.Box.X1 - problem.Box.X0) / 2),
          FHh((problem.Box.Y1 - problem.Box.Y0) / 2), FLower(problem.First().Factor > 0 ? 1 : -1),
          FPair(QuadricOf(problem.First(), problem.Second(), FMx, FMy))
    {}

    void Run()
    {
        if (FPair.A == 0)
            StraightEdges();
        else
            CircleEdges();
    }

private:
    TPlanePoint Absolute(const TPlanePoint &q) const { return {FMx + q.X, FMy + q.Y}; }

    bool InBox(const TPlanePoint &q) const { return std::fabs(q.X) <= FHw && std::fabs(q.Y) <= FHh; }

    bool InDomain(const TPlanePoint &q) const { return FProblem.InDomain(FMx + q.X, FMy + q.Y); }

    // A_ab Q_ac - A_ac Q_ab, times `side`, as a linear function of the
    // offset. It is the sum over the three seeds of wi^2 wj^2 Dji with
    // Dji = |q - ej|^2 - |q - ei|^2 = -2 (sj - si).q + (sj - si).(sj + si - 2m),
    // whose seeds' differences are exact. The three D sum to zero, so one of
    // them can go, leaving two whose weights are differences of the
    // products, each with one rounding (SquaresApart): of the three ways,
    // the one whose terms are smallest over the box, so that nearly equal
    // factors (tiny weights) and far seeds (huge D) lose nothing to
    // cancellation.
    THalfPlane RadicalAxis(const TPlaneSite &c, TExtended side) const
    {
        const TPlaneSite &a = FProblem.First(), &b = FProblem.Second();
        const auto w = [](const TPlaneSite &s) { return std::fabs(static_cast<TExtended>(s.Factor)); };
        const TExtended wa = w(a), wb = w(b), wc = w(c);
        struct TDifference
        {
            THalfPlane Line;
            TExtended Size; // its largest magnitude over the box
        };
        const auto difference = [this](const TPlaneSite &j, const TPlaneSite &i) {
            const TExtended dx = j.X - i.X, dy = j.Y - i.Y;
            const TExtended sx = (j.X - FMx) + (i.X - FMx), sy = (j.Y - FMy) + (i.Y - FMy);
            return TDifference{{-2 * dx, -2 * dy, dx * sx + dy * sy},
                               std::fabs(dx) * (std::fabs(sx) + 2 * FHw) + std::fabs(dy) * (std::fabs(sy) + 2 * FHh)};
        };
        const TDifference dcb = difference(c, b), dac = difference(a, c), dba = difference(b, a);
        // Without Dba, Dcb and Dac in turn.
        const TExtended forms[3][2] = {{wb * wb * SquaresApart(wc, wa), wa * wa * SquaresApart(wc, wb)},
                                       {wc * wc * SquaresApart(wa, wb), wb * wb * SquaresApart(wa, wc)},
                                       {wc * wc * SquaresApart(wb, wa), wa * wa * SquaresApart(wb, wc)}};
        const TDifference *terms[3][2] = {{&dcb, &dac}, {&dac, &dba}, {&dcb, &dba}};
        int best = 0;
        TExtended least = HUGE_VALL;
        for (int k = 0; k < 3; ++k) {
            const TExtended size =
                std::fabs(forms[k][0]) * terms[k][0]->Size + std::fabs(forms[k][1]) * terms[k][1]->Size;
            if (size < least) {
                least = size;
                best = k;
            }
        }
        const THalfPlane &p = terms[best][0]->Line, &q = terms[best][1]->Line;
        const TExtended u = side * forms[best][0], v = side * forms[best][1];
        return {u * p.Nx + v * q.Nx, u * p.Ny + v * q.Ny, u * p.K + v * q.K};
    }

    // Third seeds as half-planes where they are not lower than the pair on its
    // circle; false when one is lower all round.
    bool CutPolygon(std::vector<TCorner> &polygon)
    {
        const TExtended side = FLower * (FPair.A > 0 ? 1 : -1);
        thread_local std::vector<TCorner> scratch;
        // The seeds of lowest cost at the box's centre first: where the pair
        // has no edge, one of them usually leaves nothing of the polygon.
        thread_local std::vector<std::pair<TExtended, std::uint32_t>> order;
        order.clear();
        for (const std::uint32_t c : FProblem.Others) {
            const TPlaneSite &s = FProblem.Sites[c];
            const TExtended dx = s.X - FMx, dy = s.Y - FMy;
            order.push_back({s.Factor * s.Factor * (dx * dx + dy * dy), c});
        }
        std::sort(order.begin(), order.end());
        for (const auto &[cost, c] : order) {
            const THalfPlane h = RadicalAxis(FProblem.Sites[c], side);
            if (h.Nx == 0 && h.Ny == 0) {
                if (h.K < 0)
                    return false;
                continue;
            }
            Clip(polygon, h, c, scratch);
            if (polygon.size() < 3)
                return false;
            FPlanes.push_back(h);
        }
        return true;
    }

    bool InPolygon(const TPlanePoint &q) const
    {
        return InBox(q)
               && std::all_of(FPlanes.begin(), FPlanes.end(), [&q](const THalfPlane &h) { return h.At(q) >= 0; });
    }

    void CircleEdges()
    {
        thread_local std::vector<TCorner> polygon;
        polygon.assign({{{-FHw, -FHh}, NoSeed}, {{FHw, -FHh}, NoSeed}, {{FHw, FHh}, NoSeed}, {{-FHw, FHh}, NoSeed}});
        if (!CutPolygon(polygon))
            return;
        const TPairCircle circle = PairCircle(FProblem.First(), FProblem.Second(), true);
        const TCircleView view(circle, FMx, FMy);
        FReference = view.Reference();
        thread_local std::vector<TCrossing> crossings;
        crossings.clear();
        for (std::size_t k = 0; k < polygon.size(); ++k)
            SideCrossings(polygon[k], polygon[(k + 1) % polygon.size()].Q, view, crossings);
        AddFrameTouches(circle, view, crossings);
        Distinct(crossings);
        const TExtended reference = view.Reference();
        if (crossings.empty()) {
            // The whole circle inside the polygon, or none of it.
            const TPlanePoint q = view.At(0);
            if (InPolygon(q) && InDomain(q))
                FPieces.push_back(TEdgePiece{Absolute(q), Absolute(q), true, true, reference, reference + 2 * Pi});
            return;
        }
        const std::size_t n = crossings.size();
        for (std::size_t i = 0; i < n; ++i) {
            const TCrossing &from = crossings[i];
            // One crossing: the circle touches the polygon there, and the
            // stretch round from it to itself is the whole circle.
            const TCrossing &to = crossings[(i + 1) % n];
            const TExtended end = i + 1 < n ? to.Angle : to.Angle + 2 * Pi;
            if (!(end > from.Angle))
                continue;
            if (n == 1) {
                const TExtended half = from.Angle + Pi;
                const TPlanePoint opposite = view.At(half);
                if (InPolygon(opposite) && InDomain(opposite)) {
                    Arc(from.Q, from.Angle, opposite, half);
                    Arc(opposite, half, from.Q, end);
                }
                return;
            }
            const TPlanePoint middle = view.Middle(from.Q, from.Angle, to.Q, end);
            if (InPolygon(middle) && InDomain(middle))
                Arc(from.Q, from.Angle, to.Q, end);
        }
    }

    // Where the circle crosses the polygon's side from corner p to q. On a
    // third seed's line the crossings are where the three meet, the roots of
    // either seed's quadric along it; the more curved one's are taken, since
    // the line runs almost along a circle much flatter than the other (a
    // pair of nearly equal factors against a third seed of another).
    void SideCrossings(const TCorner &p, const TPlanePoint &q, const TCircleView &view,
                       std::vector<TCrossing> &crossings) const
    {
        const TExtended dx = q.X - p.Q.X, dy = q.Y - p.Q.Y;
        TQuadric along = FPair;
        if (p.Side != NoSeed) {
            const TQuadric third = QuadricOf(FProblem.First(), FProblem.Sites[p.Side], FMx, FMy);
            if (std::fabs(third.A) > std::fabs(FPair.A))
                along = third;
        }
        // A root just beyond a corner is kept as computed: the side next to
        // it may have missed it by the same rounding (two found are one).
        const auto add = [&](TExtended t) {
            if (!(t >= -Tolerance::CornerSlack && t <= 1 + Tolerance::CornerSlack))
                return;
            const TPlanePoint c{dx == 0 ? p.Q.X : p.Q.X + t * dx, dy == 0 ? p.Q.Y : p.Q.Y + t * dy};
            crossings.push_back({view.Angle(c), c});
        };
        QuadraticRoots(along.A * (dx * dx + dy * dy),
                       2 * along.A * (p.Q.X * dx + p.Q.Y * dy) + along.Bx * dx + along.By * dy, along.At(p.Q.X, p.Q.Y),
                       add);
    }

    void Arc(const TPlanePoint &from, TExtended a0, const TPlanePoint &to, TExtended a1)
    {
        FPieces.push_back(TEdgePiece{Absolute(from), Absolute(to), true, false, FReference + a0, FReference + a1});
    }

    // A circle that comes within SamePoint of a side of the frame, on either
    // side of it, touches it for every purpose of the tracing (which joins
    // points that close): unless a crossing is already there, its point
    // nearest the side becomes one, on the side, so that the frame is cut
    // there and each stretch of it keeps one owner.
    void AddFrameTouches(const TPairCircle &circle, const TCircleView &view, std::vector<TCrossing> &crossings)
    {
        if (!(circle.Radius <= 1 / Tolerance::SamePoint))
            return;
        const TPlaneRect &f = FProblem.Frame, &b = FProblem.Box;
        const auto touch = [&](bool isFrameSide, TExtended gap, TExtended x, TExtended y) {
            if (!isFrameSide || !(std::fabs(gap) <= Tolerance::SamePoint))
                return;
            const TPlanePoint q{x - FMx, y - FMy};
            if (!InBox(q))
                return;
            if (std::none_of(crossings.begin(), crossings.end(),
                             [&q](const TCrossing &c) { return SamePoint(c.Q, q); }))
                crossings.push_back({view.Angle(q), q});
        };
        touch(b.X0 == f.X0, (circle.CentreX - circle.Radius) - f.X0, f.X0, circle.CentreY);
        touch(b.X1 == f.X1, f.X1 - (circle.CentreX + circle.Radius), f.X1, circle.CentreY);
        touch(b.Y0 == f.Y0, (circle.CentreY - circle.Radius) - f.Y0, circle.CentreX, f.Y0);
        touch(b.Y1 == f.Y1, f.Y1 - (circle.CentreY + circle.Radius), circle.CentreX, f.Y1);
    }

    // Equal factors: the bisector, clipped to the box, with each third seed
    // lower on an interval of it (or outside one) given by the roots of its
    // quadratic along the line.
    void StraightEdges()
    {
        const TPlaneSite &a = FProblem.First(), &b = FProblem.Second();
        const TExtended dx = -(b.Y - a.Y), dy = b.X - a.X;
        // Parameters from the line's point nearest the box's centre, so that
        // the roots of far seeds' quadratics are small numbers.
        TPlanePoint q0{(a.X + b.X) / 2 - FMx, (a.Y + b.Y) / 2 - FMy};
        {
            const TExtended t = -(q0.X * dx + q0.Y * dy) / (dx * dx + dy * dy);
            q0 = {q0.X + t * dx, q0.Y + t * dy};
        }
        TExtended t0 = -HUGE_VALL, t1 = HUGE_VALL;
        int side0 = -1, side1 = -1; // 0, 1: x = -hw, hw; 2, 3: y = -hh, hh
        const auto clip = [&](TExtended direction, TExtended start, TExtended half, int lowSide) {
            if (direction == 0)
                return start >= -half && start <= half;
            TExtended enter = (-half - start) / direction, leave = (half - start) / direction;
            int enterSide = lowSide, leaveSide = lowSide + 1;
            if (enter > leave) {
                std::swap(enter, leave);
                std::swap(enterSide, leaveSide);
            }
            if (enter > t0) {
                t0 = enter;
                side0 = enterSide;
            }
            if (leave < t1) {
                t1 = leave;
                side1 = leaveSide;
            }
            return true;
        };
        if (!clip(dx, q0.X, FHw, 0) || !clip(dy, q0.Y, FHh, 2) || !(t0 < t1))
            return;

        // Each third seed: where along the line it is lower, and the points
        // where it ties the pair, each of which cuts the line.
        struct TInterval
        {
            TExtended From, To;
        };
        std::vector<TInterval> lower;
        std::vector<TExtended> cuts{t0, t1};
        const TExtended d2 = dx * dx + dy * dy;
        for (const std::uint32_t c : FProblem.Others) {
            const TQuadric third = QuadricOf(a, FProblem.Sites[c], FMx, FMy);
            const TExtended qa = FLower * third.A * d2;
            const TExtended qb = FLower * (2 * third.A * (q0.X * dx + q0.Y * dy) + third.Bx * dx + third.By * dy);
            const TExtended qc = FLower * third.At(q0.X, q0.Y);
            TExtended roots[2];
            int count = 0;
            QuadraticRoots(qa, qb, qc, [&](TExtended r) {
                if (count < 2)
                    roots[count++] = r;
            });
            if (count == 2 && roots[1] < roots[0])
                std::swap(roots[0], roots[1]);
            for (int k = 0; k < count; ++k) {
                if (roots[k] > t0 && roots[k] < t1)
                    cuts.push_back(roots[k]);
            }
            // The seed is lower where the (sign-adjusted) quadratic is negative.
            if (qa == 0) {
                if (qb == 0) {
                    if (qc < 0)
                        return;
                } else if (qb < 0) {
                    lower.push_back({roots[0], HUGE_VALL});
                } else {
                    lower.push_back({-HUGE_VALL, roots[0]});
                }
            } else if (count < 2 || roots[0] == roots[1]) {
                if (qa < 0)
                    return;
            } else if (qa > 0) {
                lower.push_back({roots[0], roots[1]});
            } else {
                lower.push_back({-HUGE_VALL, roots[0]});
                lower.push_back({roots[1], HUGE_VALL});
            }
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        const auto point = [&](TExtended t, int side) {
            TPlanePoint q{q0.X + t * dx, q0.Y + t * dy};
            q.X = std::clamp(q.X, -FHw, FHw);
            q.Y = std::clamp(q.Y, -FHh, FHh);
            if (side == 0 || side == 1)
                q.X = side == 0 ? -FHw : FHw;
            else if (side >= 2)
                q.Y = side == 2 ? -FHh : FHh;
            return q;
        };
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const TExtended u = cuts[i], v = cuts[i + 1], w = (u + v) / 2;
            if (std::any_of(lower.begin(), lower.end(), [w](const TInterval &l) { return w > l.From && w < l.To; }))
                continue;
            const TPlanePoint middle{q0.X + w * dx, q0.Y + w * dy};
            if (!InDomain(middle))
                continue;
            const TPlanePoint from = point(u, u == t0 ? side0 : -1), to = point(v, v == t1 ? side1 : -1);
            FPieces.push_back(TEdgePiece{Absolute(from), Absolute(to)});
        }
    }

    const TPairProblem &FProblem;
    std::vector<TEdgePiece> &FPieces;
    TExtended FMx, FMy, FHw, FHh;
    // +1 when costs are positive (the lower cost wins), -1 when negative.
    TExtended FLower;
    TQuadric FPair;
    std::vector<THalfPlane> &FPlanes = PlanesScratch();
    TExtended FReference = 0;
};

} // namespace

void EuclideanEdges(const TPairProblem &problem, std::vector<TEdgePiece> &pieces)
{
    TEdgeSearch(problem, pieces).Run();
}
