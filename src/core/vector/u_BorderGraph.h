#pragma once

#include "geometry/u_BorderPieces.h"
#include "vector/u_SquareTree.h"

#include <cstdint>
#include <vector>

// The first phase of tracing: the pieces the square tree's leaves give, put
// together by pair of seeds, their ends numbered and joined where they meet.

// A stretch of one pair's border between two points of the graph.
struct TGraphPiece
{
    std::uint32_t From, To;
    bool Arc;
    TExtended Angle0, Angle1;
};

// One pair's border: every piece of it that some leaf holds.
struct TPairBorder
{
    // The pair, by place among the sites, First < Second.
    std::uint32_t First, Second;
    // Euclidean borders that are circles (Apollonius circles): the circle,
    // of which each piece is an arc.
    bool Circle = false;
    TExtended CentreX = 0, CentreY = 0, Radius = 0;
    std::vector<TGraphPiece> Pieces;
    // Circles that lie whole inside one leaf, with nothing to join.
    std::size_t WholeCircles = 0;
};

// The smallest squares of the tree where three or more seeds are left hold a
// vertex each, and touching ones the same vertex: a cluster. A cluster's vertex
// lies on each side of the frame that one of its squares reaches.
struct TVertexCluster
{
    bool Left = false, Top = false, Right = false, Bottom = false;
};

// Invariants: every piece's ends are points that stand for their group (ends
// closer than Tolerance::SamePoint are one point) and differ; points on a side
// of the frame lie exactly on it; no piece runs along the frame (the frame's
// edges are made later); pairs are in order of (First, Second), and each
// pair's pieces in the order of their leaves.
struct TBorderGraph
{
    // Every end of a piece, at the place of its group when it stands for one.
    std::vector<TPlanePoint> Points;
    std::vector<TPairBorder> Pairs;
    // For each point that stands for a group: its cluster, or -1; empty when
    // there is no cluster.
    std::vector<std::int64_t> ClusterOf;
    std::vector<TVertexCluster> Clusters;
};

TBorderGraph BuildBorderGraph(const TSquareTree &tree, const std::vector<TPlaneSite> &sites, std::int32_t width,
                              std::int32_t height, bool euclidean);
