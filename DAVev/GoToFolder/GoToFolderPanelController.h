#pragma once

#include "DAVev/Panel/ToolPanelController.h"

namespace tavrix {

class GoToFolderPanelView;
class GoToFolderService;
class ThemeStore;

// Go-to-folder's floating panel: Down and Up choose a row, Tab completes, Return opens and
// leaves the file manager in front; Escape closes and gives focus back. Main thread only.
class GoToFolderPanelController : public ToolPanelController {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{460, 340};
    static constexpr double cornerRadius = 16;

    GoToFolderPanelController(GoToFolderService &service, ThemeStore &themeStore, ToolPanelHost::Services services,
                              QObject *parent = nullptr);
    ~GoToFolderPanelController() override;

    void show() override;
    GoToFolderPanelView *view() const { return m_view; }

private:
    QWidget *makeView() override;
    bool handleKey(QKeyEvent &event);

    GoToFolderService &m_service;
    GoToFolderPanelView *m_view = nullptr; // owned by the host's window
};

} // namespace tavrix
