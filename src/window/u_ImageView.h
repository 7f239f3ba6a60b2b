#pragma once

#include <QImage>
#include <QWidget>

// Shows a picture: its top-left pixel at the view's top-left corner, one pixel
// to one pixel of the view, opaque, never scaled; the window's background
// shows wherever the view reaches beyond it, and all of the view before the
// first picture.
class TImageView : public QWidget
{
    Q_OBJECT

public:
    explicit TImageView(QWidget *parent = nullptr);

    // Shows `image` from the next repaint on (asking for one is the caller's
    // choice). The view keeps its own opaque copy for the screen (Qt takes an
    // RGB32 image's fourth byte as alpha when it composes, and pictures leave
    // 0 there), made once here; a null image shows nothing.
    void setImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FShown;
};
