/*
 * Lays out a BMP as a list of blocks, one for the header and one per row, and leaves the writing
 * to a sink. The header is built byte by byte at fixed offsets, so neither struct padding nor the
 * host's byte order can alter it. The overload returning bytes runs the other against a memory
 * sink, so both give the same file.
 */
#include "io/u_BmpEncoder.h"

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t HeaderSize = 54;

void PutU16le(char *at, std::uint16_t v)
{
    at[0] = static_cast<char>(v & 0xFFu);
    at[1] = static_cast<char>(v >> 8);
}

void PutU32le(char *at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

std::array<char, HeaderSize> Header(std::uint32_t width, std::uint32_t height)
{
    // Four-byte pixels make each row a multiple of four, so BMP's row padding never arises: 3 by 2
    // pixels give 24 bytes here and a bfSize of 78.
    const std::uint32_t pixelBytes = 4u * width * height;
    std::array<char, HeaderSize> h{};
    h[0] = 'B';                               //  0 bfType
    h[1] = 'M';                               //    ("BM")
    PutU32le(&h[2], HeaderSize + pixelBytes); //  2 bfSize
    PutU16le(&h[6], 0);                       //  6 bfReserved1
    PutU16le(&h[8], 0);                       //  8 bfReserved2
    PutU32le(&h[10], HeaderSize);             // 10 bfOffBits
    PutU32le(&h[14], 40);                     // 14 biSize
    PutU32le(&h[18], width);                  // 18 biWidth
    PutU32le(&h[22], height);                 // 22 biHeight, positive: bottom-up rows
    PutU16le(&h[26], 1);                      // 26 biPlanes
    PutU16le(&h[28], 32);                     // 28 biBitCount
    PutU32le(&h[30], 0);                      // 30 biCompression = BI_RGB
    PutU32le(&h[34], pixelBytes);             // 34 biSizeImage
    PutU32le(&h[38], 0);                      // 38 biXPelsPerMeter
    PutU32le(&h[42], 0);                      // 42 biYPelsPerMeter
    PutU32le(&h[46], 0);                      // 46 biClrUsed
    PutU32le(&h[50], 0);                      // 50 biClrImportant
    return h;
}

} // namespace

void EncodeBmp(const TImage &image, TByteSink &sink)
{
    if (image.IsNull())
        return;
    const auto width = static_cast<std::uint32_t>(image.Width());
    const auto height = static_cast<std::uint32_t>(image.Height());

    const std::array<char, HeaderSize> header = Header(width, height);
    // The blocks only point at the header and the rows, so both must stay alive until Write
    // returns.
    std::vector<TByteBlock> blocks;
    blocks.reserve(height + 1);
    blocks.push_back({header.data(), header.size()});
    // The index is signed so that the loop can end by passing below row 0.
    for (std::int32_t r = image.Height() - 1; r >= 0; --r)
        blocks.push_back({reinterpret_cast<const char *>(image.Row(r)), image.RowBytes()});
    sink.Write(blocks);
}

QByteArray EncodeBmp(const TImage &image)
{
    TMemorySink sink;
    EncodeBmp(image, sink);
    return sink.Bytes();
}
