#include "geometry/u_PairProblem.h"

#include <algorithm>
#include <cmath>

// Equal factors: the pair's border is their bisector, clipped to the box;
// each third seed is lower on an interval of it (or outside one) given by the
// roots of its quadratic along the line, computed in offsets from the box's
// centre (u_PlaneGeometry.h), and every root cuts the line.
void StraightEdges(const TPairProblem &problem, std::vector<TEdgePiece> &pieces)
{
    const TExtended mx = (problem.Box.X0 + problem.Box.X1) / 2, my = (problem.Box.Y0 + problem.Box.Y1) / 2;
    const TExtended hw = (problem.Box.X1 - problem.Box.X0) / 2, hh = (problem.Box.Y1 - problem.Box.Y0) / 2;
    // +1 when costs are positive (the lower cost wins), -1 when negative.
    const TExtended sign = problem.First().Factor > 0 ? 1 : -1;
    const TPlaneSite &a = problem.First(), &b = problem.Second();
    const TExtended dx = -(b.Y - a.Y), dy = b.X - a.X;
    // Parameters from the line's point nearest the box's centre, so that
    // the roots of far seeds' quadratics are small numbers.
    TPlanePoint q0{(a.X + b.X) / 2 - mx, (a.Y + b.Y) / 2 - my};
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
    if (!clip(dx, q0.X, hw, 0) || !clip(dy, q0.Y, hh, 2) || !(t0 < t1))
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
    for (const std::uint32_t c : problem.Others) {
        const TQuadric third = QuadricOf(a, problem.Sites[c], mx, my);
        const TExtended qa = sign * third.A * d2;
        const TExtended qb = sign * (2 * third.A * (q0.X * dx + q0.Y * dy) + third.Bx * dx + third.By * dy);
        const TExtended qc = sign * third.At(q0.X, q0.Y);
        TExtended roots[2];
        int count = 0;
        LineRoots(qa, qb, qc, std::sqrt(d2), [&](TExtended r) {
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
        q.X = std::clamp(q.X, -hw, hw);
        q.Y = std::clamp(q.Y, -hh, hh);
        if (side == 0 || side == 1)
            q.X = side == 0 ? -hw : hw;
        else if (side >= 2)
            q.Y = side == 2 ? -hh : hh;
        return q;
    };
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const TExtended u = cuts[i], v = cuts[i + 1], w = (u + v) / 2;
        if (std::any_of(lower.begin(), lower.end(), [w](const TInterval &l) { return w > l.From && w < l.To; }))
            continue;
        const TPlanePoint middle{q0.X + w * dx, q0.Y + w * dy};
        if (!problem.InDomain(mx + middle.X, my + middle.Y))
            continue;
        const TPlanePoint from = point(u, u == t0 ? side0 : -1), to = point(v, v == t1 ? side1 : -1);
        pieces.push_back(TEdgePiece{{mx + from.X, my + from.Y}, {mx + to.X, my + to.Y}});
    }
}
