#pragma once

#include "vector/u_VectorDiagram.h"

#include <cstdint>
#include <functional>

// The third phase of tracing: the frame's sides as edges between a cell and
// the outside (OutsideFrame), cut at every vertex on the frame and at its four
// corners, so that each stretch has one owner: the seed (by list index)
// `ownerAt` gives for a point just inside its middle. Vertices on the frame
// are those whose coordinates equal 0, width or height exactly.
void AddFrameEdges(TVectorDiagram &diagram, const std::function<std::uint32_t(TExtended, TExtended)> &ownerAt);
