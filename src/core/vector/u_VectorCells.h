#pragma once

#include "base/u_TSeed.h"
#include "raster/u_WinnerBands.h"
#include "vector/u_VectorDiagram.h"

#include <functional>
#include <vector>

// The cells of the seeds that own at least one pixel of `winners`, the winner
// raster of the same seeds and metric, read band by band: once to learn which
// seeds own pixels and how high their costs reach, and once more only if some
// seed owns pixels but no area (its cell is then those pixels' centres).
// `ownersKnown`, when given, is told which seeds own a pixel (by list index)
// as soon as that is known, before the tracing. Never gives a diagram that
// fails CheckCellsClosed: it throws that error instead.
TVectorDiagram TraceCells(const TSeedList &seeds, const TWinnerSource &winners, bool euclidean,
                          const std::function<void(const std::vector<bool> &owns)> &ownersKnown = {});

// The same for a winner raster at hand.
inline TVectorDiagram TraceCells(const TSeedList &seeds, const TWinnerRaster &winners, bool euclidean)
{
    return TraceCells(seeds, THeldWinners(winners), euclidean);
}
