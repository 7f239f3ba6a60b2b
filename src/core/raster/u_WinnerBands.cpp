#include "raster/u_WinnerBands.h"

#include <algorithm>

namespace {

constexpr std::int32_t BandRows = 256;

} // namespace

void TFilledWinners::ForEachBand(const std::function<void(const TWinnerRaster &)> &take) const
{
    TWinnerRaster band;
    for (std::int32_t top = 0; top < FHeight; top += BandRows) {
        FindWinnerBand(band, FWidth, FHeight, top, std::min(BandRows, FHeight - top), FSeeds, FEuclidean, FMethod);
        take(band);
    }
}
