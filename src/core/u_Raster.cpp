#include "u_Raster.h"

#include "u_Errors.h"
#include "u_Extended.h"
#include "u_FastRaster.h"

#include <cmath>
#include <cstring>

namespace {

void PrepareImage(QImage &image, std::int32_t width, std::int32_t height)
{
    if (image.width() == width && image.height() == height && image.format() == QImage::Format_RGB32
        && !image.isNull())
        return;
    image = QImage(width, height, QImage::Format_RGB32);
    if (image.isNull() && width > 0 && height > 0)
        throw EQuilteryError(QuilteryMessages::outOfMemory());
    // Raw zero bytes: QImage::fill would set the fourth byte of an RGB32 image.
    if (!image.isNull())
        std::memset(image.bits(), 0, static_cast<std::size_t>(image.sizeInBytes()));
}

void StorePixel(uchar *row, std::int32_t column, TRGB32 pixel)
{
    std::memcpy(row + 4 * static_cast<std::size_t>(column), &pixel, sizeof pixel);
}

void FillReference(QImage &image, std::int32_t width, std::int32_t height, const TSeedList &seeds, bool euclidean)
{
    const std::size_t count = seeds.size();
    for (std::int32_t r = 0; r < height; ++r) {
        uchar *row = image.scanLine(r);
        for (std::int32_t c = 0; c < width; ++c) {
            const TPoint pixel{c, r};
            double best = WeightedDistance(seeds[0], pixel, euclidean);
            if (std::isinf(best))
                throw EQuilteryError(QuilteryMessages::floatingPointOverflow());
            std::size_t winner = 0;
            for (std::size_t i = 1; i < count; ++i) {
                const double w = WeightedDistance(seeds[i], pixel, euclidean);
                if (std::isinf(w))
                    throw EQuilteryError(QuilteryMessages::floatingPointOverflow());
                if (w < best) {
                    best = w;
                    winner = i;
                }
            }
            StorePixel(row, c, seeds[winner].ColorRGB());
        }
    }
}

void DrawMarks(QImage &image, const TSeedList &seeds)
{
    for (const TSeed &seed : seeds)
        DrawDot(image, seed.Coo().X, seed.Coo().Y, 0);
}

} // namespace

double WeightedProduct(double factor, double distance)
{
    return static_cast<double>(static_cast<TExtended>(factor) * static_cast<TExtended>(distance));
}

double WeightedDistance(const TSeed &seed, TPoint pixel, bool euclidean)
{
    return WeightedProduct(seed.Factor(), CalcDistance(pixel, seed.Coo(), euclidean));
}

void DrawReference(QImage &image, std::int32_t width, std::int32_t height, const TSeedList &seeds,
                   bool euclidean, bool showDots)
{
    PrepareImage(image, width, height);
    if (image.isNull())
        return; // no pixels: nothing to paint, and marks would not show
    FillReference(image, width, height, seeds, euclidean);
    if (showDots)
        DrawMarks(image, seeds);
}

void Draw(QImage &image, std::int32_t width, std::int32_t height, const TSeedList &seeds,
          bool euclidean, bool showDots)
{
    PrepareImage(image, width, height);
    if (image.isNull())
        return;
    if (!FillFast(image, seeds, euclidean))
        FillReference(image, width, height, seeds, euclidean);
    if (showDots)
        DrawMarks(image, seeds);
}

void DrawDot(QImage &image, std::int32_t x, std::int32_t y, TColor color)
{
    const TRGB32 pixel{BlueByte(color), GreenByte(color), RedByte(color), 0};
    const auto plot = [&](std::int64_t px, std::int64_t py) {
        if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
            return;
        StorePixel(image.scanLine(static_cast<int>(py)), static_cast<std::int32_t>(px), pixel);
    };
    // 64-bit neighbours: a mark next to INT32_MAX lies outside, it does not wrap.
    plot(x, std::int64_t{y} - 1);
    plot(std::int64_t{x} - 1, y);
    plot(x, y);
    plot(std::int64_t{x} + 1, y);
    plot(x, std::int64_t{y} + 1);
}
