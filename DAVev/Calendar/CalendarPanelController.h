#pragma once

#include "DAVev/Calendar/CalendarPanelModel.h"
#include "DAVev/Panel/ToolPanelHost.h"

#include <QObject>

#include <functional>

namespace tavrix {

namespace platform {
class PositionSource;
}

class CalendarPanelView;
class CalendarSettings;
class LocalizationManager;
class ThemeStore;
class WeatherSettings;

// The calendar's floating panel: every opening lands on today's month with today selected,
// Escape closes it and gives focus back. Its clock ticks only while it is shown.
// Main thread only.
class CalendarPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{740, 486};
    static constexpr double cornerRadius = 18;

    struct Services {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        ToolPanelHost::RememberFocus rememberFocus;
        platform::PositionSource &positions;
        LocalizationManager &localization;
        std::function<bool()> reduceMotion;
    };

    CalendarPanelController(CalendarSettings &settings, WeatherSettings &weather, ThemeStore &themeStore, Services services,
                            CalendarPanelModel::Language language = CalendarPanelModel::Language::fromLocalisation(),
                            QObject *parent = nullptr);
    ~CalendarPanelController() override;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    CalendarPanelModel &model() { return m_model; }
    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    CalendarPanelView *view() const { return m_view; }

private:
    QWidget *makeView();

    CalendarSettings &m_settings;
    WeatherSettings &m_weather;
    Services m_services;
    CalendarPanelModel m_model;
    CalendarPanelView *m_view = nullptr; // owned by the host's window
    ToolPanelHost m_host;
};

} // namespace tavrix
