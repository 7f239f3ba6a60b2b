#pragma once

#include "io/u_ByteSink.h"

#include "raster/u_Image.h"

#include <QByteArray>

// The image as an uncompressed 32-bit BMP file: the 14-byte file header, the
// 40-byte info header, then the rows bottom-up, each pixel's four bytes
// (blue, green, red, fourth byte) copied unchanged. An image with no pixels
// gives an empty file: no header at all.
//
// The rows go to the sink straight from the image, in one call, without a copy.
void EncodeBmp(const TImage &image, TByteSink &sink);

// The same file in memory.
QByteArray EncodeBmp(const TImage &image);
