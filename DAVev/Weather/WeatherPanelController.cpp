#include "DAVev/Weather/WeatherPanelController.h"

#include "DAVev/Weather/WeatherPanelView.h"
#include "DAVev/Weather/WeatherService.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Runtime/Scheduler.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tavrix {

WeatherPanelController::WeatherPanelController(ThemeStore &themeStore, Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_service(std::make_unique<WeatherService>(WeatherService::Services{
          .http = m_services.http,
          .scheduler = m_services.scheduler,
          .positions = m_services.positions,
          .permissionUI = m_services.permissionUI,
          .settings = m_services.settings,
          .endpoints = m_services.endpoints,
          .preprompt = m_services.preprompt,
      }))
    , m_host(themeStore, {QStringLiteral("panel.weather"), baseSize, cornerRadius, WeatherPanelView::contentSize},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
    m_host.setKeyHandler([self = QPointer(this)](QKeyEvent &event) { return self && self->handleKey(event); });
    m_host.setEscapeHandler([self = QPointer(this)] { return self && self->handleEscape(); });
}

WeatherPanelController::~WeatherPanelController()
{
    m_gestureEnd.cancel();
}

QWidget *WeatherPanelController::makeView()
{
    m_view = new WeatherPanelView({*m_service, m_services.settings, m_services.scheduler, m_services.reduceMotion,
                                   [self = QPointer(this)] {
                                       if (self)
                                           self->hide(true);
                                   },
                                   m_services.locationSettings});
    return m_view;
}

void WeatherPanelController::show()
{
    m_host.show();
    // The one load of this show: the view's appearance and this call are the same moment.
    m_service->open(m_services.settings.current());
    InteractionLifecycle &interaction = m_host.interaction();
    interaction.addLocalMonitor({QEvent::Wheel}, [self = QPointer(this)](QEvent &event) {
        return self && self->handleWheel(static_cast<QWheelEvent &>(event));
    });
    interaction.track(InteractionLifecycle::ResourceKind::timer, [self = QPointer(this)] {
        if (!self)
            return;
        // No event comes while hidden: the pause would end the gesture anyway.
        self->m_gestureEnd.cancel();
        self->endGesture();
        if (self->m_view)
            self->m_view->settle();
    });
}

void WeatherPanelController::hide(bool restoreFocus)
{
    m_host.hide(restoreFocus);
}

void WeatherPanelController::toggle()
{
    m_host.toggle();
}

bool WeatherPanelController::handleKey(QKeyEvent &event)
{
    if (m_service->searchOpen())
        return false;
    switch (event.key()) {
    case Qt::Key_Left: pageBy(-1); return true;
    case Qt::Key_Right: pageBy(+1); return true;
    default: return false;
    }
}

bool WeatherPanelController::handleEscape()
{
    if (m_view)
        m_view->exitCommand();
    return true;
}

bool WeatherPanelController::handleWheel(QWheelEvent &event)
{
    QWidget *window = m_host.window();
    if (!isVisible() || QGuiApplication::topLevelAt(event.globalPosition().toPoint()) != window->windowHandle())
        return false;
    if (m_service->searchOpen())
        return false;
    const QInputDevice *device = event.pointingDevice();
    const bool precise = !event.pixelDelta().isNull() || (device && device->capabilities().testFlag(QInputDevice::Capability::PixelScroll));
    if (!precise || event.phase() == Qt::ScrollMomentum)
        return false;
    const QPointF delta = event.pixelDelta().isNull() ? QPointF(event.angleDelta()) / 8.0 : QPointF(event.pixelDelta());
    const bool horizontal = std::abs(delta.y()) < std::abs(delta.x());
    if (horizontal && m_service->pointerOverHourly())
        return false;
    // Where the platform does report phases, a beginning or an end bounds the gesture too.
    if (event.phase() == Qt::ScrollBegin || event.phase() == Qt::ScrollEnd) {
        endGesture();
        return horizontal;
    }
    m_gestureEnd.cancel();
    m_gestureEnd = m_services.scheduler.after(gesturePause, [this] { endGesture(); });
    if (!horizontal)
        return false;
    m_swipeDX += delta.x();
    if (!m_swipeFired && std::abs(m_swipeDX) > swipeThreshold) {
        m_swipeFired = true;
        pageBy(m_swipeDX < 0 ? +1 : -1);
    }
    return true;
}

void WeatherPanelController::endGesture()
{
    m_swipeDX = 0;
    m_swipeFired = false;
}

void WeatherPanelController::pageBy(int delta)
{
    m_services.settings.selectPage(m_services.settings.selection() + delta);
}

} // namespace tavrix
