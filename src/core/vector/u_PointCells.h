#pragma once

#include "base/u_PlaneTypes.h"
#include "base/u_TSeed.h"
#include "raster/u_Raster.h"

#include <cstdint>
#include <vector>

// The cells of no area a tracing will find, as far as the seed list tells:
// the seeds at the place of another (all but one of them own no area) and
// those a zero or negative factor beats everywhere but at isolated points. The
// centres of their pixels are gathered from the winner raster's bands as
// they are read for the tracing, so that the raster is not read again for them.
class TPointCells
{
public:
    explicit TPointCells(const TSeedList &seeds);
    // The pixels of just these seeds (list indices below `seeds`): those the
    // tracing found without an edge that the seed list did not foretell.
    TPointCells(std::size_t seeds, const std::vector<std::uint32_t> &which);
    void AddBand(const TWinnerRaster &band);
    bool Empty() const { return FPoints.empty(); }

    // Whether the seed's pixels were gathered; and they, once.
    bool Knows(std::uint32_t seed) const { return FSlot[seed] != NoSlot; }
    std::vector<TPlanePoint> Take(std::uint32_t seed) { return std::move(FPoints[FSlot[seed]]); }

private:
    static constexpr std::uint32_t NoSlot = 0xFFFFFFFFu;
    std::vector<std::uint32_t> FSlot;
    std::vector<std::vector<TPlanePoint>> FPoints;
};
