#pragma once

#include "geometry/u_PlaneGeometry.h"

// The circle a Euclidean pair's arcs lie on (Circle false: its border is
// straight, equal factors, or Manhattan).
struct TPairCircle
{
    bool Circle = false;
    TExtended CentreX = 0;
    TExtended CentreY = 0;
    TExtended Radius = 0;
};

TPairCircle PairCircle(const TPlaneSite &a, const TPlaneSite &b, bool euclidean);
