#pragma once

#include "DAVev/ImageTools/ImageToolsPanelState.h"
#include "DAVev/Panel/ToolPanelHost.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QObject>

namespace tavrix::platform {
class Pasteboard;
class Workspace;
} // namespace tavrix::platform

namespace tavrix {

class ImageToolsFileChooser;
class ImageToolsPanelView;
class ThemeStore;

// The image tools' floating panel. The panel, its view and what was loaded are made at the
// first show and kept, so images and settings survive hiding and showing; nothing of them is
// written to disk. libvips starts at that first show too. Main thread only.
class ImageToolsPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{440, 512};
    static constexpr double cornerRadius = 16;

    struct Services {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        ToolPanelHost::RememberFocus rememberFocus;
        platform::Pasteboard &pasteboard;
        platform::Workspace &workspace;
        ImageToolsFileChooser &chooser;
        std::function<void(const QString &text, const QString &symbol)> notify;
    };

    ImageToolsPanelController(ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~ImageToolsPanelController() override;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    ImageToolsPanelState &state() { return m_state; }
    const platform::SerialQueue &worker() const { return m_worker; }
    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    ImageToolsPanelView *view() const { return m_view; }

private:
    QWidget *makeView();

    Services m_services;
    platform::SerialQueue m_worker;
    ImageToolsPanelState m_state;
    ImageToolsPanelView *m_view = nullptr; // owned by the host's window
    ToolPanelHost m_host;
};

} // namespace tavrix
