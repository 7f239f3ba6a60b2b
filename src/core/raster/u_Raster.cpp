#include "raster/u_Raster.h"

#include "base/u_SeedMark.h"

#include "base/u_Errors.h"
#include "raster/u_FastFill.h"
#include "raster/u_RasterMemory.h"
#include "raster/u_ReferenceFill.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Gives `image` the size; one of the same size is reused. Returns whether it
// was made anew, its content then undefined.
bool PrepareImage(TImage &image, std::int32_t width, std::int32_t height)
{
    if (image.Width() == width && image.Height() == height && !image.IsNull())
        return false;
    image = TImage();
    image = TImage(width, height);
    return true;
}

TFillTarget ImageTarget(TImage &image, const std::vector<std::uint32_t> &values)
{
    return TFillTarget{reinterpret_cast<std::uint32_t *>(image.Row(0)),
                       image.Width(),
                       image.Height(),
                       image.RowBytes() / 4,
                       values.data(),
                       0,
                       image.Height()};
}

// Each seed's pixel as the 32-bit word a fill stores.
std::vector<std::uint32_t> SeedPixels(const TSeedList &seeds)
{
    std::vector<std::uint32_t> pixels(seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const TRGB32 rgb = seeds[i].ColorRGB();
        std::memcpy(&pixels[i], &rgb, sizeof rgb);
    }
    return pixels;
}

// The reference fill may stop part way (an overflow), and then what it has
// not reached must be defined: a fresh target is cleared for it first. The
// fast fill either writes every cell or declines before writing any.
void Fill(const TFillTarget &target, const TSeedList &seeds, bool euclidean, TFillMethod method, bool fresh)
{
    if (method == TFillMethod::Fastest && FillFast(target, seeds, euclidean))
        return;
    if (fresh) {
        for (std::int32_t y = target.Top; y < target.Top + target.Rows; ++y)
            std::fill_n(target.Row(y), target.Width, 0u);
    }
    FillReference(target, seeds, euclidean);
}

void DrawMarks(TImage &image, const TSeedList &seeds)
{
    for (const TSeed &seed : seeds)
        DrawDot(image, seed.Coo().X, seed.Coo().Y, 0);
}

} // namespace

void Draw(TImage &image, std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean, bool showDots,
          TFillMethod method)
{
    const bool fresh = PrepareImage(image, width, height);
    if (image.IsNull())
        return; // no pixels: nothing to paint, and marks would not show
    const std::vector<std::uint32_t> pixels = SeedPixels(seeds);
    Fill(ImageTarget(image, pixels), seeds, euclidean, method, fresh);
    if (showDots)
        DrawMarks(image, seeds);
}

TWinnerRaster FindWinners(std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean,
                          TFillMethod method)
{
    TWinnerRaster raster;
    FindWinnerBand(raster, width, height, 0, height, seeds, euclidean, method);
    return raster;
}

void FindWinnerBand(TWinnerRaster &band, std::int32_t width, std::int32_t height, std::int32_t top, std::int32_t rows,
                    const TSeedList &seeds, bool euclidean, TFillMethod method)
{
    band.Width = width;
    band.Height = rows;
    band.Top = top;
    band.Winners.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    if (band.Winners.empty())
        return;
    std::vector<std::uint32_t> indices(seeds.size());
    std::iota(indices.begin(), indices.end(), 0u);
    Fill(TFillTarget{band.Winners.data(), width, height, static_cast<std::size_t>(width), indices.data(), top, rows},
         seeds, euclidean, method, false);
}

std::vector<bool> OwningSeeds(const TWinnerRaster &winners, std::size_t seeds)
{
    std::vector<bool> owns(seeds, false);
    for (const std::uint32_t w : winners.Winners)
        owns[w] = true;
    return owns;
}

void PaintWinners(TImage &image, const TWinnerRaster &winners, const TSeedList &seeds, bool showDots)
{
    PrepareImage(image, winners.Width, winners.Height);
    if (image.IsNull())
        return;
    const std::vector<std::uint32_t> pixels = SeedPixels(seeds);
    for (std::int32_t y = 0; y < winners.Height; ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(image.Row(y));
        for (std::int32_t x = 0; x < winners.Width; ++x)
            row[x] = pixels[winners.At(x, y)];
    }
    if (showDots)
        DrawMarks(image, seeds);
}

void DrawDot(TImage &image, std::int32_t x, std::int32_t y, TColor color)
{
    const TRGB32 pixel{BlueByte(color), GreenByte(color), RedByte(color), 0};
    const auto plot = [&](std::int64_t px, std::int64_t py) {
        if (px < 0 || py < 0 || px >= image.Width() || py >= image.Height())
            return;
        image.Row(static_cast<std::int32_t>(py))[px] = pixel;
    };
    // 64-bit neighbours: a mark next to INT32_MAX lies outside, it does not wrap.
    for (const TPoint &offset : SeedMarkOffsets)
        plot(std::int64_t{x} + offset.X, std::int64_t{y} + offset.Y);
}
