/*
 * Keeps an opaque copy of the picture and paints it over a filled background.
 */
#include "u_ImageView.h"

#include <QPainter>

TImageView::TImageView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void TImageView::setImage(const QImage &image)
{
    FShown = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < FShown.height(); ++y) {
        // scanLine detaches shared pixel data, so the caller's image stays unchanged; 0x00336699
        // becomes 0xFF336699 in the copy.
        auto *row = reinterpret_cast<QRgb *>(FShown.scanLine(y));
        for (int x = 0; x < FShown.width(); ++x)
            row[x] |= 0xFF000000u;
    }
}

void TImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (!FShown.isNull())
        painter.drawImage(QPoint(0, 0), FShown);
}
