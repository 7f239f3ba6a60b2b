#pragma once

#include "raster/u_WinnerBands.h"
#include "vector/u_PointCells.h"
#include "vector/u_VectorDiagram.h"

#include <cstdint>
#include <vector>

// The last phase of tracing: every edge cut into edges of one step each, and
// each seed's cell made of the edges beside it, in closed loops. A seed of
// `seedOf` (list indices, in list order) with no edge at all keeps the centres
// of its pixels instead: from `points` where they were gathered there, else
// from `winners`, which are then read once more for such seeds alone.
// Vertices where a cell's edges do not pair up are counted in the diagram's
// OpenEnds, for CheckCellsClosed.
void BuildCellLoops(TVectorDiagram &diagram, const std::vector<std::uint32_t> &seedOf, const TWinnerSource &winners,
                    TPointCells &points);
