/*
 * Checks the raster core by drawing tiny pictures and comparing them with owners worked out by
 * hand. Draw fills the image, RowOwners turns a row into letters by way of PixelColor, and the
 * letters are compared with an expected string. Those strings follow from one rule: a pixel goes
 * to the seed with the smallest distance times factor, and on a tie to the seed listed first. An
 * owner is recognised by its colour alone, so seeds need distinct colours wherever the winner
 * matters.
 */
#include "raster/u_Raster.h"
#include "base/u_Errors.h"

#include "u_TestFiles.h"

#include <gtest/gtest.h>

namespace {

// A TColor keeps red in its lowest byte, so these read as blue, green, red from left to right.
constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Green = 0x00FF00;

TColor PixelColor(const TImage &image, int x, int y)
{
    const TRGB32 pixel = image.Row(y)[x];
    EXPECT_EQ(pixel.A, 0) << "the fourth byte is always 0";
    return TColor{pixel.R} | TColor{pixel.G} << 8 | TColor{pixel.B} << 16;
}

// The colours of one row, as a string of one letter per pixel: seed index as 'a', 'b', ...
std::string RowOwners(const TImage &image, int y, const TSeedList &seeds)
{
    std::string owners;
    for (int x = 0; x < image.Width(); ++x) {
        const TColor color = PixelColor(image, x, y);
        // '?' stays when no seed has the pixel's colour, so a stray colour shows in the failure
        // text. Black turns into '.', the letter for a mark, so a black seed could not be told
        // from one.
        char owner = '?';
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            if (seeds[i].Color() == color) {
                owner = static_cast<char>('a' + i);
                break;
            }
        }
        owners += color == 0 ? '.' : owner;
    }
    return owners;
}

TEST(DrawTest, OneSeedPaintsEveryPixel)
{
    TImage image;
    Draw(image, 7, 5, {TSeed({3, 2}, Green, 1.0)}, true, false);
    ASSERT_EQ(image.Width(), 7);
    ASSERT_EQ(image.Height(), 5);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(RowOwners(image, y, {TSeed({3, 2}, Green, 1.0)}), "aaaaaaa");
}

TEST(DrawTest, TiesGoToTheFirstSeedUnderBothMetrics)
{
    const TSeedList same{TSeed({2, 2}, Red, 1.0), TSeed({2, 2}, Blue, 1.0)};
    // Column 5 is 5 away from both seeds, so the first owns columns 0 to 5 and the second 6 to 10.
    const TSeedList apart{TSeed({0, 0}, Red, 1.0), TSeed({10, 0}, Blue, 1.0)};
    for (const bool euclidean : {true, false}) {
        TImage image;
        Draw(image, 5, 5, same, euclidean, false);
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(RowOwners(image, y, same), "aaaaa");
        Draw(image, 11, 4, apart, euclidean, false);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(RowOwners(image, y, apart), "aaaaaabbbbb") << "column 5 is a tie";
    }
}

TEST(DrawTest, TheLargerFactorHasABoundedRegion)
{
    // The scores along the row are x and 2 * |30 - x|. They are equal at x = 20 and at x = 60, and
    // both ties go to the first seed, which leaves columns 21 to 59 to the second.
    const TSeedList seeds{TSeed({0, 0}, Red, 1.0), TSeed({30, 0}, Blue, 2.0)};
    TImage image;
    Draw(image, 70, 1, seeds, true, false);
    EXPECT_EQ(RowOwners(image, 0, seeds), std::string(21, 'a') + std::string(39, 'b') + std::string(10, 'a'));
}

TEST(DrawTest, ZeroAndNegativeFactors)
{
    const TSeedList zero{TSeed({0, 0}, Red, 1.0), TSeed({4, 0}, Blue, 0.0), TSeed({2, 0}, Green, -0.0)};
    TImage image;
    Draw(image, 6, 2, zero, true, false);
    EXPECT_EQ(RowOwners(image, 0, zero), "abbbbb") << "only the first seed's own pixel scores 0 before it";
    EXPECT_EQ(RowOwners(image, 1, zero), "bbbbbb") << "-0 is no less than 0";

    for (const bool negativeFirst : {false, true}) {
        // A negative factor makes the score fall with distance: at column 0 it is -3 against 0,
        // and on its own pixel -0 against 3, so this seed wins everywhere in either order.
        TSeedList seeds{TSeed({0, 0}, Red, 1.0), TSeed({3, 0}, Blue, -1.0)};
        if (negativeFirst)
            std::swap(seeds[0], seeds[1]);
        Draw(image, 5, 2, seeds, true, false);
        const std::string negativeOwns(5, negativeFirst ? 'a' : 'b');
        EXPECT_EQ(RowOwners(image, 0, seeds), negativeOwns);
        EXPECT_EQ(RowOwners(image, 1, seeds), negativeOwns);
    }
}

TEST(DrawTest, OverflowStopsAtThePixelWithThePixelsBeforeItWritten)
{
    // The image already has the size that is drawn. Its bytes run blue, green, red, so the filling
    // reads back as 0xEFCDAB.
    TImage image(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.Row(y)[x] = TRGB32{0xEF, 0xCD, 0xAB, 0};
    // Column 1 scores 1e308, which a double still holds; column 2 would score 2e308, above the
    // largest double of about 1.8e308.
    const TSeedList seeds{TSeed({0, 0}, Green, 1e308)};
    try {
        Draw(image, 4, 2, seeds, true, true);
        FAIL() << "no overflow";
    } catch (const EQuilteryError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Floating point overflow"));
    }
    EXPECT_EQ(PixelColor(image, 0, 0), Green) << "no mark is drawn after an overflow";
    EXPECT_EQ(PixelColor(image, 1, 0), Green);
    EXPECT_EQ(PixelColor(image, 2, 0), 0xEFCDABu) << "the overflowing pixel keeps what the image held";
    EXPECT_EQ(PixelColor(image, 0, 1), 0xEFCDABu);
}

TEST(DrawTest, OverflowOfALaterSeedStopsTheSamePixel)
{
    TImage image;
    const TSeedList seeds{TSeed({0, 0}, Green, -1.0), TSeed({0, 0}, Red, -1e308)};
    EXPECT_THROW(Draw(image, 3, 1, seeds, false, false), EQuilteryError);
    EXPECT_EQ(PixelColor(image, 0, 0), Green) << "both score -0 there: a tie";
    EXPECT_EQ(PixelColor(image, 1, 0), Red);
    EXPECT_EQ(PixelColor(image, 2, 0), 0u) << "-2e308 overflows: not written";
}

TEST(DrawTest, MarksArePlusesClippedAtTheEdges)
{
    // The second seed lies one column outside the picture, yet its left arm still reaches (4, 2).
    // The third loses only its lower arm.
    const TSeedList seeds{TSeed({0, 0}, Green, 1.0), TSeed({5, 2}, Green, 1.0), TSeed({3, 3}, Green, 1.0)};
    TImage image;
    Draw(image, 5, 4, seeds, true, true);
    const char *expected[] = {"..aaa", ".aaaa", "aaa..", "aa..."};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(RowOwners(image, y, seeds), expected[y]) << "row " << y;

    // Stepping to a neighbour of these extreme coordinates would overflow a 32-bit integer. Both
    // calls only have to return.
    DrawDot(image, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 0);
    DrawDot(image, -1, -1, 0);
}

TEST(DrawTest, NoPixelsIsNoError)
{
    TImage image;
    // The factor would overflow two pixels away from the seed, but with a zero side no pixel is
    // scored.
    for (const auto &[w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
        EXPECT_NO_THROW(Draw(image, w, h, {TSeed({0, 0}, Red, 1e308)}, true, true));
        EXPECT_TRUE(image.IsNull());
    }
}

TEST(DrawTest, WinnersTellApartSeedsOfTheSameColour)
{
    // Colour cannot separate the first two seeds, so the indices are compared. Column 3 is 3 away
    // from all three seeds, and the lowest index wins.
    const TSeedList seeds{TSeed({0, 0}, Red, 1.0), TSeed({6, 0}, Red, 1.0), TSeed({3, 3}, Blue, 1.0)};
    const TWinnerRaster winners = FindWinners(7, 1, seeds, true);
    ASSERT_EQ(winners.Winners.size(), 7u);
    EXPECT_EQ(std::vector<std::uint32_t>(winners.Winners.begin(), winners.Winners.end()),
              (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 1, 1}))
        << "column 3 is a tie";
    EXPECT_TRUE(FindWinners(0, 4, seeds, true).Winners.empty());
}

TEST(DrawTest, ReusesAnImageOfTheSameSize)
{
    TImage image;
    Draw(image, 3, 3, {TSeed({0, 0}, Red, 1.0)}, true, false);
    const TRGB32 *before = image.Row(0);
    Draw(image, 3, 3, {TSeed({0, 0}, Blue, 1.0)}, true, false);
    EXPECT_EQ(image.Row(0), before);
    EXPECT_EQ(PixelColor(image, 2, 2), Blue);
}

} // namespace
