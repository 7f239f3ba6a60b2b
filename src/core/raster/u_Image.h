#pragma once

#include "base/u_Const.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The picture the raster paints: width x height pixels of TRGB32, rows from
// the top, each row 4 x width bytes with no gap after it. An image with no
// pixels (0 x 0, or a side of 0) has no memory. Its memory is a picture's
// (AllocateRaster: huge pages from 128 KB up, new pixels not cleared, since a
// fill writes every one).
// Moved, never copied: the window shows the same memory without a copy.
class TImage
{
public:
    TImage() = default;

    // Pixels left as the memory held them. Throws EQuilteryError "Out of
    // memory" when there is not enough.
    TImage(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    bool IsNull() const { return FPixels == nullptr; }

    TRGB32 *Row(std::int32_t y) { return FPixels.get() + static_cast<std::size_t>(y) * RowPixels(); }
    const TRGB32 *Row(std::int32_t y) const { return FPixels.get() + static_cast<std::size_t>(y) * RowPixels(); }
    std::size_t RowBytes() const { return 4 * RowPixels(); }

    friend bool operator==(const TImage &a, const TImage &b);

private:
    std::size_t RowPixels() const { return static_cast<std::size_t>(FWidth); }

    struct TFree
    {
        void operator()(TRGB32 *pixels) const noexcept;
    };

    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    std::unique_ptr<TRGB32[], TFree> FPixels;
};
