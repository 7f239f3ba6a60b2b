#pragma once

#include "base/u_Extended.h"

// Every tolerance of the vector cells, in one place, from the finest to the
// coarsest. Borders, their points and the frame's owners are decided by the
// predicates, whose signs are certain, so none of these decides a border:
// what is left are the allowances of the square tree's bounds (each drops a
// seed only by a margin above its rounding, so that a seed is never dropped
// wrongly, only kept needlessly), the size below which squares are not cut,
// and the output's. Costs and coordinates are long doubles
// (a 64-bit significand, so each operation rounds by at most 2^-64 relative); seeds sit at pixel
// centres, half-integers, and the tree's squares have dyadic corners, so most
// inputs are exact and a cost is a few roundings from its true value. The
// output has three decimals (0.001 px). Each value below sits between the
// error it must cover and the difference it must still see; the smallest
// difference the tracer must see is that of factors a unit in a double's last
// place apart, 2^-53 relative.
namespace Tolerance {

// Relative: the bounds of a seed's cost over a square (a square root and a
// product, or their squares, twice the error) are within this of the truth; a
// seed is dropped only by a margin above it.
inline constexpr TExtended BoundSlack = 0x1p-56L;

// Relative: the winner raster's ceiling of the lowest cost over a square is
// computed in doubles, a square root and a product of 2^-52 each, and raised
// by this to bound the true one. Coarser than BoundSlack: doubles.
inline constexpr double CeilingRounding = 0x1p-50;

// Relative: a pair test proves a strict win by at least this factor, so a
// tie (or a difference within the test's own rounding allowance, 2^-56) is
// never taken for a win.
inline constexpr TExtended PairMargin = 1.0L + 0x1p-40L;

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
