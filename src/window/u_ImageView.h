#pragma once

#include <QImage>
#include <QWidget>

// Shows the diagram: the image's top-left pixel at the view's top-left corner,
// one image pixel to one pixel of the view, opaque, never scaled; the window's
// background shows wherever the view reaches beyond the image.
class TImageView : public QWidget
{
    Q_OBJECT

public:
    explicit TImageView(QWidget *parent = nullptr);

    // The picture the raster paints into and the export writes. Null until the
    // first drawing.
    QImage &image() { return FImage; }
    const QImage &image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FImage;
    // FImage with every fourth byte set, for the screen: Qt takes an RGB32
    // image's fourth byte as its alpha when it composes, and the raster leaves 0
    // there. Rebuilt whenever FImage's contents change.
    QImage FShown;
    qint64 FShownKey = 0;
};
