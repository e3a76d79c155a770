#include "DAVev/GoToFolder/GoToFolderPanelController.h"

#include "DAVev/Core/Log.h"
#include "DAVev/GoToFolder/GoToFolderPanelView.h"

#include <QKeyEvent>
#include <QPointer>

namespace tavrix {

GoToFolderPanelController::GoToFolderPanelController(GoToFolderService &service, ThemeStore &themeStore,
                                                     ToolPanelHost::Services services, QObject *parent)
    : ToolPanelController(themeStore, {QStringLiteral("panel.goToFolder"), baseSize, cornerRadius, GoToFolderPanelView::contentSize},
                          std::move(services), parent)
    , m_service(service)
{
    host().setKeyHandler([self = QPointer(this)](QKeyEvent &event) { return self && self->handleKey(event); });
}

GoToFolderPanelController::~GoToFolderPanelController() = default;

QWidget *GoToFolderPanelController::makeView()
{
    // Opening leaves the file manager in front: no focus goes back.
    m_view = new GoToFolderPanelView(m_service, [self = QPointer(this)] {
        if (self)
            self->hide(false);
    });
    return m_view;
}

void GoToFolderPanelController::show()
{
    Log::event(QStringLiteral("gotofolder"), QStringLiteral("panel show"));
    ToolPanelController::show();
    m_view->appear();
}

// By Qt key alone; Tab never moves the focus out of the field.
bool GoToFolderPanelController::handleKey(QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Down: m_view->moveSelection(+1); return true;
    case Qt::Key_Up: m_view->moveSelection(-1); return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: m_view->autocomplete(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: m_view->submit(); return true;
    default: return false;
    }
}

} // namespace tavrix
