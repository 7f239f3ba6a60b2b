#pragma once

#include "base/u_TSeed.h"
#include "raster/u_Raster.h"

#include <cstdint>
#include <functional>

// The owners of a picture's pixels, handed over a band of rows at a time from
// the top, as often as they are asked for: so that what reads them (the
// vector cells) never needs the whole winner raster at once.
class TWinnerSource
{
public:
    virtual ~TWinnerSource() = default;

    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;

    // Calls `take` with bands that cover the picture, top to bottom, each as
    // wide as the picture; a band lives only during its call. Throws as
    // FindWinners does.
    virtual void ForEachBand(const std::function<void(const TWinnerRaster &band)> &take) const = 0;
};

// A winner raster already at hand: one band, the whole picture.
class THeldWinners final : public TWinnerSource
{
public:
    explicit THeldWinners(const TWinnerRaster &winners) : FWinners(winners) {}

    std::int32_t Width() const override { return FWinners.Width; }
    std::int32_t Height() const override { return FWinners.Height; }
    void ForEachBand(const std::function<void(const TWinnerRaster &)> &take) const override { take(FWinners); }

private:
    const TWinnerRaster &FWinners;
};

// The owners filled anew each time they are asked for, in bands of 256 rows
// (the fill's own tiles) into the memory of one band: at 3840 x 2160 that is
// 4 MB held instead of 33 MB.
class TFilledWinners final : public TWinnerSource
{
public:
    TFilledWinners(std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean,
                   TFillMethod method = TFillMethod::Fastest)
        : FWidth(width), FHeight(height), FSeeds(seeds), FEuclidean(euclidean), FMethod(method)
    {}

    std::int32_t Width() const override { return FWidth; }
    std::int32_t Height() const override { return FHeight; }
    void ForEachBand(const std::function<void(const TWinnerRaster &)> &take) const override;

private:
    std::int32_t FWidth, FHeight;
    const TSeedList &FSeeds;
    bool FEuclidean;
    TFillMethod FMethod;
};
