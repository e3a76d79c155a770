#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace tavrix::test {

// Another application's window under the recorded region: shows a picture and counts clicks.
class RegionBackdrop : public QWidget {
public:
    RegionBackdrop(const QRect &geometry, QImage picture)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint), m_picture(std::move(picture))
    {
        setGeometry(geometry);
    }
    int presses = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_picture); }
    void mousePressEvent(QMouseEvent *) override { ++presses; }

private:
    QImage m_picture;
};

} // namespace tavrix::test
