#pragma once

#include "geometry/u_PlaneGeometry.h"

#include <vector>

// The border between two seeds: where their weighted distances are equal.
//
// Euclidean, factors of one sign: the Apollonius circle where
// |f_a| |p - a| = |f_b| |p - b|, a straight line (the bisector) for equal
// magnitudes. A circle whose radius exceeds 1e13 px is taken as its tangent
// at the point between the two seeds: within any picture it departs from that
// line by less than 1e-4 px, while its centre could no longer be computed to
// a pixel. Manhattan: broken lines, straight between the lines through the
// two seeds.
struct TBorderCurve
{
    enum class TKind { Circle, Line } Kind = TKind::Line;
    // Circle: centre and radius.
    TExtended CentreX = 0, CentreY = 0, Radius = 0;
    // Line: a point on it and its direction.
    TExtended PointX = 0, PointY = 0, DirectionX = 0, DirectionY = 0;
};

// The Euclidean border of two seeds with factors of one sign, not both at the
// same point with the same magnitude.
TBorderCurve EuclideanBorder(const TPlaneSite &a, const TPlaneSite &b);

// A piece of a border inside one rectangle, from (X0, Y0) to (X1, Y1): an arc
// of the pair's circle counter-clockwise on the screen's y-down axes (angles
// increasing from Angle0 to Angle1), or a straight segment. A whole circle
// inside the rectangle is one piece with Closed set and the ends at angle 0.
struct TBorderPiece
{
    TExtended X0, Y0, X1, Y1;
    bool Arc = false;
    bool Closed = false;
    TExtended Angle0 = 0, Angle1 = 0;
};

// The border pieces of seeds `a` (the earlier in the list, which wins ties)
// and `b` inside the closed rectangle, where they are the only seeds that can
// own a point. A piece that lies along the rectangle's own side belongs to the
// rectangle only when `b` owns the inside next to it, so that neighbouring
// rectangles never both claim it, except where both sides are `b`'s; there
// the two copies cancel (a border with the same owner on both sides is none).
void BorderPieces(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &rect, bool euclidean,
                  std::vector<TBorderPiece> &pieces);
