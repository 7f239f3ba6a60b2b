#pragma once

#include "raster/u_Image.h"

#include <QImage>

// The program's pictures as Qt images and back, for tests that decode a file
// with Qt's readers or compare with its images: copies, pixel for pixel, the
// fourth byte included.
QImage ToQImage(const TImage &image);
TImage FromQImage(const QImage &image);

// Every byte of the image, rows from the top; empty for an image without pixels.
QByteArray ImageBytes(const TImage &image);
