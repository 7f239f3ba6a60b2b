#pragma once

#include "geometry/u_EdgePiece.h"
#include "geometry/u_PlaneGeometry.h"

#include <cstdint>
#include <span>
#include <vector>

// The Manhattan edges of the diagram that lie on one pair's border, found
// for the pair alone: the border (a broken line) is cut wherever another seed starts or stops being lower than the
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

// Whether the border of `a` and `b` may pass through the closed rectangle:
// false only when their difference of costs keeps one sign over all of it by
// more than its rounding.
bool MayBorderIn(const TPlaneSite &a, const TPlaneSite &b, const TPlaneRect &rect);

// Appends the pair's edges inside `frame` to `pieces`, as the header says:
// `others` (indices into `sites`, without a and b) and `domain` as described
// there. Each piece's ends are where cuts or the frame are; an end on the
// frame lies exactly on it.
void PairEdges(const std::vector<TPlaneSite> &sites, std::uint32_t a, std::uint32_t b,
               std::span<const std::uint32_t> others, std::span<const TPlaneRect> domain, const TPlaneRect &frame,
               std::vector<TEdgePiece> &pieces);
