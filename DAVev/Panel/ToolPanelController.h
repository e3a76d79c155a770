#pragma once

#include "DAVev/Panel/ToolPanelHost.h"

#include <QObject>

namespace tavrix {

class ThemeStore;

// What a tool panel's controller offers the coordinator, over its ToolPanelHost: show, hide,
// toggle, whether it is up, its interaction and its window. A tool builds its view in
// `makeView` on the first show and adds what its show or hide does beside the host's sequence.
// Main thread only.
class ToolPanelController : public QObject {
    Q_OBJECT
public:
    ToolPanelController(ThemeStore &themeStore, ToolPanelHost::Options options, ToolPanelHost::Services services,
                        QObject *parent = nullptr);
    ~ToolPanelController() override;

    virtual void show();
    virtual void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }

protected:
    // The panel's content, owned by the host's window.
    virtual QWidget *makeView() = 0;
    ToolPanelHost &host() { return m_host; }

private:
    ToolPanelHost m_host;
};

} // namespace tavrix
