#pragma once

#include "geometry/u_LeafEdges.h"
#include "geometry/u_PlaneGeometry.h"
#include "predicates/u_ManhattanLines.h"

#include <cstdint>
#include <vector>

// The first phase of tracing: every pair's edges, found square by square
// (u_LeafBorders.h), their ends numbered and joined where they meet.

// A stretch of one pair's border between two points of the graph.
struct TGraphPiece
{
    std::uint32_t From, To;
};

// One pair's border: its edges, the graph's Pieces[FirstPiece] onwards.
struct TPairBorder
{
    // The pair, by place among the sites, First < Second.
    std::uint32_t First, Second;
    std::uint32_t FirstPiece = 0, Pieces = 0;
    // Whole circles, with nothing to join.
    std::uint32_t WholeCircles = 0;
    // Euclidean borders that are circles (Apollonius circles, PairCircle of
    // the two sites), of which each piece is an arc.
    bool Circle = false;
    // Euclidean borders of equal factors: every piece lies on the one line.
    bool Line = false;
};

// Invariants: every piece's ends are vertices, one for each point the
// squares named alike or proved equal, and a straight piece's two ends
// differ; points on a side of the frame lie exactly on it; no piece runs
// along the frame (the frame's stretches are apart); pairs are in the order
// of the first square they have a piece in, each with at least one piece or
// whole circle.

// A stretch of the frame between two points of the graph, owned by one site,
// in the direction round the frame (clockwise on the screen).
struct TFramePiece
{
    std::uint32_t Owner;
    std::uint32_t From, To;
};

struct TBorderGraph
{
    // Every vertex, where the first point named for it was written.
    std::vector<TPlanePoint> Points;
    std::vector<TPairBorder> Pairs;
    // Every pair's pieces, pair after pair; an arc's angles at the same place
    // in Angles, a Manhattan piece's line in Lines (each empty where no
    // piece has one).
    std::vector<TGraphPiece> Pieces;
    std::vector<TArcAngles> Angles;
    std::vector<TManhattanLine> Lines;
    // Every stretch of the frame, and the vertices at its corners (0, 0),
    // (w, 0), (w, h), (0, h).
    std::vector<TFramePiece> Frame;
    std::uint32_t Corners[4] = {0, 0, 0, 0};
};
