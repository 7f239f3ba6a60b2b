#pragma once

#include "geometry/u_LeafEdges.h"
#include "geometry/u_PlaneGeometry.h"

#include <cstdint>
#include <span>
#include <vector>

// The Manhattan diagram inside one square of the tree, decided exactly. The
// lines through the square's seeds cut it into panels, in each of which every
// seed owns a convex part (u_ManhattanRegions.h); the edges are where parts
// of two seeds meet, inside a panel or across a grid line, found by going
// along each line with the parts' sides on either hand.
//
// A border along the square's lower side (x = X0 or y = Y0) is the square's:
// the seeds just beyond it are among its own (each of them ties the lowest
// on the side), so the parts they own just beyond are found from the costs
// there. One along an upper side belongs to the square beyond, and none
// runs along the frame, whose stretches are the square's where it lies on it.
//
// Every point is where two lines meet and has rational coordinates; its
// name is those coordinates, exactly (a Place key where both are doubles,
// else a Named one), so that squares on either side of a side name their
// common points alike without comparing rounded values.
//
// Sites and candidates as for EuclideanLeafEdges.
void ManhattanLeafEdges(const std::vector<TPlaneSite> &sites, std::span<const std::uint32_t> candidates,
                        const TPlaneRect &square, const TPlaneRect &frame, TLeafEdges &out);
