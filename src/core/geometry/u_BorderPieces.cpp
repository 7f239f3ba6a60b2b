#include "geometry/u_BorderPieces.h"

#include "geometry/u_Tolerances.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace {

constexpr TExtended TwoPi = 2 * std::numbers::pi_v<TExtended>;

TExtended Magnitude(const TPlaneSite &s) { return std::fabs(static_cast<TExtended>(s.Factor)); }

// Whether `b` owns the point (it is strictly below `a` there).
bool SecondOwns(const TPlaneSite &a, const TPlaneSite &b, TExtended x, TExtended y, bool euclidean)
{
    return PlaneCost(b, x, y, euclidean) < PlaneCost(a, x, y, euclidean);
}

void LinePieces(const TBorderCurve &line, const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r,
                std::vector<TBorderPiece> &pieces)
{
    // Liang-Barsky: the parameter range of P + t D inside the closed
    // rectangle, and which side each end lies on, so that the end is put on
    // that side exactly.
    TExtended t0 = -HUGE_VALL, t1 = HUGE_VALL;
    int side0 = -1, side1 = -1; // 0, 1: x = X0, X1; 2, 3: y = Y0, Y1
    const auto clip = [&](TExtended direction, TExtended start, TExtended low, TExtended high, int lowSide) {
        if (direction == 0)
            return start >= low && start <= high;
        TExtended enter = (low - start) / direction, leave = (high - start) / direction;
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
    if (!clip(line.DirectionX, line.PointX, r.X0, r.X1, 0) || !clip(line.DirectionY, line.PointY, r.Y0, r.Y1, 2)
        || !(t0 < t1))
        return;
    const bool alongSide = (line.DirectionX == 0 && (line.PointX == r.X0 || line.PointX == r.X1))
                           || (line.DirectionY == 0 && (line.PointY == r.Y0 || line.PointY == r.Y1));
    if (alongSide && !SecondOwns(a, b, (r.X0 + r.X1) / 2, (r.Y0 + r.Y1) / 2, true))
        return;
    const auto end = [&](TExtended t, int onSide, TExtended &x, TExtended &y) {
        x = std::clamp(line.PointX + t * line.DirectionX, r.X0, r.X1);
        y = std::clamp(line.PointY + t * line.DirectionY, r.Y0, r.Y1);
        const TExtended sides[4] = {r.X0, r.X1, r.Y0, r.Y1};
        if (onSide == 0 || onSide == 1)
            x = sides[onSide];
        else if (onSide >= 2)
            y = sides[onSide];
    };
    TBorderPiece piece{};
    end(t0, side0, piece.X0, piece.Y0);
    end(t1, side1, piece.X1, piece.Y1);
    if (piece.X0 != piece.X1 || piece.Y0 != piece.Y1)
        pieces.push_back(piece);
}

struct TCrossing
{
    TExtended Angle, X, Y;
};

// Where the border of a and b crosses the side from (x0, y0) to (x1, y1) of
// the rectangle, one coordinate fixed: the roots of
// wb^2 |p - b|^2 - wa^2 |p - a|^2 along the side, a quadratic in the offset u
// from the side's middle whose leading term wb^2 - wa^2 may be tiny. Taken
// about the middle and with the stable form of the roots, so that a huge
// circle of nearly equal factors is as precise as a small one.
void SideRoots(const TPlaneSite &a, const TPlaneSite &b, TExtended x0, TExtended y0, TExtended x1, TExtended y1,
               std::vector<TCrossing> &out)
{
    const bool vertical = x0 == x1;
    const TExtended mx = (x0 + x1) / 2, my = (y0 + y1) / 2, half = (vertical ? y1 - y0 : x1 - x0) / 2;
    const TExtended wa = Magnitude(a), wb = Magnitude(b);
    const TExtended wa2 = wa * wa, wb2 = wb * wb;
    // Offsets from the middle: along the side (e) and across it (g).
    const TExtended ea = vertical ? my - a.Y : mx - a.X, eb = vertical ? my - b.Y : mx - b.X;
    const TExtended ga = vertical ? mx - a.X : my - a.Y, gb = vertical ? mx - b.X : my - b.Y;
    const TExtended qa = wb2 - wa2;
    const TExtended qb = 2 * (wb2 * eb - wa2 * ea);
    const TExtended qc = wb2 * (eb * eb + gb * gb) - wa2 * (ea * ea + ga * ga);
    const auto add = [&](TExtended u) {
        if (!(u >= -half && u <= half))
            return;
        const TExtended x = vertical ? x0 : mx + u, y = vertical ? my + u : y0;
        out.push_back({0, x, y});
    };
    QuadraticRoots(qa, qb, qc, add);
}

void CirclePieces(const TPlaneSite &a, const TPlaneSite &b, const TBorderCurve &circle, const TPlaneRect &r,
                  std::vector<TBorderPiece> &pieces)
{
    std::vector<TCrossing> crossings;
    SideRoots(a, b, r.X0, r.Y0, r.X0, r.Y1, crossings);
    SideRoots(a, b, r.X1, r.Y0, r.X1, r.Y1, crossings);
    SideRoots(a, b, r.X0, r.Y0, r.X1, r.Y0, crossings);
    SideRoots(a, b, r.X0, r.Y1, r.X1, r.Y1, crossings);
    // A circle that comes within SamePoint of a side, on either side of it,
    // touches it for every purpose of the tracing (which joins points that
    // close): unless a crossing is already there, its point nearest the side
    // becomes one, so that a side of the frame is cut there and each stretch
    // of it keeps one owner. `gap` is how far the circle stays inside.
    const auto touch = [&](TExtended gap, TExtended x, TExtended y) {
        if (!(std::fabs(gap) <= Tolerance::SamePoint) || !r.Contains(x, y))
            return;
        const bool near = std::any_of(crossings.begin(), crossings.end(), [&](const TCrossing &c) {
            return std::fabs(c.X - x) <= Tolerance::SamePoint && std::fabs(c.Y - y) <= Tolerance::SamePoint;
        });
        if (!near)
            crossings.push_back({0, x, y});
    };
    if (circle.Radius <= 1 / Tolerance::SamePoint) {
        touch((circle.CentreX - circle.Radius) - r.X0, r.X0, circle.CentreY);
        touch(r.X1 - (circle.CentreX + circle.Radius), r.X1, circle.CentreY);
        touch((circle.CentreY - circle.Radius) - r.Y0, circle.CentreX, r.Y0);
        touch(r.Y1 - (circle.CentreY + circle.Radius), circle.CentreX, r.Y1);
    }
    if (crossings.empty()) {
        // The whole circle inside, or none of it.
        if (circle.CentreX - circle.Radius >= r.X0 && circle.CentreX + circle.Radius <= r.X1
            && circle.CentreY - circle.Radius >= r.Y0 && circle.CentreY + circle.Radius <= r.Y1) {
            const TExtended x = circle.CentreX + circle.Radius, y = circle.CentreY;
            pieces.push_back(TBorderPiece{x, y, x, y, true, true, 0, TwoPi});
        }
        return;
    }
    // Angles are taken from the direction of the rectangle's centre as seen
    // from the circle's, through the crossings' small offsets from that
    // centre: precise also for a circle of a billion pixels, whose absolute
    // angles here would differ in the last bits only.
    // (A rectangle about the circle's own centre, where that direction means
    // nothing, has a small circle: there absolute angles are precise.)
    const TExtended mx = (r.X0 + r.X1) / 2, my = (r.Y0 + r.Y1) / 2;
    const TExtended rx = mx - circle.CentreX, ry = my - circle.CentreY;
    const bool relative = std::hypot(rx, ry) >= circle.Radius / 4;
    const TExtended reference = relative ? std::atan2(ry, rx) : 0;
    for (TCrossing &c : crossings) {
        const TExtended ox = c.X - mx, oy = c.Y - my;
        c.Angle = relative ? std::atan2(rx * oy - ry * ox, rx * rx + ry * ry + rx * ox + ry * oy)
                           : std::atan2(c.Y - circle.CentreY, c.X - circle.CentreX);
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const TCrossing &p, const TCrossing &q) { return p.Angle < q.Angle; });
    crossings.erase(std::unique(crossings.begin(), crossings.end(),
                                [](const TCrossing &p, const TCrossing &q) { return p.X == q.X && p.Y == q.Y; }),
                    crossings.end());
    const std::size_t n = crossings.size();
    if (n == 1) {
        // A circle that touches a side at one point and no more: the whole
        // circle from that point round, in two halves through the point
        // opposite, if it lies inside.
        const TCrossing &c = crossings.front();
        const TExtended opposite = reference + c.Angle + std::numbers::pi_v<TExtended>;
        const TExtended px = circle.CentreX + circle.Radius * std::cos(opposite);
        const TExtended py = circle.CentreY + circle.Radius * std::sin(opposite);
        if (r.Contains(px, py)) {
            pieces.push_back(TBorderPiece{c.X, c.Y, px, py, true, false, reference + c.Angle, opposite});
            pieces.push_back(TBorderPiece{px, py, c.X, c.Y, true, false, opposite, reference + c.Angle + TwoPi});
        }
        return;
    }
    for (std::size_t i = 0; i < n && n > 1; ++i) {
        const TCrossing &from = crossings[i];
        const TCrossing &to = crossings[(i + 1) % n];
        const TExtended end = i + 1 < n ? to.Angle : to.Angle + TwoPi;
        if (!(end > from.Angle))
            continue;
        // The arc's middle: out from the chord's middle by the arc's bulge,
        // away from the centre for an arc under a half turn; a longer arc
        // lies beyond the centre.
        const TExtended cx = (from.X + to.X) / 2, cy = (from.Y + to.Y) / 2;
        const TExtended hx = cx - circle.CentreX, hy = cy - circle.CentreY;
        const TExtended length = std::hypot(hx, hy);
        const TExtended half2 = ((to.X - from.X) * (to.X - from.X) + (to.Y - from.Y) * (to.Y - from.Y)) / 4;
        const TExtended bulge =
            half2 / (circle.Radius + std::sqrt(std::max<TExtended>(0, circle.Radius * circle.Radius - half2)));
        const bool shortArc = end - from.Angle < std::numbers::pi_v<TExtended>;
        TExtended px, py;
        if (shortArc && length > 0) {
            px = cx + bulge * hx / length;
            py = cy + bulge * hy / length;
        } else {
            const TExtended middle = reference + (from.Angle + end) / 2;
            px = circle.CentreX + circle.Radius * std::cos(middle);
            py = circle.CentreY + circle.Radius * std::sin(middle);
        }
        if (r.Contains(px, py))
            pieces.push_back(
                TBorderPiece{from.X, from.Y, to.X, to.Y, true, false, reference + from.Angle, reference + end});
    }
}

// Where the linear difference of two corner values is zero along a side,
// computed the same from either rectangle that shares the side.
void SideCrossing(TExtended px, TExtended py, TExtended gp, TExtended qx, TExtended qy, TExtended gq, TExtended &x,
                  TExtended &y)
{
    if (qx < px || (qx == px && qy < py)) {
        std::swap(px, qx);
        std::swap(py, qy);
        std::swap(gp, gq);
    }
    const TExtended t = gp / (gp - gq);
    x = px == qx ? px : px + t * (qx - px);
    y = py == qy ? py : py + t * (qy - py);
}

// Manhattan: between the lines through the two seeds the difference of the
// weighted distances is linear, so in each such panel its zero set is one
// straight segment, found from the values at the panel's corners.
void ManhattanPieces(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &r, std::vector<TBorderPiece> &pieces)
{
    std::vector<TExtended> xs{r.X0, r.X1}, ys{r.Y0, r.Y1};
    for (const TPlaneSite *s : {&a, &b}) {
        if (s->X > r.X0 && s->X < r.X1)
            xs.push_back(s->X);
        if (s->Y > r.Y0 && s->Y < r.Y1)
            ys.push_back(s->Y);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const auto difference = [&a, &b](TExtended x, TExtended y) {
        return PlaneCost(a, x, y, false) - PlaneCost(b, x, y, false);
    };

    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            const TExtended cx[4] = {xs[i], xs[i + 1], xs[i + 1], xs[i]};
            const TExtended cy[4] = {ys[j], ys[j], ys[j + 1], ys[j + 1]};
            TExtended g[4];
            for (int k = 0; k < 4; ++k)
                g[k] = difference(cx[k], cy[k]);
            TExtended px[4], py[4];
            int found = 0;
            int zeros = 0;
            for (int k = 0; k < 4; ++k) {
                const int next = (k + 1) % 4;
                if (g[k] == 0) {
                    px[found] = cx[k];
                    py[found++] = cy[k];
                    ++zeros;
                } else if ((g[k] < 0) != (g[next] < 0) && g[next] != 0) {
                    SideCrossing(cx[k], cy[k], g[k], cx[next], cy[next], g[next], px[found], py[found]);
                    ++found;
                }
            }
            if (found != 2 || zeros == 4)
                continue;
            // Two zero corners: the zero line is a side of the cell, or its
            // diagonal. A side belongs to the cell only when b owns inside.
            const bool side = zeros == 2 && (px[0] == px[1] || py[0] == py[1]);
            if (side && !(difference((xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2) > 0))
                continue;
            pieces.push_back(TBorderPiece{px[0], py[0], px[1], py[1]});
        }
    }
}

} // namespace

TBorderCurve EuclideanBorder(const TPlaneSite &a, const TPlaneSite &b)
{
    const TExtended wa = Magnitude(a), wb = Magnitude(b);
    const TExtended ex = b.X - a.X, ey = b.Y - a.Y;
    TBorderCurve curve;
    if (wa != wb) {
        const TExtended denominator = (wa - wb) * (wa + wb);
        curve.Kind = TBorderCurve::TKind::Circle;
        curve.CentreX = a.X - wb * wb * ex / denominator;
        curve.CentreY = a.Y - wb * wb * ey / denominator;
        curve.Radius = wa * wb * std::sqrt(ex * ex + ey * ey) / std::fabs(denominator);
        if (curve.Radius <= Tolerance::HugeRadius)
            return curve;
    }
    // The point that divides a-b as the factors do, and the perpendicular there.
    const TExtended t = wb / (wa + wb);
    curve.Kind = TBorderCurve::TKind::Line;
    curve.PointX = wa == wb ? (a.X + b.X) / 2 : a.X + t * ex;
    curve.PointY = wa == wb ? (a.Y + b.Y) / 2 : a.Y + t * ey;
    curve.DirectionX = -ey;
    curve.DirectionY = ex;
    return curve;
}

void BorderPieces(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &rect, bool euclidean,
                  std::vector<TBorderPiece> &pieces)
{
    if (!euclidean) {
        ManhattanPieces(a, b, rect, pieces);
        return;
    }
    // Factors of different signs, or a zero one, meet at isolated points only.
    if (!(a.Factor > 0 && b.Factor > 0) && !(a.Factor < 0 && b.Factor < 0))
        return;
    if (a.X == b.X && a.Y == b.Y)
        return;
    const TBorderCurve curve = EuclideanBorder(a, b);
    if (curve.Kind == TBorderCurve::TKind::Line)
        LinePieces(curve, a, b, rect, pieces);
    else
        CirclePieces(a, b, curve, rect, pieces);
}
