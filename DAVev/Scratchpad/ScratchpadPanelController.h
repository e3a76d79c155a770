#pragma once

#include "DAVev/Panel/PanelStoreServices.h"

#include <QObject>

#include <memory>

namespace tavrix {

class ScratchpadPanelView;
class ScratchpadStore;
class ThemeStore;

// The scratchpad's floating panel over the one note. Every hide writes a change not yet
// written at once, whatever hid the panel. Main thread only.
class ScratchpadPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{380, 440};
    static constexpr double cornerRadius = 16;

    using Services = PanelStoreServices;

    ScratchpadPanelController(ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~ScratchpadPanelController() override;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    ScratchpadStore &store() const { return *m_store; }
    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    ScratchpadPanelView *view() const { return m_view; }

private:
    QWidget *makeView();

    Services m_services;
    std::unique_ptr<ScratchpadStore> m_store;
    ScratchpadPanelView *m_view = nullptr; // owned by the host's window
    ToolPanelHost m_host;
};

} // namespace tavrix
