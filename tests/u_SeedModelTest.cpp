/*
 * Pins the values that the basic seed code must give: colours from hex text, distances down to the
 * last bit, the random colour sequence and the endings of error messages. The hex and distance
 * cases are tables run through one parameterised test each, while the rest call the functions
 * directly. A second block at the end checks the choice of decimal separator.
 */
#include "base/u_Const.h"
#include "base/u_ErrorText.h"
#include "base/u_RandomColor.h"
#include "base/u_TSeed.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct HexCase
{
    const char16_t *text;
    TColor expected;
};

class HexToColorTest : public testing::TestWithParam<HexCase>
{};

TEST_P(HexToColorTest, ReadsEachPieceOnItsOwn)
{
    EXPECT_EQ(HexToColor(QStringView(GetParam().text)), GetParam().expected);
}

// Characters 2-3, 4-5 and 6-7 are read as hex pairs for red, green and blue, with red in the
// lowest byte: #FF8000 is 0xFF + 0x80 * 256 = 33023. The first character is not checked, a pair
// that is not two hex digits counts as 0, and anything past the seventh is ignored. A shifted text
// still reads: " #FF8000" has pairs #F, F8 and 00, so 0xF8 * 256 = 63488. Fewer than seven
// characters give 0.
INSTANTIATE_TEST_SUITE_P(Texts, HexToColorTest,
                         testing::Values(HexCase{u"#FF8000", 0x0080FF}, HexCase{u"#ff8000", 33023},
                                         HexCase{u"#FF800", 0}, HexCase{u"", 0}, HexCase{u"?FF8000", 33023},
                                         HexCase{u"#FF8000AB", 33023}, HexCase{u" #FF8000", 63488},
                                         HexCase{u"#GG8000", 32768}, HexCase{u"#0x8000", 32768}, HexCase{u"#000000", 0},
                                         HexCase{u"#FFFFFF", 0xFFFFFF}, HexCase{u"#123456", 0x563412},
                                         HexCase{u"#+1-1 1", 0}, HexCase{u"#\u00FF\u00FF00FF", 0xFF0000}));

TEST(TSeedTest, KeepsItsValuesAndGivesThePixelWithBlueFirst)
{
    const TSeed seed(TPoint{-7, 2147483647}, 0x123456, -0.0);
    EXPECT_EQ(seed.Coo(), (TPoint{-7, 2147483647}));
    EXPECT_EQ(seed.Color(), 0x123456u);
    // -0.0 equals 0.0, so only the sign bit shows that it was kept.
    EXPECT_TRUE(std::signbit(seed.Factor()));
    EXPECT_EQ(seed.ColorRGB(), (TRGB32{0x12, 0x34, 0x56, 0}));

    const TRGB32 pixel = seed.ColorRGB();
    std::uint32_t word = 0;
    std::memcpy(&word, &pixel, 4);
    EXPECT_EQ(word, 0x00563412u) << "a pixel read as a little-endian word is 0xAARRGGBB";
}

struct DistanceCase
{
    TPoint a;
    TPoint b;
    bool euclidean;
    double expected;
};

class CalcDistanceTest : public testing::TestWithParam<DistanceCase>
{};

TEST_P(CalcDistanceTest, IsExactToTheLastBit)
{
    const DistanceCase &c = GetParam();
    const double d = CalcDistance(c.a, c.b, c.euclidean);
    // Comparing bytes tells 0.0 from -0.0, which == would not.
    EXPECT_EQ(std::memcmp(&d, &c.expected, sizeof d), 0) << d << " != " << c.expected;
}

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// 4097 squared is 16785409, which single precision rounds to 16785408; adding 1 for dy restores
// 16785409 and so exactly 4097. Max32 - -1 wraps to -2^31, whose absolute value is again -2^31 in
// 32 bits, while squaring makes the Euclidean result positive. Max32 + Max32 wraps to -2.
INSTANTIATE_TEST_SUITE_P(
    Offsets, CalcDistanceTest,
    testing::Values(
        DistanceCase{{0, 0}, {3, 4}, true, 5.0}, DistanceCase{{0, 0}, {3, 4}, false, 7.0},
        DistanceCase{{9, 9}, {9, 9}, true, 0.0}, DistanceCase{{9, 9}, {9, 9}, false, 0.0},
        // sqrt(10809) rounded to 64 and then to 53 bits: one unit below the direct rounding.
        DistanceCase{{72, 75}, {0, 0}, true, 103.96634070698073},
        DistanceCase{{0, 0}, {75, 72}, true, 103.96634070698073},
        DistanceCase{{-72, 0}, {0, 75}, true, 103.96634070698073},
        // dx's square is rounded to single precision beyond 4096.
        DistanceCase{{4097, 0}, {0, 0}, true, 4096.999877959481}, DistanceCase{{0, 4097}, {0, 0}, true, 4097.0},
        DistanceCase{{4097, 1}, {0, 0}, true, 4097.0}, DistanceCase{{1, 4097}, {0, 0}, true, 4097.000122040516},
        DistanceCase{{-5, 2}, {3, -4}, false, 14.0},
        // Offsets wrap around in 32 bits, and so does the Manhattan sum.
        DistanceCase{{Max32, 0}, {-1, 0}, false, -2147483648.0}, DistanceCase{{Min32, 0}, {0, 0}, false, -2147483648.0},
        DistanceCase{{Max32, Max32}, {0, 0}, false, -2.0}, DistanceCase{{Max32, 0}, {-1, 0}, true, 2147483648.0},
        DistanceCase{{Min32, Min32}, {0, 0}, true, 3037000499.97605}));

TEST(CalcDistanceTest, IsSymmetricInItsTwoPointsButNotInItsAxes)
{
    EXPECT_EQ(CalcDistance({0, 0}, {4097, 3}, true), CalcDistance({4097, 3}, {0, 0}, true));
    // Only dx's square is rounded: 16785408 + 9 against 9 + 16785409.
    EXPECT_NE(CalcDistance({0, 0}, {4097, 3}, true), CalcDistance({0, 0}, {3, 4097}, true));
}

TEST(RandomGeneratorTest, IsTheLinearCongruentialSequenceOnTheUpper24Bits)
{
    TRandomGenerator generator(0);
    EXPECT_EQ(generator.NextColor(), 0u) << "state 1";
    EXPECT_EQ(generator.State(), 1u);
    EXPECT_EQ(generator.NextColor(), 134775814u >> 8);
    EXPECT_EQ(generator.State(), 134775814u);

    generator.SetState(0xFFFFFFFFu);
    // The state advances in 32 bits, wrapping, before it is widened; the draw is the upper half of
    // state times range, so it lies in 0 to 9.
    EXPECT_EQ(generator.Next(10),
              static_cast<std::uint32_t>((std::uint64_t{0xFFFFFFFFu * 134775813u + 1u} * 10) >> 32));
}

// The last character's code is compared with the full stop's, 0x2E: '-' (0x2D) and space lie below
// and get nothing, '/' (0x2F) and '>' lie above. Empty text stays empty.
TEST(ErrorDisplayTextTest, AddsAFullStopOnlyAfterCharactersAboveIt)
{
    EXPECT_EQ(ErrorDisplayText(QStringLiteral("Stream write error")), QStringLiteral("Stream write error."));
    EXPECT_EQ(ErrorDisplayText(QString()), QString());
    EXPECT_EQ(ErrorDisplayText(QStringLiteral("done.")), QStringLiteral("done."));
    EXPECT_EQ(ErrorDisplayText(QStringLiteral("a-")), QStringLiteral("a-"));
    EXPECT_EQ(ErrorDisplayText(QStringLiteral("a ")), QStringLiteral("a "));
    EXPECT_EQ(ErrorDisplayText(QStringLiteral("<a>")), QStringLiteral("<a>."));
    EXPECT_EQ(ErrorDisplayText(QStringLiteral("why/")), QStringLiteral("why/."));
}

} // namespace

#include "text/u_DecimalSeparator.h"

namespace {

TEST(DecimalSeparatorTest, IsTheLocalesWhenItIsOneCharacter)
{
    EXPECT_EQ(DecimalSeparatorFrom(u","), QChar(u','));
    EXPECT_EQ(DecimalSeparatorFrom(u"\u066B"), QChar(0x066B));
    EXPECT_EQ(DecimalSeparatorFrom(u""), QChar(u'.'));
    EXPECT_EQ(DecimalSeparatorFrom(u",,"), QChar(u'.'));
}

} // namespace
