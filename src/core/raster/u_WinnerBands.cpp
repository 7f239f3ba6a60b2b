/*
 * Hands winner indices to callbacks band by band: a held raster goes out whole, a filled one is
 * computed 256 rows at a time into one reused buffer. For each band the part callbacks run first
 * and the whole-band callback last. The fast plan fills a band when it is usable, otherwise the
 * reference method does.
 */
#include "raster/u_WinnerBands.h"

#include "raster/u_FastFill.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr std::int32_t BandRows = 256;

} // namespace

void THeldWinners::ForEachBand(const TBandTaker &take, const TPartTaker &parts) const
{
    // With no pixels the inclusive ends would fall before the starts, so no part is reported, but
    // `take` still runs.
    if (parts && FWinners.Width > 0 && FWinners.Height > 0)
        parts(FWinners, TPart{0, FWinners.Top, FWinners.Width - 1, FWinners.Top + FWinners.Height - 1});
    take(FWinners);
}

void TFilledWinners::ForEachBand(const TBandTaker &take, const TPartTaker &parts) const
{
    // The fast fill's preparation (its seeds sorted and the dominated ones
    // dropped) is the picture's, done once for all its bands.
    std::optional<TFastFillPlan> plan;
    if (FMethod == TFillMethod::Fastest)
        plan.emplace(FWidth, FHeight, FSeeds, FEuclidean);
    std::vector<std::uint32_t> indices(FSeeds.size());
    std::iota(indices.begin(), indices.end(), 0u);
    TWinnerRaster band;
    for (std::int32_t top = 0; top < FHeight; top += BandRows) {
        // The last band may be shorter: a height of 600 gives 256, 256 and 88 rows.
        const std::int32_t rows = std::min(BandRows, FHeight - top);
        if (plan && plan->Usable() && FWidth > 0) {
            band.Width = FWidth;
            band.Height = rows;
            band.Top = top;
            // Later bands are never taller than the first, so resize() keeps the address and only
            // new memory is prefaulted.
            const std::uint32_t *before = band.Winners.data();
            band.Winners.resize(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(rows));
            // The first band's memory is new: mapped at once, its pages do
            // not fault one by one on the fill's threads.
            if (band.Winners.data() != before)
                PrefaultPages(band.Winners.data(), band.Winners.size() * sizeof(std::uint32_t));
            TFastFillPlan::TTileFilled filled;
            if (parts) {
                filled = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
                    parts(band, TPart{x0, y0, x1, y1});
                };
            }
            plan->Fill(TFillTarget{band.Winners.data(), FWidth, FHeight, static_cast<std::size_t>(FWidth),
                                   indices.data(), top, rows},
                       filled);
        } else {
            FindWinnerBand(band, FWidth, FHeight, top, rows, FSeeds, FEuclidean, TFillMethod::Reference);
            // This path reports no tiles, so the finished band goes out as a single part.
            if (parts && FWidth > 0 && rows > 0)
                parts(band, TPart{0, top, FWidth - 1, top + rows - 1});
        }
        take(band);
    }
}
