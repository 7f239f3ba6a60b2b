#pragma once

#include "base/u_TSeed.h"
#include "raster/u_FillTarget.h"

// The diagram's owners without examining every seed at every pixel, with the
// same result as the reference fill to the last bit and tie.
//
// Over a rectangle of pixels a seed's weighted distance is monotone in |dx| and
// |dy| (when its offsets cannot wrap around in 32 bits), so its exact lowest and
// highest values there are those at the rectangle's nearest pixel and farthest
// corner. A seed is dropped from a rectangle when its lowest value is above some
// seed's highest, or not below the highest of a seed before it in list order;
// rectangles are split until one seed is left or they are small, and then each
// pixel compares only the seeds left, first through a cheap double-precision
// estimate with a proven error margin and then exactly.
//
// Fills every cell of `target` (at least one) and returns true, or returns
// false without writing anything when some weighted distance could overflow a
// double or a factor is not finite: then only the reference fill gives the
// defined result.
bool FillFast(const TFillTarget &target, const TSeedList &seeds, bool euclidean);
