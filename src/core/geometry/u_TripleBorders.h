#pragma once

#include "geometry/u_BorderPieces.h"

#include <array>
#include <vector>

// The borders of three seeds inside one rectangle where only they can own a
// point, meeting exactly at the points where all three are equal: each pair's
// border (BorderPieces) is cut at those points, computed once for the three,
// and only the stretches where the third seed lies above the pair are kept.
//
// `seeds` are in list order. Returns false, and gives nothing, when the
// three cannot be told apart reliably here (a stretch where the third seed
// ties the pair, points where three borders meet that the stretches do not
// share evenly): the rectangle must then be cut smaller.
struct TTriplePiece
{
    int First; // indices into `seeds`: the pair, First < Second
    int Second;
    TBorderPiece Piece;
};

bool TripleBorderPieces(const std::array<TPlaneSite, 3> &seeds, const TPlaneRect &rect, bool euclidean,
                        std::vector<TTriplePiece> &pieces);
