#pragma once

#include "base/u_TSeed.h"
#include "raster/u_FillTarget.h"

// The definition of the diagram: every pixel examines every seed in list order
// and goes to the first with the smallest weighted distance (WeightedDistance);
// W x H x N evaluations, no shortcut.
//
// `seeds` holds at least one seed. Throws EQuilteryError "Floating point
// overflow" at the first pixel, in row order, where some seed's weighted
// distance does not fit a double: the cells before it are written, that one
// and the rest keep what they held.
void FillReference(const TFillTarget &target, const TSeedList &seeds, bool euclidean);
