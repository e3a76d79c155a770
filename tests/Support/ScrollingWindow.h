#pragma once

#include <QImage>
#include <QWidget>

namespace tavrix::test {

// Another application's scrolling document: an unmanaged window at a fixed place showing a
// tall page from `offset` down, moved `notch` rows per wheel notch.
class ScrollingWindow : public QWidget {
public:
    static constexpr int notch = 120;

    ScrollingWindow(const QRect &geometry, QImage page);

    int offset = 0;

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QImage m_page;
};

} // namespace tavrix::test
