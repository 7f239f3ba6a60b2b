#include "raster/u_WinnerBands.h"

#include "raster/u_FastFill.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr std::int32_t BandRows = 256;

} // namespace

void TFilledWinners::ForEachBand(const std::function<void(const TWinnerRaster &)> &take) const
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
        const std::int32_t rows = std::min(BandRows, FHeight - top);
        if (plan && plan->Usable() && FWidth > 0) {
            band.Width = FWidth;
            band.Height = rows;
            band.Top = top;
            band.Winners.resize(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(rows));
            plan->Fill(TFillTarget{band.Winners.data(), FWidth, FHeight, static_cast<std::size_t>(FWidth),
                                   indices.data(), top, rows});
        } else {
            FindWinnerBand(band, FWidth, FHeight, top, rows, FSeeds, FEuclidean, TFillMethod::Reference);
        }
        take(band);
    }
}
