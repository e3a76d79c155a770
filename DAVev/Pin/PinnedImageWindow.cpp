#include "DAVev/Pin/PinnedImageWindow.h"

#include "DAVev/Pin/PinView.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <cmath>

namespace tavrix {

namespace {

constexpr double share = 0.6;
constexpr double smallestWidth = 80;
constexpr double smallestHeight = 60;
constexpr QSizeF emptyImage{320, 240};
constexpr int cascadeStep = 28;
constexpr int cascadeCycle = 8;

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QSize PinnedImageWindow::contentSize(const QSize &image, const QRect &frame)
{
    QSizeF size = image;
    if (std::min(size.width(), size.height()) <= 0)
        size = emptyImage;
    const double scale = std::min(share * frame.width() / size.width(), share * frame.height() / size.height());
    double width = std::max(size.width(), smallestWidth);
    double height = std::max(size.height(), smallestHeight);
    if (scale < 1) {
        width = std::max(size.width() * scale, smallestWidth);
        height = std::max(size.height() * scale, smallestHeight);
    }
    return {int(std::lround(width)), int(std::lround(height))};
}

PinnedImageWindow::PinnedImageWindow(QImage image, platform::Screens &screens, platform::Pasteboard &pasteboard,
                                     std::function<void(PinnedImageWindow &)> onClose)
    : FloatingWindow(Behaviour{Level::floating, true, false, true}), m_image(std::move(image)), m_screens(screens),
      m_pasteboard(pasteboard)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const QSize size = contentSize(m_image.size(), mainFrame().value_or(fallbackFrame));
    const QPointer<PinnedImageWindow> self(this);
    m_view = new PinView(
        m_image,
        [self, onClose = std::move(onClose)] {
            if (self && onClose)
                onClose(*self);
        },
        [self] {
            if (self)
                self->copyImage();
        },
        this);
    resize(size);
    keepAspect(size);
}

std::optional<QRect> PinnedImageWindow::mainFrame() const
{
    const auto main = m_screens.mainScreen();
    return main ? std::optional(main->visibleFrame) : std::nullopt;
}

void PinnedImageWindow::place(int cascade)
{
    const QRect frame = mainFrame().value_or(geometry());
    const int offset = (cascade % cascadeCycle) * cascadeStep;
    const double x = frame.x() + frame.width() / 2.0 - width() / 2.0 + offset;
    const double y = frame.y() + frame.height() / 2.0 - height() / 2.0 + offset;
    move(int(std::lround(x)), int(std::lround(y)));
}

void PinnedImageWindow::copyImage()
{
    m_pasteboard.write({.png = pngOf(m_image)});
}

Qt::Edges PinnedImageWindow::edgesAt(const QPoint &position) const
{
    Qt::Edges edges;
    if (position.x() < resizeZone)
        edges |= Qt::LeftEdge;
    if (position.x() >= width() - resizeZone)
        edges |= Qt::RightEdge;
    if (position.y() < resizeZone)
        edges |= Qt::TopEdge;
    if (position.y() >= height() - resizeZone)
        edges |= Qt::BottomEdge;
    return edges;
}

void PinnedImageWindow::mousePressEvent(QMouseEvent *event)
{
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        event->accept();
        return;
    }
    FloatingWindow::mousePressEvent(event);
}

// Where the window manager ignores a ratio, the side that moved least follows the other.
void PinnedImageWindow::resizeEvent(QResizeEvent *event)
{
    FloatingWindow::resizeEvent(event);
    m_view->resize(size());
    const QSize ratio = aspect();
    const QSize old = event->oldSize();
    if (ratio.isEmpty())
        return;
    const bool widthLeads = !old.isValid() || std::abs(width() - old.width()) >= std::abs(height() - old.height());
    const QSize kept = widthLeads
                           ? QSize(width(), int(std::lround(double(width()) * ratio.height() / ratio.width())))
                           : QSize(int(std::lround(double(height()) * ratio.width() / ratio.height())), height());
    if (std::abs(kept.width() - width()) > 1 || std::abs(kept.height() - height()) > 1)
        resize(kept);
}

} // namespace tavrix
