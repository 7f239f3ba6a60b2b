/*
 * Finds which seed wins each pixel and paints the result, either in one go or through a stored
 * raster of winners. Both routes share one fill that writes a 32-bit word per seed: Draw supplies
 * colour words, FindWinners supplies seed indices. PaintWinners can therefore colour a stored
 * raster without computing distances again, provided the seed list still matches the indices.
 * Marks come last, on top of the filled pixels.
 */
#include "u_Raster.h"

#include "u_Errors.h"
#include "u_FastFill.h"
#include "u_ReferenceFill.h"

#include <cstring>
#include <numeric>

namespace {

void PrepareImage(QImage &image, std::int32_t width, std::int32_t height)
{
    // A matching image is reused without clearing, so its old pixels stay until the fill
    // overwrites them.
    if (image.width() == width && image.height() == height && image.format() == QImage::Format_RGB32
        && !image.isNull())
        return;
    image = QImage(width, height, QImage::Format_RGB32);
    // A null image is an error only when both sides are positive; a zero side also gives null, but
    // then there is simply nothing to draw.
    if (image.isNull() && width > 0 && height > 0)
        throw EQuilteryError(QuilteryMessages::outOfMemory());
    // Raw zero bytes: QImage::fill would set the fourth byte of an RGB32 image.
    if (!image.isNull())
        std::memset(image.bits(), 0, static_cast<std::size_t>(image.sizeInBytes()));
}

TFillTarget ImageTarget(QImage &image, const std::vector<std::uint32_t> &values)
{
    // The stride is counted in 32-bit words, not bytes: 400 bytes per line make 100. The target
    // keeps only a pointer to `values`, so that vector must outlive the fill.
    return TFillTarget{reinterpret_cast<std::uint32_t *>(image.bits()), image.width(), image.height(),
                       static_cast<std::size_t>(image.bytesPerLine()) / 4, values.data()};
}

// Each seed's pixel as the 32-bit word a fill stores.
std::vector<std::uint32_t> SeedPixels(const TSeedList &seeds)
{
    std::vector<std::uint32_t> pixels(seeds.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const TRGB32 rgb = seeds[i].ColorRGB();
        // Copying the bytes keeps the colour's memory layout, so a fill can store the whole word
        // at once.
        std::memcpy(&pixels[i], &rgb, sizeof rgb);
    }
    return pixels;
}

void Fill(const TFillTarget &target, const TSeedList &seeds, bool euclidean, TFillMethod method)
{
    // When the fast fill returns false, the reference fill does the whole target instead.
    if (method == TFillMethod::Fastest && FillFast(target, seeds, euclidean))
        return;
    FillReference(target, seeds, euclidean);
}

void DrawMarks(QImage &image, const TSeedList &seeds)
{
    for (const TSeed &seed : seeds)
        DrawDot(image, seed.Coo().X, seed.Coo().Y, 0);
}

} // namespace

void Draw(QImage &image, std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean,
          bool showDots, TFillMethod method)
{
    // Must come before ImageTarget, which takes the pixel pointer: preparing may replace the image
    // and its buffer.
    PrepareImage(image, width, height);
    if (image.isNull())
        return; // no pixels: nothing to paint, and marks would not show
    const std::vector<std::uint32_t> pixels = SeedPixels(seeds);
    Fill(ImageTarget(image, pixels), seeds, euclidean, method);
    if (showDots)
        DrawMarks(image, seeds);
}

TWinnerRaster FindWinners(std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean,
                          TFillMethod method)
{
    TWinnerRaster raster;
    raster.Width = width;
    raster.Height = height;
    // Widened before multiplying, since 65536 x 65536 no longer fits 32 bits.
    raster.Winners.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (raster.Winners.empty())
        return raster;
    // Seed i gets the word i, so the fill writes winner indices where Draw would get colours.
    std::vector<std::uint32_t> indices(seeds.size());
    std::iota(indices.begin(), indices.end(), 0u);
    // Rows lie back to back here, so the stride is just the width.
    Fill(TFillTarget{raster.Winners.data(), width, height, static_cast<std::size_t>(width), indices.data()}, seeds,
         euclidean, method);
    return raster;
}

void PaintWinners(QImage &image, const TWinnerRaster &winners, const TSeedList &seeds, bool showDots)
{
    PrepareImage(image, winners.Width, winners.Height);
    if (image.isNull())
        return;
    const std::vector<std::uint32_t> pixels = SeedPixels(seeds);
    for (std::int32_t y = 0; y < winners.Height; ++y) {
        // The row address is fetched per line, which respects the image's own line length.
        auto *row = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
        // The index is used unchecked: every winner must be below the size of `seeds`.
        for (std::int32_t x = 0; x < winners.Width; ++x)
            row[x] = pixels[winners.At(x, y)];
    }
    if (showDots)
        DrawMarks(image, seeds);
}

void DrawDot(QImage &image, std::int32_t x, std::int32_t y, TColor color)
{
    // The fourth byte is 0, the same value PrepareImage gives a new image.
    const TRGB32 pixel{BlueByte(color), GreenByte(color), RedByte(color), 0};
    // Tests the position before touching memory, so a mark at the edge loses only its outer arms
    // and a seed far outside draws nothing.
    const auto plot = [&](std::int64_t px, std::int64_t py) {
        if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
            return;
        std::memcpy(image.scanLine(static_cast<int>(py)) + 4 * px, &pixel, sizeof pixel);
    };
    // 64-bit neighbours: a mark next to INT32_MAX lies outside, it does not wrap.
    plot(x, std::int64_t{y} - 1);
    plot(std::int64_t{x} - 1, y);
    plot(x, y);
    plot(std::int64_t{x} + 1, y);
    plot(x, std::int64_t{y} + 1);
}
