#pragma once

#include "vector/u_BorderGraph.h"
#include "vector/u_VectorDiagram.h"

#include <cstdint>
#include <vector>

// The third phase of tracing: the frame's sides as edges between a cell and
// the outside (OutsideFrame), from the frame's stretches as the tracing found
// them (u_LeafFrame.h, u_ManhattanLeaf.h: each with its owner, told exactly;
// round the frame clockwise from corner 0 of `corners`): consecutive
// stretches of one owner become one edge, but at the four corners and
// wherever an edge ends. `seedOf` maps the stretches' owners (sites) to list
// indices.
void AddTracedFrameEdges(TVectorDiagram &diagram, const std::vector<TFramePiece> &frame,
                         const std::uint32_t (&corners)[4], const std::vector<std::uint32_t> &seedOf);
