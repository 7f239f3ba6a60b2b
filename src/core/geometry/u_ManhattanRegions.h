#pragma once

#include "base/u_PlaneTypes.h"
#include "geometry/u_PanelLines.h"

#include <cstdint>
#include <vector>

// Where each Manhattan seed is lowest inside one panel, decided exactly.
// In a panel every cost is linear, so the part a seed owns is the panel cut
// by one half-plane for each other seed: a convex polygon, found by clipping
// with signs that are certain. The seeds own these parts in list order: where
// two costs agree over the whole panel the earlier takes it, as the raster's
// first seed does, and elsewhere the parts of positive area tile the panel.

// A convex polygon by its sides' lines, anticlockwise with x to the right
// and y up (so the inside lies left of each side); corner k is where sides
// k - 1 and k meet.
struct TRegion
{
    std::uint32_t Owner = 0;
    std::vector<std::uint32_t> Sides;
    std::vector<TMeetPoint> Corners;

    const TMeetPoint &Corner(std::size_t k) const { return Corners[k]; }
};

// The parts of positive area each of `seeds` (places among the table's
// sites, in list order) owns in the panel, whose sides are the table's lines
// `sides` (bottom, right, top, left). Appended to `out`.
void PanelRegions(TPanelLines &lines, const TPlaneRect &panel, const std::uint32_t (&sides)[4],
                  const std::vector<std::uint32_t> &seeds, std::vector<TRegion> &out);

// Whether seed b of `seeds` owns a part of positive area of the panel.
bool OwnsPartOfPanel(TPanelLines &lines, const TPlaneRect &panel, const std::uint32_t (&sides)[4],
                     const std::vector<std::uint32_t> &seeds, std::uint32_t b);
