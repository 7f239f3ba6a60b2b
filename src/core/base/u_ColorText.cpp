/*
 * Writes a colour as seven characters, two digits per byte; ColorToHex passes the length
 * explicitly because PutColorHex adds no terminating NUL.
 */
#include "base/u_ColorText.h"

void PutColorHex(TColor color, char (&text)[7])
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    const std::uint8_t bytes[3] = {RedByte(color), GreenByte(color), BlueByte(color)};
    text[0] = '#';
    for (int i = 0; i < 3; ++i) {
        text[1 + 2 * i] = Digits[bytes[i] >> 4];
        text[2 + 2 * i] = Digits[bytes[i] & 0xF];
    }
}

QByteArray ColorToHex(TColor color)
{
    char text[7];
    PutColorHex(color, text);
    return QByteArray(text, sizeof text);
}
