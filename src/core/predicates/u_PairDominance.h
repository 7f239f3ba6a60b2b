#pragma once

#include "base/u_PlaneTypes.h"

// Whether one seed is beaten by another over a whole rectangle, decided for
// the pair alone: for equal factors by which side of their bisector the
// rectangle lies on, otherwise by whether it lies inside or outside their
// Apollonius circle (Euclidean), or by the pieces of their piecewise-linear
// bisector (Manhattan). A proof, never a guess: false whenever it cannot tell.

// A seed as the test sees it: its position and the magnitude of its factor.
struct TPairSite
{
    TExtended X;
    TExtended Y;
    TExtended Weight; // >= 0
};

// True only when  high.Weight * d(p, high) > margin * low.Weight * d(p, low)
// holds at every point p of the closed `rect` (exact coordinates), with d the Euclidean or the Manhattan
// distance taken exactly; `margin` >= 1. The computation's own rounding is
// bounded and allowed for, so a true result holds for the exact values; weights
// must lie within 2^-4000 to 2^4000 and coordinates within 2^60 of each other.
bool ExceedsThroughout(const TPlaneRect &rect, const TPairSite &low, const TPairSite &high, TExtended margin,
                       bool euclidean);
