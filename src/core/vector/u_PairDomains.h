#pragma once

#include "geometry/u_PlaneGeometry.h"
#include "vector/u_SquareTree.h"

#include <cstdint>
#include <vector>

// Which pairs of Manhattan seeds may share a border, and where: for every pair whose
// two seeds may both own a point of one of the tree's squares and whose
// border may pass through it, those squares, the pair's domain. Every edge
// of the diagram lies in its pair's domain, since both seeds of an edge own
// its points.
struct TPairDomains
{
    struct TPair
    {
        // By place among the sites, First < Second.
        std::uint32_t First, Second;
        // The domain: Leaves[Begin] up to Leaves[End], indices of the tree's leaves.
        std::uint32_t Begin, End;
    };
    // In the order of (First, Second).
    std::vector<TPair> Pairs;
    std::vector<std::uint32_t> Leaves;
};

TPairDomains FindPairDomains(const TSquareTree &tree, const std::vector<TPlaneSite> &sites);
