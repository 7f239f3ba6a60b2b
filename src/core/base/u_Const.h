#pragma once

#include <QStringView>

#include <cstdint>
#include <limits>

// A colour laid out 0x00BBGGRR: red in the low byte. Seeds only hold 0..0xFFFFFF.
using TColor = std::uint32_t;

// A pixel position: origin at the top-left pixel, X to the right, Y downwards.
// Seeds may lie anywhere in the 32-bit range, far outside the image.
struct TPoint
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint &, const TPoint &) = default;
};

// One pixel of the 32-bit image, in memory order. Read as a little-endian word
// it is 0xAARRGGBB, so red and blue are swapped relative to TColor.
struct TRGB32
{
    std::uint8_t B;
    std::uint8_t G;
    std::uint8_t R;
    std::uint8_t A;
    friend bool operator==(const TRGB32 &, const TRGB32 &) = default;
};
static_assert(sizeof(TRGB32) == 4, "a TRGB32 is exactly one 32-bit pixel");

constexpr std::uint8_t RedByte(TColor color) { return static_cast<std::uint8_t>(color & 0xFFu); }
constexpr std::uint8_t GreenByte(TColor color) { return static_cast<std::uint8_t>((color >> 8) & 0xFFu); }
constexpr std::uint8_t BlueByte(TColor color) { return static_cast<std::uint8_t>((color >> 16) & 0xFFu); }

// Reads "#RRGGBB". Never fails: a text shorter than 7 code units gives 0, the
// first code unit and everything after the seventh are ignored, and each
// two-character piece that is not two hexadecimal digits counts as 0 on its own.
TColor HexToColor(QStringView text);

// HexToColor's reading with what it passed over, for messages about it.
struct TColorReading
{
    TColor Color = 0;
    bool TooShort = false;                        // shorter than 7 code units: black
    bool NoHash = false;                          // the first code unit is not '#' (and was ignored)
    bool LongerThanSeven = false;                 // code units after the seventh were ignored
    bool PairIsNotHex[3] = {false, false, false}; // red, green, blue piece counted as 0
};
TColorReading HexToColorExplained(QStringView text);

// The distance from a to b, as the raster compares it. Offsets wrap around in
// 32 bits. Manhattan is |dx| + |dy| in wrapping 32-bit arithmetic. Euclidean
// rounds dx and dy to float, squares them exactly, rounds dx's square (only) to
// float, adds in extended precision, takes the extended square root and rounds
// it to double: so beyond 4096 pixels of horizontal offset it is not symmetric in
// the two axes, and some results differ in the last bit from a direct rounding.
// Pure, allocates nothing, never raises.
double CalcDistance(TPoint a, TPoint b, bool euclidean);

// The offsets over which CalcDistance's Euclidean distance is exact but for
// its last two roundings (the square root and the rounding to double): the
// square of an offset across still fits a float's significand, and an offset
// down itself does (a float holds every integer up to 2^24).
inline constexpr std::int64_t ExactOffsetAcross = 4096;
inline constexpr std::int64_t ExactOffsetDown = std::int64_t{1} << 24;
static_assert(ExactOffsetAcross * ExactOffsetAcross <= (std::int64_t{1} << std::numeric_limits<float>::digits));
static_assert(ExactOffsetDown <= (std::int64_t{1} << std::numeric_limits<float>::digits));
// Both squares then fit a double's significand, and their sum the extended one.
static_assert(2 * ExactOffsetDown * ExactOffsetDown <= (std::int64_t{1} << std::numeric_limits<double>::digits));
