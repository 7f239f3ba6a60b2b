#pragma once

#include "base/u_Extended.h"
#include "base/u_PlaneTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The diagram as vector cells: every seed that owns a pixel of the raster
// gets the exact region where it has the smallest weighted distance, clipped
// to the picture's frame 0..W x 0..H, bounded by the curves the borders are:
// arcs of Apollonius circles, straight bisectors, Manhattan broken lines.
//
// The borders form one graph: each border is stored once, as an edge between
// two vertices, and both cells beside it use that very edge, so they share
// every point. A cell is any number of closed loops of edges, to be filled by
// the even-odd rule (a cell may hold another cell, or fall in pieces).
//
// Geometry is that of the plane (pixel (c, r) is [c, c+1) x [r, r+1), a seed
// sits at its pixel's centre) with the real distances; where CalcDistance is
// exact (offsets up to 4096 px) the raster's owner of a pixel is the owner of
// its centre here, but for points within rounding of a border.

inline constexpr std::uint32_t OutsideFrame = 0xFFFFFFFFu;

// One step of a border, from vertex `From` to `To`: straight, or an arc of
// the given radius spanning less than 180 degrees (so never large),
// clockwise on the screen (angle increasing, y down) when `Sweep`. A border
// of several steps (a Manhattan broken line, a long arc) is that many
// edges, in its order.
struct TCellEdge
{
    std::uint32_t From;
    std::uint32_t To;
    // The seeds on either side, by list index; OutsideFrame beyond the frame.
    std::uint32_t SeedA;
    std::uint32_t SeedB;
    bool Arc = false;
    bool Sweep = false;
    TExtended Radius = 0;
};

struct TEdgeUse
{
    std::uint32_t Edge;
    bool Forward;
};

struct TVectorCell
{
    std::uint32_t Seed;
    std::vector<std::vector<TEdgeUse>> Loops;
    // A seed that owns pixels but no area (it wins only at isolated points,
    // or only by a rounding of the raster): the centres of its pixels.
    std::vector<TPlanePoint> Points;
};

struct TVectorDiagram
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<TPlanePoint> Vertices;
    std::vector<TCellEdge> Edges;
    // In list order of their seeds.
    std::vector<TVectorCell> Cells;
    // Ends of borders that met no other border, and loops that did not
    // close; 0 unless the geometry defeated the tracing.
    std::size_t OpenEnds = 0;
};

// Whether a point lies on the frame 0..width x 0..height: exactly on a side.
// The tracing puts every point within rounding of a side onto it, so this is
// how a vertex of the frame is known.
inline bool OnFrame(const TPlanePoint &p, TExtended width, TExtended height)
{
    return p.X == 0 || p.Y == 0 || p.X == width || p.Y == height;
}

// Whether every loop of every cell is a closed chain of the diagram's edges
// (each edge use starts where the one before it ends, and the last ends where
// the first starts) and no border ended without meeting another; throws
// EQuilteryError "The vector cells could not be traced: some of their outlines
// do not close (N open ends), ..." otherwise: the exact tracing closes every
// outline, so this is the last guard against a fault of its own. A diagram
// that passes fills as the even-odd rule means it; one that does not would
// be written wrong.
void CheckCellsClosed(const TVectorDiagram &diagram);
