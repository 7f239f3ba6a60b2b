#pragma once

#include "base/u_TSeed.h"
#include "raster/u_Raster.h"
#include "vector/u_VectorDiagram.h"

// The cells of the seeds that own at least one pixel of `winners`, the winner
// raster of the same seeds and metric. Never gives a diagram that fails
// CheckCellsClosed: it throws that error instead.
TVectorDiagram TraceCells(const TSeedList &seeds, const TWinnerRaster &winners, bool euclidean);
