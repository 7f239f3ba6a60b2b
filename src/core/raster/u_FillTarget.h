#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Where a fill writes the diagram: one 32-bit word per pixel, rows from the
// top `Stride` words apart, and for each seed (by its list index) the value
// its pixels receive. With each seed's pixel as its value the words are the
// picture; with each seed's own index they are the winner raster. A fill
// decides only which seed owns a pixel, never what that looks like.
//
// The target may hold a band of the picture's rows only: rows Top up to
// Top + Rows, the first at Words; a fill then writes those and no others.
struct TFillTarget
{
    std::uint32_t *Words = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::size_t Stride = 0;
    const std::uint32_t *Values = nullptr;
    std::int32_t Top = 0;
    std::int32_t Rows = 0;

    std::uint32_t *Row(std::int32_t y) const { return Words + Stride * static_cast<std::size_t>(y - Top); }
    void Store(std::int32_t x, std::int32_t y, std::uint32_t seed) const
    {
        Row(y)[static_cast<std::size_t>(x)] = Values[seed];
    }
};
