#pragma once

#include "geometry/u_PlaneGeometry.h"
#include "vector/u_PairDomains.h"
#include "vector/u_SquareTree.h"

#include <cstdint>
#include <vector>

// The first phase of tracing: every pair's edges (u_PairEdges.h), found
// from its domain, their ends numbered and joined where they meet.

// A stretch of one pair's border between two points of the graph.
struct TGraphPiece
{
    std::uint32_t From, To;
    bool Arc;
    TExtended Angle0, Angle1;
};

// One pair's border: its edges.
struct TPairBorder
{
    // The pair, by place among the sites, First < Second.
    std::uint32_t First, Second;
    // Euclidean borders that are circles (Apollonius circles): the circle,
    // of which each piece is an arc.
    bool Circle = false;
    TExtended CentreX = 0, CentreY = 0, Radius = 0;
    std::vector<TGraphPiece> Pieces;
    // Whole circles, with nothing to join.
    std::size_t WholeCircles = 0;
    // Euclidean borders of equal factors: every piece lies on the one line.
    bool Line = false;
};

// Invariants: every piece's ends are points that stand for their group (ends
// closer than Tolerance::SamePoint are one point) and differ; points on a side
// of the frame lie exactly on it; no piece runs along the frame (the frame's
// edges are made later); pairs are in the order of their domains' first
// squares, each with at least one piece or whole circle.
// A stretch of the frame between two points of the graph, owned by one site,
// in the direction round the frame (clockwise on the screen).
struct TFramePiece
{
    std::uint32_t Owner;
    std::uint32_t From, To;
};

struct TBorderGraph
{
    // Every end of a piece, at the place of its group when it stands for one.
    std::vector<TPlanePoint> Points;
    std::vector<TPairBorder> Pairs;
    // Where the graph was traced with the frame (Euclidean): every stretch of
    // it, and the points at its corners (0, 0), (w, 0), (w, h), (0, h).
    std::vector<TFramePiece> Frame;
    std::uint32_t Corners[4] = {0, 0, 0, 0};
};

// The Manhattan border graph. The seeds that may cut a pair's border are
// those that may own a point of its domain; the tree's leaves say which.
TBorderGraph BuildBorderGraph(const TSquareTree &tree, const TPairDomains &domains,
                              const std::vector<TPlaneSite> &sites, std::int32_t width, std::int32_t height);
