#include "base/u_ColorText.h"

QByteArray ColorToHex(TColor color)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QByteArray text("#000000");
    const std::uint8_t bytes[3] = {RedByte(color), GreenByte(color), BlueByte(color)};
    for (int i = 0; i < 3; ++i) {
        text[1 + 2 * i] = Digits[bytes[i] >> 4];
        text[2 + 2 * i] = Digits[bytes[i] & 0xF];
    }
    return text;
}
