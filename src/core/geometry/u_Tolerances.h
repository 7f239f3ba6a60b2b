#pragma once

#include "base/u_Extended.h"

// Every tolerance of the vector cells, in one place, from the finest to the
// coarsest. Euclidean borders are decided by the predicates, which need
// none; what is left is the Manhattan tracing's, the square tree's bounds,
// the frame's probe and the output's. Costs and coordinates are long doubles
// (a 64-bit significand, so each operation rounds by at most 2^-64 relative); seeds sit at pixel
// centres, half-integers, and the tree's squares have dyadic corners, so most
// inputs are exact and a cost is a few roundings from its true value. The
// output has three decimals (0.001 px). Each value below sits between the
// error it must cover and the difference it must still see; the smallest
// difference the tracer must see is that of factors a unit in a double's last
// place apart, 2^-53 relative.
namespace Tolerance {

// Relative: the owner of a point away from every border, and a third
// Manhattan seed that ties a pair along a stretch of its border. Costs within
// this of the lowest are a tie (Manhattan seeds tie over areas), which the
// first seed takes. Covers a cost's few roundings (about 2^-63), sees 2^-53.
inline constexpr TExtended OwnerTie = 0x1p-60L;

// Relative to a point's coordinates times the slope of a Manhattan
// difference there: how far a computed point's rounding (2^-62 of its
// coordinates) moves that difference. A third seed within this and OwnerTie
// of the pair at both ends of a stretch ties it along the stretch.
inline constexpr TExtended PointTie = 0x1p-58L;

// Relative to a coordinate: a point of a Manhattan border this near a
// seed's line lies on it, when the slopes beside the point are told; covers
// an interpolated crossing's rounding (2^-63), far below the width of a
// sliver between factors a unit in their last place apart.
inline constexpr TExtended OnSeedLine = 0x1p-60L;

// Relative: a clipped polygon's corner is rounded, so the Manhattan area test
// takes differences of costs within this as ties. Above OwnerTie: the corner
// itself is interpolated, a few more roundings.
inline constexpr TExtended ClippedTie = 0x1p-58L;

// Relative: the bounds of a seed's cost over a square (a square root and a
// product, or their squares, twice the error) are within this of the truth; a
// seed is dropped only by a margin above it.
inline constexpr TExtended BoundSlack = 0x1p-56L;

// Relative: the winner raster's ceiling of the lowest cost over a square is
// computed in doubles, a square root and a product of 2^-52 each, and raised
// by this to bound the true one. Coarser than BoundSlack: doubles.
inline constexpr double CeilingRounding = 0x1p-50;

// Relative to the sum of the magnitudes of a Manhattan pair's costs at the
// corners of its panels: their rounding, a dozen operations of 2^-64 each,
// with room to spare.
inline constexpr TExtended NearBorderRounding = 0x1p-52L;

// Relative: consecutive straight pieces of one Manhattan border whose turn
// (the cross product of their directions) is within this of their lengths'
// product run on one line and become one segment. A few roundings of points
// computed about different centres, far below any real corner.
inline constexpr TExtended Collinear = 1e-12L;

// Relative: a pair test proves a strict win by at least this factor, so a
// tie (or a difference within the test's own rounding allowance, 2^-56) is
// never taken for a win.
inline constexpr TExtended PairMargin = 1.0L + 0x1p-40L;

// Relative to a square's area: a Manhattan seed owns area there when its
// clipped polygon is larger than this; smaller ones are slivers of ties.
inline constexpr TExtended SliverArea = 0x1p-40L;

// Pixels: a point sampled this far inside the frame from a stretch of it
// tells that stretch's owner. Far above SamePoint and the written points'
// own error, so the sample is off any border that ends on the stretch; far
// below any cell the raster can show.
inline constexpr TExtended FrameProbe = 0x1p-20L;

// Pixels: Manhattan edge ends closer than this are one point (joined
// transitively), and ends within it of the frame are put on the frame. This
// is the one rule by which Manhattan meetings merge: where four or more seeds
// meet at one point (a grid, a ring of equal factors) each pair's edges end where its own three meet,
// computed about its own domain, and those points differ by their rounding,
// about 2^-50 px for coordinates up to 2^14; meetings farther apart than this
// stay apart, however near. Far below the output's 0.001 px.
inline constexpr TExtended SamePoint = 0x1p-30L;

// Pixels: the smallest square's side, about 6e-5 px. Squares are not cut
// below it, however many seeds they keep: where that many still may own a
// point, they meet within it for any purpose of the picture, and their pairs'
// borders are traced against them all.
inline constexpr TExtended SmallestSquare = 0x1p-14L;

// Pixels: an arc that bulges less than half the output's last digit from its
// chord is written as the chord, which it cannot be told from at that
// precision; renderers also lose such arcs of huge radius to their own
// rounding (librsvg drops the whole path).
inline constexpr TExtended FlattestArc = 0.0005L;

} // namespace Tolerance
