#include "u_ImageView.h"

#include <QPainter>

TImageView::TImageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (FImage.isNull())
        return;
    if (FShownKey != FImage.cacheKey() || FShown.size() != FImage.size()) {
        FShown = FImage.copy();
        for (int y = 0; y < FShown.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(FShown.scanLine(y));
            for (int x = 0; x < FShown.width(); ++x)
                row[x] |= 0xFF000000u;
        }
        FShownKey = FImage.cacheKey();
    }
    painter.drawImage(QPoint(0, 0), FShown);
}
