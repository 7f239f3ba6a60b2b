/*
 * Holds the BMP and PNG encoders to fixed bytes, to header fields worked out from the image size,
 * and to what Qt's own readers decode. Small images come from MakeImage, larger ones from Draw, so
 * that both plain and realistic contents are encoded. The streaming form of EncodePng is tried
 * against a sink with limited room, which shows that output leaves in pieces and that the sink's
 * exception reaches the caller.
 */
#include "io/u_BmpEncoder.h"
#include "io/u_PngEncoder.h"

#include "base/u_Errors.h"

#include "raster/u_Raster.h"

#include "u_ImageCopies.h"
#include "u_SeedSets.h"
#include "u_TestFiles.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Neighbouring pixels differ, so a swapped row, column or channel shows up: pixel (2, 1) holds the
// bytes 3, 2, 15, 0.
TImage MakeImage(int w, int h)
{
    TImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distinct bytes per pixel, fourth byte 0 as the raster leaves it.
            image.Row(y)[x] = TRGB32{static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(y + 1),
                                     static_cast<std::uint8_t>(x * 7 + y), 0};
        }
    return image;
}

// Copied with memcpy because offsets such as 2 and 10 are not aligned for a 32-bit read. The value
// is taken in the machine's byte order and nothing checks the bounds, so the caller must know that
// four bytes follow the offset.
std::uint32_t U32At(const QByteArray &bytes, qsizetype offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.constData() + offset, 4);
    return v;
}

TEST(EncodeBmpTest, TwoByOneRedBlueIsTheDocumentedFile)
{
    TImage image(2, 1);
    image.Row(0)[0] = TRGB32{0, 0, 0xFF, 0};
    image.Row(0)[1] = TRGB32{0xFF, 0, 0, 0};
    // The first two literals are the 54 header bytes, the third the two pixels of four bytes each.
    const QByteArray expected = QByteArray::fromHex("424D3E000000000000003600000028000000020000000100000001002000"
                                                    "000000000800000000000000000000000000000000000000"
                                                    "0000FF00FF000000");
    EXPECT_EQ(EncodeBmp(image), expected);
}

TEST(EncodeBmpTest, NoPixelsIsAnEmptyFile)
{
    EXPECT_TRUE(EncodeBmp(TImage()).isEmpty());
    EXPECT_TRUE(EncodeBmp(TImage(0, 3)).isEmpty());
    EXPECT_TRUE(EncodePng(TImage()).isEmpty());
    EXPECT_TRUE(EncodePng(TImage(3, 0)).isEmpty());
}

TEST(EncodeBmpTest, HeadersAndBottomUpRowsForEverySmallShape)
{
    for (int w = 1; w <= 4; ++w) {
        for (int h = 1; h <= 4; ++h) {
            const TImage image = MakeImage(w, h);
            const QByteArray bmp = EncodeBmp(image);
            const auto pixelBytes = static_cast<std::uint32_t>(4 * w * h);
            // Asserted rather than expected, because the reads below index into these bytes. Rows
            // need no padding: at four bytes a pixel each is already a multiple of four.
            ASSERT_EQ(bmp.size(), 54 + pixelBytes);
            EXPECT_EQ(bmp.left(2), QByteArray("BM"));
            EXPECT_EQ(U32At(bmp, 2), 54 + pixelBytes);
            EXPECT_EQ(U32At(bmp, 6), 0u);
            EXPECT_EQ(U32At(bmp, 10), 54u);
            EXPECT_EQ(U32At(bmp, 14), 40u);
            EXPECT_EQ(U32At(bmp, 18), static_cast<std::uint32_t>(w));
            EXPECT_EQ(U32At(bmp, 22), static_cast<std::uint32_t>(h));
            // Two 16-bit fields read as one number: planes in the low half, bits per pixel in the
            // high half, together 2097153.
            EXPECT_EQ(U32At(bmp, 26), 1u | 32u << 16) << "planes 1, 32 bits";
            EXPECT_EQ(U32At(bmp, 30), 0u);
            EXPECT_EQ(U32At(bmp, 34), pixelBytes);
            for (int offset = 38; offset < 54; offset += 4)
                EXPECT_EQ(U32At(bmp, offset), 0u);
            // Row 0 of the image is the last row in the file. In a 2x3 picture pixel (1, 0) is at
            // 54 + 4 * (2 * 2 + 1) = 74.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(std::memcmp(bmp.constData() + 54 + 4 * (w * (h - 1 - y) + x), &image.Row(y)[x], 4), 0)
                        << w << "x" << h << " pixel " << x << "," << y;

            // What a reader makes of it is the same picture.
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(bmp, "BMP"));
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), ToQImage(image));
        }
    }
}

TEST(EncodeBmpTest, TheWindowsFirstDrawingAreaHasTheDocumentedSize)
{
    const QByteArray bmp = EncodeBmp(TImage(510, 622));
    // 510 * 622 * 4 = 1268880 bytes of pixels, and 54 of headers.
    EXPECT_EQ(bmp.size(), 1268934);
    EXPECT_EQ(U32At(bmp, 2), 1268934u);
    EXPECT_EQ(U32At(bmp, 34), 1268880u);
}

// Qt's PNG reader (libpng) is the independent decoder here.
TEST(EncodePngTest, DecodesToTheSamePixelsOpaque)
{
    std::vector<TImage> images;
    for (const auto &[w, h] : {std::pair{1, 1}, {3, 2}, {1, 40}, {40, 1}})
        images.push_back(MakeImage(w, h));
    // A diagram as the renderer writes one: flat cells and sharp borders, in
    // every filter's favour somewhere, and several compressed blocks.
    TImage drawn;
    Draw(drawn, 700, 500, SpreadSeeds(3, 300, 700, 500, 0.3), true, true);
    images.push_back(std::move(drawn));
    for (const TImage &image : images) {
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(EncodePng(image), "PNG"));
        EXPECT_FALSE(decoded.hasAlphaChannel());
        EXPECT_EQ(decoded.format(), QImage::Format_RGB32) << "8-bit truecolour";
        EXPECT_EQ(decoded, ToQImage(image)) << image.Width() << "x" << image.Height();
    }
}

// A sink that gives up after some bytes, as a full disk would.
class TFailingSink final : public TByteSink
{
public:
    using TByteSink::Write;
    explicit TFailingSink(std::size_t room) : FRoom(room) {}
    void Write(std::span<const TByteBlock> blocks) override
    {
        for (const TByteBlock &block : blocks) {
            // Checked before the subtraction, since FRoom is unsigned and would wrap to a huge
            // value. A block that does not fit is refused whole.
            if (block.Size > FRoom)
                throw EQuilteryError(QStringLiteral("Stream write error"));
            FRoom -= block.Size;
        }
        // Counts calls that fitted entirely, however many blocks each one brought.
        ++Writes;
    }
    int Writes = 0;

private:
    std::size_t FRoom;
};

TEST(EncodePngTest, StreamsToTheSinkAndPassesItsFailureOn)
{
    TImage image;
    Draw(image, 1200, 900, SpreadSeeds(4, 2000, 1200, 900, 0.3), true, false);
    // 2^30 bytes is far more than the 4320000 the raw pixels take, so this sink does not run out.
    TFailingSink roomy(std::size_t{1} << 30);
    EncodePng(image, roomy);
    EXPECT_GT(roomy.Writes, 2) << "written as it is compressed, not in one piece at the end";

    // Room for nothing, for a little and for part of the stream, so that the failure comes at
    // different moments of the encoding.
    for (const std::size_t room : {std::size_t{0}, std::size_t{100}, std::size_t{20000}}) {
        TFailingSink full(room);
        try {
            EncodePng(image, full);
            FAIL() << "the sink's failure was lost";
        } catch (const EQuilteryError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Stream write error"));
        }
    }
}

} // namespace
