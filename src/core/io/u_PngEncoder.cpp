#include "io/u_PngEncoder.h"

#include "base/u_Errors.h"

#include <QBuffer>
#include <QImageWriter>

QByteArray EncodePng(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        throw EQuilteryError(writer.errorString());
    return bytes;
}
