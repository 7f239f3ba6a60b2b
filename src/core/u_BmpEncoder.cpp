/*
 * Builds an uncompressed 32-bit BMP in memory: a 54-byte header, appended field by field in
 * little-endian order whatever the machine, then the pixel rows. A null or empty image gives an
 * empty array.
 */
#include "u_BmpEncoder.h"

#include <cstdint>
#include <cstring>

namespace {

void PutU16le(QByteArray &out, std::uint16_t v)
{
    out.append(static_cast<char>(v & 0xFFu));
    out.append(static_cast<char>(v >> 8));
}

void PutU32le(QByteArray &out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((v >> shift) & 0xFFu));
}

} // namespace

QByteArray EncodeBmp(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    Q_ASSERT(image.format() == QImage::Format_RGB32);

    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    // Four bytes a pixel make every row a multiple of four bytes, as BMP requires, so no padding
    // is added. An image of 3 by 2 has rows of 12 bytes, 24 pixel bytes and a file size of 78.
    const std::uint32_t rowBytes = 4u * width;
    const std::uint32_t pixelBytes = rowBytes * height;

    QByteArray out;
    out.reserve(static_cast<qsizetype>(54 + static_cast<std::uint64_t>(rowBytes) * height));
    out.append("BM", 2);          //  0 bfType
    PutU32le(out, 54 + pixelBytes); //  2 bfSize
    PutU16le(out, 0);             //  6 bfReserved1
    PutU16le(out, 0);             //  8 bfReserved2
    PutU32le(out, 54);            // 10 bfOffBits
    PutU32le(out, 40);            // 14 biSize
    PutU32le(out, width);         // 18 biWidth
    PutU32le(out, height);        // 22 biHeight, positive: bottom-up rows
    PutU16le(out, 1);             // 26 biPlanes
    PutU16le(out, 32);            // 28 biBitCount
    PutU32le(out, 0);             // 30 biCompression = BI_RGB
    PutU32le(out, pixelBytes);    // 34 biSizeImage
    PutU32le(out, 0);             // 38 biXPelsPerMeter
    PutU32le(out, 0);             // 42 biYPelsPerMeter
    PutU32le(out, 0);             // 46 biClrUsed
    PutU32le(out, 0);             // 50 biClrImportant

    // On a little-endian machine an RGB32 pixel lies in memory as blue, green, red and a filler
    // byte, the order BMP uses, so whole rows can be copied.
    for (int r = image.height() - 1; r >= 0; --r)
        out.append(reinterpret_cast<const char *>(image.constScanLine(r)), static_cast<qsizetype>(rowBytes));
    return out;
}
