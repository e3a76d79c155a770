#pragma once

#include "DAVev/Panel/PanelStoreServices.h"

#include <QObject>

#include <memory>

namespace tavrix {

class DropShelfPanelView;
class DropShelfStore;
class ThemeStore;

// The drop shelf's floating panel over the one shelf, which lives as long as this controller
// whether the panel is shown or not. Main thread only.
class DropShelfPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{340, 460};
    static constexpr double cornerRadius = 16;

    using Services = PanelStoreServices;

    DropShelfPanelController(ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~DropShelfPanelController() override;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    DropShelfStore &store() const { return *m_store; }
    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    DropShelfPanelView *view() const { return m_view; }

private:
    QWidget *makeView();

    Services m_services;
    std::unique_ptr<DropShelfStore> m_store;
    DropShelfPanelView *m_view = nullptr; // owned by the host's window
    ToolPanelHost m_host;
};

} // namespace tavrix
