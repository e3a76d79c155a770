#include "DAVev/Screenshot/OverlayWindow.h"

#include <QWindow>

namespace tavrix {

OverlayWindow::OverlayWindow(QWidget *canvas, const QRect &frame)
    : platform::OverrideRedirectWindow(overlayLevel), m_canvas(canvas)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(frame);
    canvas->setParent(this);
    canvas->move(0, 0);
}

bool OverlayWindow::present()
{
    show();
    activateWindow();
    m_canvas->setFocus(Qt::OtherFocusReason);
    return windowHandle() && windowHandle()->setKeyboardGrabEnabled(true);
}

void OverlayWindow::dismiss()
{
    if (windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
    hide();
}

void OverlayWindow::stepAside()
{
    if (windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
    lower();
}

} // namespace tavrix
