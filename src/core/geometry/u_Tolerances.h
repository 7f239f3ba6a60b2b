#pragma once

#include "base/u_Extended.h"

// Every tolerance of the vector cells, in one place, from the finest to the
// coarsest. Costs and coordinates are long doubles (a 64-bit significand, so
// each operation rounds by at most 2^-64 relative); seeds sit at pixel
// centres, half-integers, and the tree's squares have dyadic corners, so most
// inputs are exact and a cost is a few roundings from its true value. The
// output has three decimals (0.001 px). Each value below sits between the
// error it must cover and the difference it must still see; the smallest
// difference the tracer must see is that of factors a unit in a double's last
// place apart, 2^-53 relative.
namespace Tolerance {

// Relative: the owner of a point away from every border. Costs within this
// of the lowest are a tie (Manhattan seeds tie over areas), which the first
// seed takes. Covers a cost's few roundings (about 2^-63), sees 2^-53.
inline constexpr TExtended OwnerTie = 0x1p-60L;

// Relative: a clipped polygon's corner is rounded, so the Manhattan area test
// takes differences of costs within this as ties. Above OwnerTie: the corner
// itself is interpolated, a few more roundings.
inline constexpr TExtended ClippedTie = 0x1p-58L;

// Relative: the bounds of a seed's cost over a square (a square root and a
// product) are within this of the truth; a seed is dropped only by a margin
// above it.
inline constexpr TExtended BoundSlack = 0x1p-56L;

// Relative: a stretch of a border is decided at its middle, where another
// seed's cost within this of the pair's is a tie the square cannot decide (it
// is cut smaller). The same size as BoundSlack: a few roundings, far above
// 2^-64, below 2^-53.
inline constexpr TExtended SameCost = 0x1p-56L;

// Pixels: a pair's border is looked for where three seeds meet only if it
// may pass within this of the square. The test bounds the pair's exact
// quadric in offsets from the square's centre, the form the meetings are
// computed in; the margin covers the 1e-4 px by which BorderPieces' tangent
// stands for a huge circle (HugeRadius) and the meetings' rounding, far below.
inline constexpr TExtended NearBorder = 0x1p-10L;

// Relative to the sum of the bounds' magnitudes: their rounding, a dozen
// operations of 2^-64 each, with room to spare.
inline constexpr TExtended NearBorderRounding = 0x1p-52L;

// Relative to 1 + |x| + |y|: meeting points that different pairs or triples
// give for one point differ by their rounding (a quadratic's root); within
// this they are one meeting, the one rule by which meetings merge.
inline constexpr TExtended SameMeeting = 1e-15L;

// Relative to the piece's size: a meeting point this close to a border piece
// lies on it. Coarser than SameMeeting: a meeting found from one triple is
// tested against the borders of the others.
inline constexpr TExtended OnPiece = 1e-12L;

// Relative: consecutive straight pieces of one border whose turn (the cross
// product of their directions) is within this of their lengths' product run
// on one line and become one segment.
inline constexpr TExtended Collinear = 1e-12L;

// Relative: a pair test proves a strict win by at least this factor, so a
// tie (or a difference within the test's own rounding allowance, 2^-56) is
// never taken for a win.
inline constexpr TExtended PairMargin = 1.0L + 0x1p-40L;

// Relative to a square's area: a Manhattan seed owns area there when its
// clipped polygon is larger than this; smaller ones are slivers of ties.
inline constexpr TExtended SliverArea = 0x1p-40L;

// Pixels: a point sampled this far inside the frame from a stretch of it
// tells that stretch's owner. Far above SamePoint, so the sample is off any
// border that ends on the stretch; far below any cell the raster can show.
inline constexpr TExtended FrameProbe = 0x1p-20L;

// Pixels: piece ends closer than this are one point (joined transitively), and
// ends within it of the frame are put on the frame. Far below the output's
// 0.001 px, far above the rounding of an end computed from two sides of a
// square (about 2^-50 px for coordinates up to 2^14).
inline constexpr TExtended SamePoint = 0x1p-30L;

// Pixels: the smallest square's side, about 6e-5 px. Where three or more seeds
// are still left in such a square they meet at one point for any picture;
// squares touching each other there give one vertex. Above SamePoint, so a
// vertex found this way is no smaller than what the points join.
inline constexpr TExtended SmallestSquare = 0x1p-14L;

// Pixels: an arc that bulges less than half the output's last digit from its
// chord is written as the chord, which it cannot be told from at that
// precision; renderers also lose such arcs of huge radius to their own
// rounding (librsvg drops the whole path).
inline constexpr TExtended FlattestArc = 0.0005L;

// Pixels: an Apollonius circle whose radius exceeds this is taken as its
// tangent at the point between the two seeds: within any picture (at most
// 2^16 px) it departs from that line by less than 1e-4 px, while its centre
// could no longer be computed to a pixel.
inline constexpr TExtended HugeRadius = 1e13L;

} // namespace Tolerance
