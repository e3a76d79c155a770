#pragma once

#include <QImage>
#include <QWidget>

namespace tavrix::test {

// What the widget paints of itself over black, without its window's background.
inline QImage paintedOnBlack(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

} // namespace tavrix::test
