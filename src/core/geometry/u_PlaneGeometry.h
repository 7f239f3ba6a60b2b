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
