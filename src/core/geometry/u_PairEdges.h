#pragma once

#include "geometry/u_PlaneGeometry.h"

#include <cstdint>
#include <span>
#include <vector>

// The edges of the diagram that lie on one pair's border, found for the pair
// alone: the border (an Apollonius circle, a bisector, a Manhattan broken
// line) is cut wherever another seed starts or stops being lower than the
// pair, and the stretches left are kept where they pass through the pair's
// domain.
//
// Why that is exact. Let the domain be squares where `a` and `b` may own a
// point and the border may pass, and `others` every other seed that may own a
// point of one of them. A stretch between two cuts that no seed of `others`
// is lower on either lies wholly on the true border of the two cells or not
// at all: where it meets the domain, the owner of the point is one of the
// pair (every possible owner there was asked), and the true edge through that
// point goes on until some seed becomes lower, at a point where it ties the
// pair, a point whose squares hold it, so a seed of `others` whose cut is
// there; where it leaves the domain, `a` or `b` is beaten outright, and so
// all along. So one point of the stretch decides, its middle.
//
// Sites are in list order (the earlier wins a tie) with factors of one sign,
// no two at one place; `a` < `b`.

// A stretch of the pair's border: a segment, or an arc of its circle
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

// Whether the border of `a` and `b` may pass through the closed rectangle:
// false only when their difference of costs keeps one sign over all of it by
// more than its rounding.
bool MayBorderIn(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &rect, bool euclidean);

// Appends the pair's edges inside `frame` to `pieces`, as the header says:
// `others` (indices into `sites`, without a and b) and `domain` as described
// there. Each piece's ends are where cuts or the frame are; an end on the
// frame lies exactly on it.
void PairEdges(const std::vector<TPlaneSite> &sites, std::uint32_t a, std::uint32_t b,
               std::span<const std::uint32_t> others, std::span<const TPlaneRect> domain, const TPlaneRect &frame,
               bool euclidean, std::vector<TEdgePiece> &pieces);
