#include "geometry/u_PairProblem.h"

#include "geometry/u_RadicalAxes.h"
#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// A Euclidean pair's edges where its factors differ: arcs of its Apollonius
// circle within the polygon its third seeds' radical axes cut the box down to
// (u_RadicalAxes.h). Everything is computed in offsets from the centre of the
// box, where the borders are quadrics (u_PlaneGeometry.h), so that huge
// circles of nearly equal factors are as precise there as small ones.
//
// A first look in doubles finds most pairs without an edge (their circle
// misses the polygon) and, for the rest, the few seeds whose half-planes bound
// it; only those are cut by again in the extended type.

namespace {

constexpr TExtended Pi = std::numbers::pi_v<TExtended>;

// Relative to the sizes of a double computation's terms: a bound of its
// rounding, a dozen operations of 2^-53 each with room to spare.
constexpr double RoughRounding = 0x1p-45;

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
        FRelative = std::sqrt(FRx * FRx + FRy * FRy) >= circle.Radius / 4;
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
    // under a radian, precise for huge circles (whose arcs in a picture are
    // that short); by its angle otherwise, where the chord's middle may lie
    // at the centre itself.
    TPlanePoint Middle(const TPlanePoint &p, TExtended ap, const TPlanePoint &q, TExtended aq) const
    {
        if (aq - ap >= 1)
            return At((ap + aq) / 2);
        const TExtended cx = (p.X + q.X) / 2, cy = (p.Y + q.Y) / 2;
        const TExtended hx = cx + FMx - FCircle.CentreX, hy = cy + FMy - FCircle.CentreY;
        const TExtended length = std::sqrt(hx * hx + hy * hy);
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

// A bounding seed and its half-plane in doubles.
struct TBounding
{
    std::uint32_t Seed;
    THalfPlaneOf<double> Plane;
    // The length of its normal, asked at every cut.
    double Normal;
};

// The seeds whose half-planes, in doubles and each moved out by a bound of
// its rounding, bound the polygon that holds the exact one; false when the
// pair's circle misses that polygon by more than its own rounding, so that
// the pair has no edge in the box. A half-plane that holds the whole loose
// polygon, by more than its rounding, holds the exact one and is not needed.
bool RoughLook(const TPairProblem &problem, TExtended side, std::vector<TBounding> &bounding)
{
    const TPlaneRect &box = problem.Box;
    const double mx = static_cast<double>((box.X0 + box.X1) / 2), my = static_cast<double>((box.Y0 + box.Y1) / 2);
    const double hw = static_cast<double>((box.X1 - box.X0) / 2), hh = static_cast<double>((box.Y1 - box.Y0) / 2);
    const TPlaneSite &a = problem.First(), &b = problem.Second();
    thread_local std::vector<TCornerOf<double>> polygon, scratch;
    thread_local std::vector<std::pair<THalfPlaneOf<double>, std::uint32_t>> planes;
    polygon.assign({{-hw, -hh, NoSeed}, {hw, -hh, NoSeed}, {hw, hh, NoSeed}, {-hw, hh, NoSeed}});
    planes.clear();
    // The seeds of lowest cost at the box's centre first: where the pair
    // has no edge, one of them usually leaves nothing of the polygon.
    thread_local std::vector<std::pair<double, std::uint32_t>> order;
    order.clear();
    for (const std::uint32_t c : problem.Others) {
        const TPlaneSite &s = problem.Sites[c];
        const double dx = static_cast<double>(s.X) - mx, dy = static_cast<double>(s.Y) - my;
        order.push_back({s.Factor * s.Factor * (dx * dx + dy * dy), c});
    }
    std::sort(order.begin(), order.end());
    for (const auto &[cost, c] : order) {
        const THalfPlaneOf<double> h =
            RadicalAxis<double>(a, b, problem.Sites[c], mx, my, hw, hh, static_cast<double>(side));
        Clip(polygon, h, RoughRounding * h.Size, c, scratch);
        if (polygon.size() < 3)
            return false;
        planes.push_back({h, c});
    }
    // The circle, its inside where Q < 0; its rounding over the box.
    TQuadricOf<double> q = QuadricOf<double>(a, b, mx, my);
    if (q.A < 0)
        q = {-q.A, -q.Bx, -q.By, -q.C};
    const auto w2 = [](const TPlaneSite &s) { return s.Factor * s.Factor; };
    const auto d2 = [mx, my](const TPlaneSite &s) {
        const double dx = static_cast<double>(s.X) - mx, dy = static_cast<double>(s.Y) - my;
        return dx * dx + dy * dy;
    };
    const double slack = RoughRounding
                         * (q.A * (hw * hw + hh * hh) + std::fabs(q.Bx) * hw + std::fabs(q.By) * hh + std::fabs(q.C)
                            + w2(a) * d2(a) + w2(b) * d2(b));
    bool allInside = true, allOutside = true;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const TCornerOf<double> &p = polygon[k], &n = polygon[(k + 1) % polygon.size()];
        allInside = allInside && q.At(p.X, p.Y) < -slack;
        // The least of Q along the side, a convex quadratic.
        const double dx = n.X - p.X, dy = n.Y - p.Y, dd = dx * dx + dy * dy;
        const double t =
            dd > 0 ? std::clamp(-(2 * q.A * (p.X * dx + p.Y * dy) + q.Bx * dx + q.By * dy) / (2 * q.A * dd), 0.0, 1.0)
                   : 0.0;
        allOutside = allOutside && q.At(p.X + t * dx, p.Y + t * dy) > slack;
    }
    if (allInside)
        return false;
    if (allOutside) {
        // No side comes near the circle: it lies inside the polygon if its
        // centre does, or misses it.
        const double cx = -q.Bx / (2 * q.A), cy = -q.By / (2 * q.A);
        const bool centreInside =
            std::fabs(cx) <= hw && std::fabs(cy) <= hh && std::all_of(planes.begin(), planes.end(), [&](const auto &h) {
                return h.first.At(cx, cy) + RoughRounding * h.first.Size >= 0;
            });
        if (!centreInside)
            return false;
    }
    bounding.clear();
    for (const auto &plane : planes) {
        const THalfPlaneOf<double> &h = plane.first;
        const double needed = 2 * RoughRounding * h.Size;
        if (std::any_of(polygon.begin(), polygon.end(),
                        [&h, needed](const TCornerOf<double> &p) { return h.At(p.X, p.Y) <= needed; }))
            bounding.push_back({plane.second, h, std::hypot(h.Nx, h.Ny)});
    }
    return true;
}

class TCircleSearch
{
public:
    TCircleSearch(const TPairProblem &problem, std::vector<TEdgePiece> &pieces)
        : FProblem(problem), FPieces(pieces), FMx((problem.Box.X0 + problem.Box.X1) / 2),
          FMy((problem.Box.Y0 + problem.Box.Y1) / 2), FHw((problem.Box.X1 - problem.Box.X0) / 2),
          FHh((problem.Box.Y1 - problem.Box.Y0) / 2), FPair(QuadricOf(problem.First(), problem.Second(), FMx, FMy)),
          FSide((problem.First().Factor > 0 ? 1 : -1) * (FPair.A > 0 ? 1 : -1))
    {}

    void Run()
    {
        thread_local std::vector<TBounding> bounding;
        if (!RoughLook(FProblem, FSide, bounding))
            return;
        FBounding = &bounding;
        const TPairCircle circle = PairCircle(FProblem.First(), FProblem.Second(), true);
        const TCircleView view(circle, FMx, FMy);
        FReference = view.Reference();
        // Where the circle may change from inside the polygon to outside:
        // where it crosses the box's sides, and where it meets each
        // bounding seed's circle.
        thread_local std::vector<TCrossing> cuts;
        cuts.clear();
        const TPlanePoint corners[4] = {{-FHw, -FHh}, {FHw, -FHh}, {FHw, FHh}, {-FHw, FHh}};
        for (int k = 0; k < 4; ++k)
            LineCrossings(corners[k], corners[(k + 1) % 4], FPair, nullptr, view, cuts);
        FThirds.clear();
        for (const TBounding &b : bounding) {
            const std::uint32_t c = b.Seed;
            const THalfPlaneOf<TExtended> h = RadicalAxis<TExtended>(FProblem.First(), FProblem.Second(),
                                                                     FProblem.Sites[c], FMx, FMy, FHw, FHh, FSide);
            const TQuadric third = QuadricOf(FProblem.First(), FProblem.Sites[c], FMx, FMy);
            FThirds.push_back(third);
            if (h.Nx == 0 && h.Ny == 0)
                continue; // lower all round or nowhere: the arcs' middles tell
            // The radical axis from its point nearest the centre, along its
            // direction: where it meets the more curved of the two circles,
            // since it runs almost along one much flatter than the other (a
            // pair of nearly equal factors against a third seed of another).
            const TExtended n2 = h.Nx * h.Nx + h.Ny * h.Ny;
            const TPlanePoint foot{-h.K * h.Nx / n2, -h.K * h.Ny / n2};
            const TPlanePoint further{foot.X - h.Ny, foot.Y + h.Nx};
            LineCrossings(foot, further, std::fabs(third.A) > std::fabs(FPair.A) ? third : FPair, &third, view, cuts);
        }
        AddFrameTouches(circle, view, cuts);
        Distinct(cuts);
        Arcs(circle, view, cuts);
    }

private:
    TPlanePoint Absolute(const TPlanePoint &q) const { return {FMx + q.X, FMy + q.Y}; }

    bool InBox(const TPlanePoint &q) const { return std::fabs(q.X) <= FHw && std::fabs(q.Y) <= FHh; }

    bool InDomain(const TPlanePoint &q) const { return FProblem.InDomain(FMx + q.X, FMy + q.Y); }

    // Whether a point of the circle lies within the polygon: in the box, with
    // no third seed lower. Asked of each third seed's own quadric, not of its
    // half-plane: that agrees on the circle, but where the pair's circle is
    // far flatter than the third seed's, the half-plane's line runs almost
    // along it and a point's rounding across the circle would decide.
    bool InPolygon(const TPlanePoint &q) const
    {
        const TExtended sign = FProblem.First().Factor > 0 ? 1 : -1;
        return InBox(q) && std::all_of(FThirds.begin(), FThirds.end(), [&](const TQuadric &third) {
                   return sign * third.At(q.X, q.Y) >= 0;
               });
    }

    // The arcs of the circle between consecutive cuts, kept where their
    // middles lie within the polygon and in the domain.
    void Arcs(const TPairCircle &circle, const TCircleView &view, const std::vector<TCrossing> &cuts)
    {
        if (cuts.empty()) {
            // The whole circle inside the polygon, or none of it; the first
            // only if it fits in the box (a huge circle's points are not
            // computed to a pixel).
            const bool fits = std::fabs(circle.CentreX - FMx) + circle.Radius <= FHw
                              && std::fabs(circle.CentreY - FMy) + circle.Radius <= FHh;
            const TPlanePoint q = view.At(0);
            if (fits && InPolygon(q) && InDomain(q))
                FPieces.push_back(TEdgePiece{Absolute(q), Absolute(q), true, true, FReference, FReference + 2 * Pi});
            return;
        }
        const std::size_t n = cuts.size();
        for (std::size_t i = 0; i < n; ++i) {
            const TCrossing &from = cuts[i];
            const TCrossing &to = cuts[(i + 1) % n];
            const TExtended end = i + 1 < n ? to.Angle : to.Angle + 2 * Pi;
            if (!(end > from.Angle))
                continue;
            // One cut: the stretch round from it to itself is the whole
            // circle, in two halves through the point opposite.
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

    // Where the line from p through q meets the quadric: a side of the box
    // and the pair's circle, between p and q, where a root just beyond a
    // corner is kept as computed, since the side next to it may miss it by
    // the same rounding (two found are one); or a radical axis and either of
    // the circles it joins (its points on one are on the other), anywhere,
    // each point then set on both circles exactly as far as the rounding
    // allows (Newton's method on the two, once or twice): where the line runs
    // almost along a circle its own roots are ill-conditioned, the meeting of
    // the two circles is not, unless they touch.
    void LineCrossings(const TPlanePoint &p, const TPlanePoint &q, const TQuadric &quadric, const TQuadric *third,
                       const TCircleView &view, std::vector<TCrossing> &cuts) const
    {
        const TExtended dx = q.X - p.X, dy = q.Y - p.Y;
        const auto add = [&](TExtended t) {
            if (third == nullptr && !(t >= -Tolerance::CornerSlack && t <= 1 + Tolerance::CornerSlack))
                return;
            TPlanePoint c{dx == 0 ? p.X : p.X + t * dx, dy == 0 ? p.Y : p.Y + t * dy};
            // A cut outside the loose polygon ends no arc inside the exact
            // one: those end where the circle crosses its boundary.
            if (!NearPolygon(c))
                return;
            if (third != nullptr)
                c = OnBoth(c, *third);
            cuts.push_back({view.Angle(c), c});
        };
        LineRoots(quadric.A * (dx * dx + dy * dy),
                  2 * quadric.A * (p.X * dx + p.Y * dy) + quadric.Bx * dx + quadric.By * dy, quadric.At(p.X, p.Y),
                  std::sqrt(dx * dx + dy * dy), add);
    }

    // Whether a point, as first found (before it is set on both circles),
    // lies within the loose polygon of the first look or near it: within a
    // thousandth of the box's size, far more than such a point's error.
    bool NearPolygon(const TPlanePoint &q) const
    {
        const double x = static_cast<double>(q.X), y = static_cast<double>(q.Y);
        const double room = 1e-3 * (1 + static_cast<double>(FHw + FHh));
        if (!(std::fabs(x) <= static_cast<double>(FHw) + room && std::fabs(y) <= static_cast<double>(FHh) + room))
            return false;
        return std::all_of(FBounding->begin(), FBounding->end(), [x, y, room](const TBounding &b) {
            return b.Plane.At(x, y) + 2 * RoughRounding * b.Plane.Size + room * b.Normal >= 0;
        });
    }

    // A point near where the pair's circle and a third seed's meet, moved
    // onto both by Newton steps while they bring it nearer: the error left
    // is the rounding of the two quadrics over the sine of their angle.
    TPlanePoint OnBoth(TPlanePoint c, const TQuadric &third) const
    {
        for (int step = 0; step < 3; ++step) {
            const TExtended f = FPair.At(c.X, c.Y), g = third.At(c.X, c.Y);
            const TExtended fx = 2 * FPair.A * c.X + FPair.Bx, fy = 2 * FPair.A * c.Y + FPair.By;
            const TExtended gx = 2 * third.A * c.X + third.Bx, gy = 2 * third.A * c.Y + third.By;
            const TExtended det = fx * gy - fy * gx;
            if (det == 0)
                break;
            const TPlanePoint next{c.X - (f * gy - g * fy) / det, c.Y - (g * fx - f * gx) / det};
            if (!(std::fabs(next.X - c.X) + std::fabs(next.Y - c.Y) < 0.5L))
                break;
            const bool moved = next.X != c.X || next.Y != c.Y;
            c = next;
            if (!moved)
                break;
        }
        return c;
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

    const TPairProblem &FProblem;
    std::vector<TEdgePiece> &FPieces;
    TExtended FMx, FMy, FHw, FHh;
    TQuadric FPair;
    TExtended FSide;
    // The quadrics of the seeds whose half-planes bound the polygon, and
    // those half-planes from the first look.
    std::vector<TQuadric> FThirds;
    const std::vector<TBounding> *FBounding = nullptr;
    TExtended FReference = 0;
};

} // namespace

void EuclideanEdges(const TPairProblem &problem, std::vector<TEdgePiece> &pieces)
{
    const TExtended mx = (problem.Box.X0 + problem.Box.X1) / 2, my = (problem.Box.Y0 + problem.Box.Y1) / 2;
    if (QuadricOf(problem.First(), problem.Second(), mx, my).A == 0)
        StraightEdges(problem, pieces);
    else
        TCircleSearch(problem, pieces).Run();
}
