#pragma once

#include <QByteArray>
#include <QImage>

// The image as an opaque PNG file of the same pixels (the fourth byte of each
// pixel is not an opacity and is dropped). An image with no pixels gives an
// empty file, as the BMP writer does.
QByteArray EncodePng(const QImage &image);
