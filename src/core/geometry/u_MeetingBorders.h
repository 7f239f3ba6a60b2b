#pragma once

#include "geometry/u_BorderPieces.h"

#include <span>
#include <vector>

// The borders of three or more seeds inside one rectangle where only they can
// own a point, meeting at the points where three or more of them are equal:
// each pair's border (BorderPieces) is cut at every such point, computed for
// each triple and merged where they coincide (so four or more seeds on one
// circle meet at one vertex), and only the stretches where every other seed
// lies above the pair are kept. Between two cuts no other seed can cross a
// pair's border, so each stretch is decided at its middle.
//
// Euclidean seeds may meet at any number of points here. Manhattan seeds,
// four or more, only at one point at most: their broken lines can run
// together along a stretch that the cuts alone do not part.
//
// `seeds` are in list order. Returns false, and gives nothing, when the seeds
// cannot be told apart reliably here (a stretch whose middle another seed
// ties, meeting points that the stretches do not share evenly, Manhattan
// meetings beyond the one): the rectangle must then be cut smaller.
struct TMeetingPiece
{
    int First; // indices into `seeds`: the pair, First < Second
    int Second;
    TBorderPiece Piece;
};

bool MeetingBorderPieces(std::span<const TPlaneSite> seeds, const TPlaneRect &rect, bool euclidean,
                         std::vector<TMeetingPiece> &pieces);
