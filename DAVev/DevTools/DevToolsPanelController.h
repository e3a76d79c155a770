#pragma once

#include "DAVev/Panel/ToolPanelController.h"

namespace tavrix::platform {
class ColorSampler;
class Pasteboard;
} // namespace tavrix::platform

namespace tavrix {

class DevToolsFileChooser;
class DevToolsPanelView;
class ThemeStore;

// The toolbox's floating panel, made on the first show and kept for the life of the process,
// so that the selected tab and its tool's state survive hiding. Main thread only.
class DevToolsPanelController : public ToolPanelController {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{440, 468};
    static constexpr double cornerRadius = 16;

    struct Services {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        ToolPanelHost::RememberFocus rememberFocus;
        platform::Pasteboard &pasteboard;
        platform::ColorSampler &colorSampler;
        DevToolsFileChooser &chooser;
    };

    DevToolsPanelController(ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~DevToolsPanelController() override;

    void show() override;
    void hide(bool restoreFocus) override;
    DevToolsPanelView *view() const { return m_view; }

private:
    QWidget *makeView() override;
    bool escape();

    Services m_services;
    DevToolsPanelView *m_view = nullptr; // owned by the host's window
};

} // namespace tavrix
