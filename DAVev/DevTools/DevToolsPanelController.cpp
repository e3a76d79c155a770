#include "DAVev/DevTools/DevToolsPanelController.h"

#include "DAVev/Core/Log.h"
#include "DAVev/DevTools/DevToolsFileChooser.h"
#include "DAVev/DevTools/DevToolsPanelView.h"
#include "DAVev/Panel/ScaledPanelChrome.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace tavrix {

DevToolsPanelController::DevToolsPanelController(ThemeStore &themeStore, Services services, QObject *parent)
    : ToolPanelController(themeStore,
                          {QStringLiteral("panel.devtools"), baseSize, cornerRadius, DevToolsPanelView::contentSize,
                           ToolPanelHost::EscapeInTextField::toField},
                          {services.scheduler, services.screens, services.rememberFocus}, parent)
    , m_services(std::move(services))
{
    host().setEscapeHandler([self = QPointer(this)] { return self && self->escape(); });
}

DevToolsPanelController::~DevToolsPanelController() = default;

// Made again when the language changes, while the view it replaces still stands.
QWidget *DevToolsPanelController::makeView()
{
    const DevToolsPanelView *previous = m_view;
    m_view = new DevToolsPanelView({m_services.scheduler, m_services.pasteboard, m_services.colorSampler, m_services.chooser},
                                   host().chrome().presentation());
    if (previous)
        m_view->takeOver(*previous);
    return m_view;
}

void DevToolsPanelController::show()
{
    Log::event(QStringLiteral("devtools"), QStringLiteral("panel show"));
    ToolPanelController::show();
    m_view->takeFocus();
}

void DevToolsPanelController::hide(bool restoreFocus)
{
    m_services.chooser.cancel();
    ToolPanelController::hide(restoreFocus);
}

// Escape counts only on its way to the panel's own window: the colour sampler's overlays and
// the file dialogs are windows of ours too.
bool DevToolsPanelController::escape()
{
    const QWindow *focus = QGuiApplication::focusWindow();
    if (focus && focus != window()->windowHandle())
        return false;
    hide(true);
    return true;
}

} // namespace tavrix
