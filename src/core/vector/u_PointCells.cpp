/*
 * Sorts the pixel centres of chosen seeds into one list per seed. Either constructor gives the
 * chosen seeds their slots, and AddBand then files each pixel under its owner's slot, so a seed's
 * list is whole only after the last band.
 */
#include "vector/u_PointCells.h"

#include "base/u_SamePlace.h"
#include "vector/u_AreaByFactors.h"

#include <algorithm>

TPointCells::TPointCells(const TSeedList &seeds) : FSlot(seeds.size(), NoSlot)
{
    const std::vector<bool> area = MayOwnArea(seeds.size(), [&seeds](std::size_t i) { return seeds[i].Factor(); });
    // Seeds at one place: all but one own no area. Which one does is the
    // tree's to say; each of them is given its points.
    const TSamePlace place = SamePlaceRules(
        seeds.size(),
        [&seeds](std::uint32_t i) {
            return std::pair{seeds[i].Coo().X, seeds[i].Coo().Y};
        },
        [&seeds](std::uint32_t i) { return seeds[i].Factor(); }, [](std::uint32_t) { return true; });
    for (std::uint32_t i = 0; i < seeds.size(); ++i) {
        if (!area[i] || place.Shared[i])
            FSlot[i] = 0;
    }
    // Zero is only a mark until here. Each entry is visited once, so the real slot 0 is not
    // renumbered: marked seeds 1 and 4 get slots 0 and 1.
    for (std::uint32_t &slot : FSlot) {
        if (slot == 0) {
            slot = static_cast<std::uint32_t>(FPoints.size());
            FPoints.emplace_back();
        }
    }
}

TPointCells::TPointCells(std::size_t seeds, const std::vector<std::uint32_t> &which) : FSlot(seeds, NoSlot)
{
    for (const std::uint32_t seed : which) {
        FSlot[seed] = static_cast<std::uint32_t>(FPoints.size());
        FPoints.emplace_back();
    }
}

void TPointCells::AddBand(const TWinnerRaster &band)
{
    if (FPoints.empty())
        return;
    for (std::int32_t y = band.Top; y < band.Top + band.Height; ++y) {
        for (std::int32_t x = 0; x < band.Width; ++x) {
            const std::uint32_t w = band.At(x, y);
            // The range is tested first, as a larger value would read past FSlot. Pixel (3, 7)
            // gives (3.5, 7.5).
            if (w < FSlot.size() && FSlot[w] != NoSlot)
                FPoints[FSlot[w]].push_back({x + 0.5L, y + 0.5L});
        }
    }
}
