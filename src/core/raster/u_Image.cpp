/*
 * Allocates, releases and compares a picture's pixel memory, pairing AllocateRaster with
 * FreeRaster.
 */
#include "raster/u_Image.h"

#include "base/u_Errors.h"
#include "raster/u_RasterMemory.h"

#include <cstring>

TImage::TImage(std::int32_t width, std::int32_t height)
{
    // A 5 x 0 request stays 0 x 0 with null pixels.
    if (width <= 0 || height <= 0)
        return;
    // Widened before multiplying: 40000 x 40000 pixels need 6400000000 bytes, beyond 32 bits.
    const std::size_t bytes = 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    FPixels.reset(static_cast<TRGB32 *>(AllocateRaster(bytes)));
    if (FPixels == nullptr)
        throw EQuilteryError(QuilteryMessages::outOfMemory());
    FWidth = width;
    FHeight = height;
}

void TImage::TFree::operator()(TRGB32 *pixels) const noexcept { FreeRaster(pixels); }

bool operator==(const TImage &a, const TImage &b)
{
    if (a.FWidth != b.FWidth || a.FHeight != b.FHeight)
        return false;
    // Empty images compare equal: at height 0 no null row reaches memcmp.
    for (std::int32_t y = 0; y < a.FHeight; ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), a.RowBytes()) != 0)
            return false;
    }
    return true;
}
