#pragma once

#include "base/u_Const.h"

#include <QByteArray>

// A colour as it is written for people and files: "#RRGGBB" in upper-case
// hexadecimal, red first, the form HexToColor reads back to the same colour.
QByteArray ColorToHex(TColor color);

// The same seven characters, into a buffer, for writers of many colours.
void PutColorHex(TColor color, char (&text)[7]);
