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

    // A rectangle of a band's pixels, ends included.
    struct TPart
    {
        std::int32_t X0, Y0, X1, Y1;
    };
    using TBandTaker = std::function<void(const TWinnerRaster &band)>;
    using TPartTaker = std::function<void(const TWinnerRaster &band, const TPart &part)>;

    // Calls `take` with bands that cover the picture, top to bottom, each as
    // wide as the picture; a band lives only during its call. Throws as
    // FindWinners does.
    void ForEachBand(const TBandTaker &take) const { ForEachBand(take, {}); }

    // As above; `parts`, when given, is first called for rectangles that
    // cover the band, each as soon as its owners are in, on as many threads
    // as fill them (so for several rectangles at once, none overlapping).
    // They start on multiples of 4 and end before one or at the picture's
    // edge, so that they hold whole blocks of 4 x 4 pixels.
    virtual void ForEachBand(const TBandTaker &take, const TPartTaker &parts) const = 0;
};

// A winner raster already at hand: one band, the whole picture.
class THeldWinners final : public TWinnerSource
{
public:
    explicit THeldWinners(const TWinnerRaster &winners) : FWinners(winners) {}

    using TWinnerSource::ForEachBand;
    std::int32_t Width() const override { return FWinners.Width; }
    std::int32_t Height() const override { return FWinners.Height; }
    void ForEachBand(const TBandTaker &take, const TPartTaker &parts) const override;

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

    using TWinnerSource::ForEachBand;
    std::int32_t Width() const override { return FWidth; }
    std::int32_t Height() const override { return FHeight; }
    void ForEachBand(const TBandTaker &take, const TPartTaker &parts) const override;

private:
    std::int32_t FWidth, FHeight;
    const TSeedList &FSeeds;
    bool FEuclidean;
    TFillMethod FMethod;
};
