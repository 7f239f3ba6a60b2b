#pragma once

#include "base/u_TSeed.h"
#include "raster/u_Image.h"
#include "raster/u_RasterMemory.h"

#include <cstdint>
#include <vector>

// How the owners are found: the fastest way that gives the defined result, or
// the definition itself (every pixel examines every seed), kept for tests and
// timing.
enum class TFillMethod { Fastest, Reference };

// The owning seed of every pixel of a band of rows of the picture (the whole
// picture, or Height rows from row Top), by list index, rows from the top.
// Its memory is not cleared before the fill.
struct TWinnerRaster
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Top = 0;
    std::vector<std::uint32_t, TRasterAllocator<std::uint32_t>> Winners;

    // Row y of the picture, within the band.
    std::uint32_t At(std::int32_t x, std::int32_t y) const
    {
        return Winners[static_cast<std::size_t>(y - Top) * static_cast<std::size_t>(Width)
                       + static_cast<std::size_t>(x)];
    }
};

// Paints the multiplicatively weighted Voronoi diagram of `seeds` (at least one)
// into `image`, made width x height (an image of another size is replaced by
// a new one; one of the same size is reused).
// Each pixel takes ColorRGB of the seed with the smallest weighted distance,
// Factor * CalcDistance rounded from extended to double, ties to the first seed;
// both methods give the same bytes. With `showDots`, every seed then gets a
// black plus (DrawDot).
// Throws EQuilteryError "Floating point overflow" at the first pixel, in row
// order, whose weighted distance does not fit a double: pixels before it are
// written, that one and the rest are not (a new image holds 0 there, a reused
// one what it held), and no marks are drawn.
// A width or height of 0 gives an image with no pixels and no error; an image
// too large to allocate throws "Out of memory" before anything is painted.
void Draw(TImage &image, std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean, bool showDots,
          TFillMethod method = TFillMethod::Fastest);

// The owner of every pixel of the same diagram: the seed whose colour Draw
// would paint there, told apart even from another seed of the same colour.
// Throws as Draw does; the raster is then lost.
TWinnerRaster FindWinners(std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean,
                          TFillMethod method = TFillMethod::Fastest);

// Rows `top` up to top + rows of the same owners, into `band` (whose memory is
// reused): the band of the winner raster of the width x height picture.
// Throws as FindWinners does.
void FindWinnerBand(TWinnerRaster &band, std::int32_t width, std::int32_t height, std::int32_t top, std::int32_t rows,
                    const TSeedList &seeds, bool euclidean, TFillMethod method = TFillMethod::Fastest);

// Which of `seeds` seeds (by list index) own a pixel of the raster.
std::vector<bool> OwningSeeds(const TWinnerRaster &winners, std::size_t seeds);

// The picture of a winner raster: what Draw paints for the same diagram,
// marks included with `showDots`.
void PaintWinners(TImage &image, const TWinnerRaster &winners, const TSeedList &seeds, bool showDots);

// Sets the five pixels of a plus centred on (x, y) to `color`, in the order
// above, left, centre, right, below; positions outside the image are skipped.
void DrawDot(TImage &image, std::int32_t x, std::int32_t y, TColor color);
