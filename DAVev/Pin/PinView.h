#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QSlider;

namespace tavrix {

// A pin's face: the image fitted with its ratio at the chosen opacity, a faint rounded edge,
// and, only while the pointer is over it, a bar at the top with close, copy and an opacity
// slider from 0.25 to 1.
class PinView : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumOpacity = 0.25;

    PinView(QImage image, std::function<void()> onClose, std::function<void()> onCopy, QWidget *parent = nullptr);

    double opacity() const { return m_opacity; }
    bool isHovering() const { return m_hovering; }
    QWidget *controlBar() const { return m_bar; }
    QSlider *slider() const { return m_slider; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeBar(std::function<void()> onClose, std::function<void()> onCopy);
    void setHovering(bool hovering);

    QImage m_image;
    double m_opacity = 1.0;
    bool m_hovering = false;
    QWidget *m_bar = nullptr;
    QSlider *m_slider = nullptr;
};

} // namespace tavrix
