#pragma once

#include "DAVev/Panel/ToolPanelHost.h"

#include <QObject>

#include <memory>

namespace tavrix {

class GoToFolderPanelView;
class GoToFolderService;
class ThemeStore;

// Go-to-folder's floating panel: Down and Up choose a row, Tab completes, Return opens and
// leaves the file manager in front; Escape closes and gives focus back. Main thread only.
class GoToFolderPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{460, 340};
    static constexpr double cornerRadius = 16;

    GoToFolderPanelController(GoToFolderService &service, ThemeStore &themeStore, ToolPanelHost::Services services,
                              QObject *parent = nullptr);
    ~GoToFolderPanelController() override;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    GoToFolderPanelView *view() const { return m_view; }

private:
    QWidget *makeView();
    bool handleKey(QKeyEvent &event);

    GoToFolderService &m_service;
    GoToFolderPanelView *m_view = nullptr; // owned by the host's window
    ToolPanelHost m_host;
};

} // namespace tavrix
