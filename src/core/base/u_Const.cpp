/*
 * Reads colours from hexadecimal text and measures distances between pixel positions.
 * HexToColorExplained does the parsing and notes what was odd about the text, while HexToColor
 * keeps just the colour. CalcDistance works on its own, in wrapping 32-bit integers and then, for
 * Euclidean distances, in mixed floating-point precision.
 */
#include "base/u_Const.h"

#include "base/u_Extended.h"

#include <cmath>

namespace {

int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// One bad digit zeroes the whole pair: "1F" gives 31, "G1" gives 0.
TColor HexPiece(char16_t high, char16_t low)
{
    const int h = HexDigitValue(high);
    const int l = HexDigitValue(low);
    if (h < 0 || l < 0)
        return 0;
    return static_cast<TColor>(h * 16 + l);
}

} // namespace

TColor HexToColor(QStringView text) { return HexToColorExplained(text).Color; }

TColorReading HexToColorExplained(QStringView text)
{
    TColorReading reading;
    // The loop below reads up to index 6, so seven characters are needed.
    if (text.size() < 7) {
        reading.TooShort = true;
        return reading;
    }
    // A wrong first character is only noted; the digits after it are still read.
    reading.NoHash = text[0] != u'#';
    reading.LongerThanSeven = text.size() > 7;
    TColor pieces[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const qsizetype at = 1 + 2 * k;
        const bool hex = HexDigitValue(text[at].unicode()) >= 0 && HexDigitValue(text[at + 1].unicode()) >= 0;
        reading.PairIsNotHex[k] = !hex;
        pieces[k] = HexPiece(text[at].unicode(), text[at + 1].unicode());
    }
    // Red goes in the lowest byte: "#010203" gives 0x030201.
    reading.Color = pieces[0] + 256u * pieces[1] + 65536u * pieces[2];
    return reading;
}

double CalcDistance(TPoint a, TPoint b, bool euclidean)
{
    // Wrap-around subtraction, done unsigned so it is defined behaviour.
    const auto dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.X) - static_cast<std::uint32_t>(b.X));
    const auto dy = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.Y) - static_cast<std::uint32_t>(b.Y));

    if (!euclidean) {
        // |INT32_MIN| stays INT32_MIN, and the sum wraps too.
        const std::uint32_t ax = dx < 0 ? 0u - static_cast<std::uint32_t>(dx) : static_cast<std::uint32_t>(dx);
        const std::uint32_t ay = dy < 0 ? 0u - static_cast<std::uint32_t>(dy) : static_cast<std::uint32_t>(dy);
        return static_cast<double>(static_cast<std::int32_t>(ax + ay));
    }

    const auto fx = static_cast<float>(dx);
    const auto fy = static_cast<float>(dy);
    // A product of two 24-bit significands fits a double exactly.
    const auto squareX = static_cast<float>(static_cast<double>(fx) * static_cast<double>(fx));
    // Unlike squareX, this square is not rounded to float, so swapping the axes can change the
    // result: 4097 squared is 16785409 here but 16785408 in squareX.
    const double squareY = static_cast<double>(fy) * static_cast<double>(fy);
    // Both terms are integers of at most 2^62: their sum is exact in extended.
    const TExtended sum = static_cast<TExtended>(squareX) + static_cast<TExtended>(squareY);
    return static_cast<double>(std::sqrt(sum));
}
