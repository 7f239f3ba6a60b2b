#pragma once

#include "base/u_PlaneTypes.h"

// A stretch of one pair's border, as that pair's tracing finds it: a segment, or an arc of its circle
// counter-clockwise on the screen's y-down axes (angles from Angle0 up to
// Angle1). A whole circle is one piece with Closed set, From = To at Angle0.
struct TEdgePiece
{
    TPlanePoint From;
    TPlanePoint To;
    bool Arc = false;
    bool Closed = false;
    TExtended Angle0 = 0;
    TExtended Angle1 = 0;
};
