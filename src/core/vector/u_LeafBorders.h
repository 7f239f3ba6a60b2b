#pragma once

#include "geometry/u_PlaneGeometry.h"
#include "vector/u_BorderGraph.h"
#include "vector/u_SquareTree.h"

#include <cstdint>
#include <vector>

// The border graph from the tree's leaves, each traced on its own
// (u_LeafEdges.h, u_ManhattanLeaf.h): a point is one vertex with every other point
// that shares a name with it, directly or through others, and nothing else.
// So the graph is joined by what makes its points, never by their distances;
// the pieces of one border in neighbouring squares meet at the crossings
// they share with the side between.
// Takes the tree's leaves, and gives their memory back once they are traced.
TBorderGraph BuildLeafBorderGraph(TSquareTree::TLeaves leaves, const std::vector<TPlaneSite> &sites, std::int32_t width,
                                  std::int32_t height, bool euclidean);
