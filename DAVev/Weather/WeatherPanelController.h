#pragma once

#include "DAVev/Panel/ToolPanelHost.h"
#include "DAVev/Weather/LocationProvider.h"
#include "DAVev/Weather/WeatherEndpoints.h"
#include "DAVev/Weather/WeatherStateScreen.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>

#include <functional>
#include <memory>

class QWheelEvent;

namespace tavrix::platform {
class HttpTransport;
class PositionSource;
} // namespace tavrix::platform

namespace tavrix {

class PermissionUI;
class WeatherPanelView;
class WeatherService;
class WeatherSettings;

// The weather's floating panel: shows the selected page and loads it, pages on Left and Right
// and on horizontal touchpad swipes, and lets Escape close the city manager before the panel.
// Main thread only.
class WeatherPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{380, 640};
    static constexpr double cornerRadius = 18;
    static constexpr double swipeThreshold = 48;
    // X11 wheel events carry no gesture phases: a pause this long ends a swipe.
    static constexpr double gesturePause = 0.3;

    struct Services {
        platform::HttpTransport &http;
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        platform::PositionSource &positions;
        PermissionUI &permissionUI;
        WeatherSettings &settings;
        ToolPanelHost::RememberFocus rememberFocus;
        WeatherStateScreen::LocationSettings locationSettings;
        std::function<bool()> reduceMotion;
        WeatherEndpoints endpoints = WeatherEndpoints::fromEnvironment();
        LocationProvider::Preprompt preprompt = LocationProvider::gatePreprompt;
    };

    WeatherPanelController(ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~WeatherPanelController() override;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    WeatherService &service() const { return *m_service; }
    // Nothing before the first show.
    WeatherPanelView *view() const { return m_view; }
    QWidget *window() const { return m_host.window(); }
    const InteractionLifecycle &interaction() const { return m_host.interaction(); }

private:
    QWidget *makeView();
    bool handleKey(QKeyEvent &event);
    bool handleEscape();
    bool handleWheel(QWheelEvent &event);
    void endGesture();
    void pageBy(int delta);

    Services m_services;
    std::unique_ptr<WeatherService> m_service;
    WeatherPanelView *m_view = nullptr; // owned by the host's window
    double m_swipeDX = 0;
    bool m_swipeFired = false;
    platform::TimerHandle m_gestureEnd;
    ToolPanelHost m_host;
};

} // namespace tavrix
