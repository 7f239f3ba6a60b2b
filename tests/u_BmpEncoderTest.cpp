#include "io/u_BmpEncoder.h"
#include "io/u_PngEncoder.h"

#include "u_TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

QImage MakeImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distinct bytes per pixel, fourth byte 0 as the raster leaves it.
            const std::uint32_t word = static_cast<std::uint32_t>((x + 1) | (y + 1) << 8 | (x * 7 + y) << 16);
            std::memcpy(image.scanLine(y) + 4 * x, &word, 4);
        }
    return image;
}

std::uint32_t U32At(const QByteArray &bytes, qsizetype offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.constData() + offset, 4);
    return v;
}

TEST(EncodeBmpTest, TwoByOneRedBlueIsTheDocumentedFile)
{
    QImage image(2, 1, QImage::Format_RGB32);
    const std::uint32_t redBlue[2] = {0x00FF0000u, 0x000000FFu}; // 0xAARRGGBB words
    std::memcpy(image.scanLine(0), redBlue, 8);
    const QByteArray expected = QByteArray::fromHex("424D3E000000000000003600000028000000020000000100000001002000"
                                                    "000000000800000000000000000000000000000000000000"
                                                    "0000FF00FF000000");
    EXPECT_EQ(EncodeBmp(image), expected);
}

TEST(EncodeBmpTest, NoPixelsIsAnEmptyFile)
{
    EXPECT_TRUE(EncodeBmp(QImage()).isEmpty());
    EXPECT_TRUE(EncodeBmp(QImage(0, 3, QImage::Format_RGB32)).isEmpty());
    EXPECT_TRUE(EncodePng(QImage()).isEmpty());
}

TEST(EncodeBmpTest, HeadersAndBottomUpRowsForEverySmallShape)
{
    for (int w = 1; w <= 4; ++w) {
        for (int h = 1; h <= 4; ++h) {
            const QImage image = MakeImage(w, h);
            const QByteArray bmp = EncodeBmp(image);
            const auto pixelBytes = static_cast<std::uint32_t>(4 * w * h);
            ASSERT_EQ(bmp.size(), 54 + pixelBytes);
            EXPECT_EQ(bmp.left(2), QByteArray("BM"));
            EXPECT_EQ(U32At(bmp, 2), 54 + pixelBytes);
            EXPECT_EQ(U32At(bmp, 6), 0u);
            EXPECT_EQ(U32At(bmp, 10), 54u);
            EXPECT_EQ(U32At(bmp, 14), 40u);
            EXPECT_EQ(U32At(bmp, 18), static_cast<std::uint32_t>(w));
            EXPECT_EQ(U32At(bmp, 22), static_cast<std::uint32_t>(h));
            EXPECT_EQ(U32At(bmp, 26), 1u | 32u << 16) << "planes 1, 32 bits";
            EXPECT_EQ(U32At(bmp, 30), 0u);
            EXPECT_EQ(U32At(bmp, 34), pixelBytes);
            for (int offset = 38; offset < 54; offset += 4)
                EXPECT_EQ(U32At(bmp, offset), 0u);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(std::memcmp(bmp.constData() + 54 + 4 * (w * (h - 1 - y) + x),
                                          image.constScanLine(y) + 4 * x, 4),
                              0)
                        << w << "x" << h << " pixel " << x << "," << y;

            // What a reader makes of it is the same picture.
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(bmp, "BMP"));
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image);
        }
    }
}

TEST(EncodeBmpTest, TheWindowsFirstDrawingAreaHasTheDocumentedSize)
{
    const QByteArray bmp = EncodeBmp(QImage(510, 622, QImage::Format_RGB32));
    EXPECT_EQ(bmp.size(), 1268934);
    EXPECT_EQ(U32At(bmp, 2), 1268934u);
    EXPECT_EQ(U32At(bmp, 34), 1268880u);
}

TEST(EncodePngTest, IsTheSamePixelsAndOpaque)
{
    const QImage image = MakeImage(3, 2);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(EncodePng(image), "PNG"));
    EXPECT_FALSE(decoded.hasAlphaChannel());
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
}

} // namespace
