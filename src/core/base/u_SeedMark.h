#pragma once

#include "base/u_Const.h"

// The mark of a seed: a plus of five pixels around the seed's own, as offsets
// from it in the order they are drawn (above, left, the seed's own pixel,
// right, below). The raster paints these pixels and the vector picture writes
// the same squares, so both show one mark.
inline constexpr TPoint SeedMarkOffsets[5] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
