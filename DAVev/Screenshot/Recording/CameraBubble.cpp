#include "DAVev/Screenshot/Recording/CameraBubble.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/Recording/CameraBubbleGeometry.h"
#include "Platform/Camera/CameraSource.h"

#include <QPainterPath>
#include <QRegion>
#include <QWindow>

namespace tavrix {

CameraBubble::CameraBubble(Services services, QObject *parent) : QObject(parent), m_services(services) {}

CameraBubble::~CameraBubble()
{
    hide();
}

QRectF CameraBubble::frame() const
{
    return m_window ? CaptureSpace::of(m_services.screens).globalFromQt(QRectF(m_window->geometry())) : QRectF();
}

void CameraBubble::show(const QRectF &region)
{
    m_region = region;
    if (m_window)
        return;
    create();
    const auto main = m_services.screens.mainScreen();
    const QSize mode = platform::CameraSource::modeFor(main ? main->frame.size() : QSize());
    const QPointer<CameraBubble> self(this);
    m_services.camera.start(
        mode, framePixels(),
        [self](const QImage &picture) {
            if (self && self->m_view) {
                QImage shown = picture;
                shown.setDevicePixelRatio(self->m_view->devicePixelRatioF());
                self->m_view->setFrame(shown);
            }
        },
        [](const QString &reason) { Log::error(QStringLiteral("record"), QStringLiteral("camera unavailable: ") + reason); });
}

void CameraBubble::create()
{
    auto *window = new platform::OverrideRedirectWindow(platform::OverrideRedirectWindow::bubbleLevel);
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setFocusPolicy(Qt::NoFocus);
    auto *view = new CameraBubbleView(
        {
            .pressed = [this](const QPointF &local) { press(local); },
            .dragged = [this] { drag(); },
            .released = [this] { m_drag.reset(); },
        },
        window);
    m_window = window;
    m_view = view;
    place(CameraBubbleGeometry::defaultFrame(m_region));
    reshape();
    window->show();
}

void CameraBubble::place(const QRectF &frame)
{
    const QRect geometry = CaptureSpace::of(m_services.screens).qtFromGlobal(frame).toRect();
    const bool resized = geometry.size() != m_window->size();
    m_window->setGeometry(geometry);
    m_view->setGeometry(QRect(QPoint(), geometry.size()));
    if (resized)
        reshape();
}

void CameraBubble::reshape()
{
    // Cut to the rounded outline: no black corners where nothing composites.
    m_window->setMask(QRegion(m_view->outline().toFillPolygon().toPolygon(), Qt::WindingFill));
    m_services.camera.setFrameSize(framePixels());
    m_view->repaint();
}

QSize CameraBubble::framePixels() const
{
    return m_view ? (QSizeF(m_view->size()) * m_view->devicePixelRatioF()).toSize() : QSize();
}

void CameraBubble::lock()
{
    m_drag.reset();
    if (m_view)
        m_view->lock();
    // On the native window: setting a widget's flag would map it anew.
    if (m_window && m_window->windowHandle())
        m_window->windowHandle()->setFlag(Qt::WindowTransparentForInput, true);
}

void CameraBubble::hide()
{
    if (!m_window)
        return;
    m_services.camera.stop();
    m_drag.reset();
    m_view = nullptr;
    m_window->hide();
    m_window->deleteLater();
    m_window = nullptr;
}

QPointF CameraBubble::pointer() const
{
    return CaptureSpace::of(m_services.screens).globalFromQt(QPointF(m_services.screens.pointer()));
}

void CameraBubble::press(const QPointF &local)
{
    m_drag = Drag{
        .anchor = pointer(),
        .startFrame = frame(),
        .resizing = CameraBubbleGeometry::hitArea(QSizeF(m_view->size())).contains(local),
    };
}

void CameraBubble::drag()
{
    if (!m_drag || !m_window)
        return;
    const QPointF delta = pointer() - m_drag->anchor;
    place(m_drag->resizing ? CameraBubbleGeometry::resized(m_drag->startFrame, delta, m_region)
                           : CameraBubbleGeometry::moved(m_drag->startFrame, delta, m_region));
}

} // namespace tavrix
