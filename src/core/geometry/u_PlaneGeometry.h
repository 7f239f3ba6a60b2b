#pragma once

#include "base/u_PlaneTypes.h"

#include <cmath>
#include <cstdint>

// The picture as a plane, for the diagram's exact borders: pixel (c, r) is
// the square [c, c+1) x [r, r+1), and a seed at pixel (X, Y) sits at
// (X + 1/2, Y + 1/2). Distances here are the real ones, not CalcDistance's.

struct TPlaneSite
{
    TExtended X;
    TExtended Y;
    double Factor;
};

inline TExtended PlaneDistance(const TPlaneSite &s, TExtended x, TExtended y, bool euclidean)
{
    const TExtended dx = x - s.X, dy = y - s.Y;
    return euclidean ? std::sqrt(dx * dx + dy * dy) : std::fabs(dx) + std::fabs(dy);
}

// What the diagram minimises: the factor times the distance; the first seed
// with the smallest value owns the point.
inline TExtended PlaneCost(const TPlaneSite &s, TExtended x, TExtended y, bool euclidean)
{
    return static_cast<TExtended>(s.Factor) * PlaneDistance(s, x, y, euclidean);
}

// Calls `root` with each real root of qa t^2 + qb t + qc (a linear equation
// when qa is 0), computed in the form that loses no digits to cancellation.
template <typename Root>
void QuadraticRoots(TExtended qa, TExtended qb, TExtended qc, Root root)
{
    if (qa == 0) {
        if (qb != 0)
            root(-qc / qb);
        return;
    }
    const TExtended discriminant = qb * qb - 4 * qa * qc;
    if (discriminant < 0)
        return;
    const TExtended q = -(qb + std::copysign(std::sqrt(discriminant), qb)) / 2;
    if (q == 0) {
        root(TExtended{0});
        return;
    }
    root(q / qa);
    root(qc / q);
}
