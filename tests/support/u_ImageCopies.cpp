/*
 * Copies pixels one row at a time through each side's own row pointers, so the spacing of rows in
 * memory need not agree.
 */
#include "u_ImageCopies.h"

#include <cstring>

QImage ToQImage(const TImage &image)
{
    if (image.IsNull())
        return QImage();
    QImage copy(image.Width(), image.Height(), QImage::Format_RGB32);
    for (std::int32_t y = 0; y < image.Height(); ++y)
        std::memcpy(copy.scanLine(y), image.Row(y), image.RowBytes());
    return copy;
}

QByteArray ImageBytes(const TImage &image)
{
    QByteArray bytes;
    for (std::int32_t y = 0; y < image.Height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.Row(y)), static_cast<qsizetype>(image.RowBytes()));
    return bytes;
}

TImage FromQImage(const QImage &image)
{
    // Other formats are converted first, so that a row of the Qt image has four bytes a pixel, as
    // the copy below expects.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    TImage copy(rgb.width(), rgb.height());
    for (std::int32_t y = 0; y < copy.Height(); ++y)
        std::memcpy(copy.Row(y), rgb.constScanLine(y), copy.RowBytes());
    return copy;
}
