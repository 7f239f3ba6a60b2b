#pragma once

#include "io/u_ByteSink.h"
#include "raster/u_Image.h"

#include <QByteArray>

// The image as an opaque 8-bit truecolour PNG file of the same pixels (the
// fourth byte of each pixel is not an opacity and is dropped). An image with
// no pixels gives an empty file, as the BMP writer does.
//
// The file goes to the sink as it is compressed, a row at a time, never whole
// in memory. Throws EQuilteryError when the encoder fails, and whatever the
// sink throws.
void EncodePng(const TImage &image, TByteSink &sink);

// The same file in memory.
QByteArray EncodePng(const TImage &image);
