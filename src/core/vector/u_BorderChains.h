#pragma once

#include "vector/u_BorderGraph.h"
#include "vector/u_VectorDiagram.h"

#include <cstdint>
#include <vector>

// The second phase of tracing: each pair's pieces joined into chains, each
// chain a border of the diagram between two vertices (or a closed loop),
// written as one edge for each of its steps.
//
// A chain runs on through a point where exactly two of the pair's pieces meet
// and ends where one, three or more do (where the pair's border meets another
// border) and at the frame. Straight chains keep only their corners, where
// two pieces lie on different lines (told exactly from the lines' seeds,
// `sites`); arcs are written in steps of at most 120 degrees.
//
// Gives the diagram its vertices (the graph's points, taken over, in their
// numbers, then the new ones) and its edges, each between the pair's seeds by list
// index (`seedOf` maps the sites to them). Every edge ends on a vertex where
// another edge or the frame goes on, unless the pieces failed to meet.
// Room is kept for `moreEdges` edges after them (the frame's, at most one a
// stretch of it), so that adding those does not move millions of edges.
void ChainBorders(TBorderGraph &&graph, const std::vector<TPlaneSite> &sites, const std::vector<std::uint32_t> &seedOf,
                  std::int32_t width, std::int32_t height, std::size_t moreEdges, TVectorDiagram &diagram);
