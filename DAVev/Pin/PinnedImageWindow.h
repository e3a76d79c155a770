#pragma once

#include "Platform/Desktop/FloatingWindow.h"

#include <QImage>

#include <functional>
#include <optional>

namespace tavrix::platform {
class Pasteboard;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class PinView;

// One pin: a borderless window above ordinary windows showing one image. It is sized to fit
// 60 % of the main screen's visible frame without ever enlarging the image, keeps that ratio
// when resized from its edges, moves when dragged by its background and takes the focus
// when it comes up.
class PinnedImageWindow : public platform::FloatingWindow {
    Q_OBJECT
public:
    // What sizing assumes when there is no main screen.
    static constexpr QRect fallbackFrame{0, 0, 1280, 800};
    // The band along the edges that resizes, since window managers draw no handles here.
    static constexpr int resizeZone = 8;

    PinnedImageWindow(QImage image, platform::Screens &screens, platform::Pasteboard &pasteboard,
                      std::function<void(PinnedImageWindow &)> onClose);

    // The window size for an image of `image` on a visible frame `frame`.
    static QSize contentSize(const QSize &image, const QRect &frame);
    // The n-th pin of a run sits n × 28 points right of and below the centre, every eighth
    // centred again.
    void place(int cascade);

    const QImage &image() const { return m_image; }
    PinView *view() const { return m_view; }
    // The image as the clipboard's only offer.
    void copyImage();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<QRect> mainFrame() const;
    Qt::Edges edgesAt(const QPoint &position) const;

    QImage m_image;
    platform::Screens &m_screens;
    platform::Pasteboard &m_pasteboard;
    PinView *m_view = nullptr;
};

} // namespace tavrix
