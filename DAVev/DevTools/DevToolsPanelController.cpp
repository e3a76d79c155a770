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
    : QObject(parent)
    , m_services(std::move(services))
    , m_host(themeStore,
             {QStringLiteral("panel.devtools"), baseSize, cornerRadius, DevToolsPanelView::contentSize,
              ToolPanelHost::EscapeInTextField::toField},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
    m_host.setEscapeHandler([self = QPointer(this)] { return self && self->escape(); });
}

DevToolsPanelController::~DevToolsPanelController() = default;

QWidget *DevToolsPanelController::makeView()
{
    m_view = new DevToolsPanelView({m_services.scheduler, m_services.pasteboard, m_services.colorSampler, m_services.chooser},
                                   m_host.chrome().presentation());
    return m_view;
}

void DevToolsPanelController::show()
{
    Log::event(QStringLiteral("devtools"), QStringLiteral("panel show"));
    m_host.show();
    m_view->takeFocus();
}

void DevToolsPanelController::hide(bool restoreFocus)
{
    m_services.chooser.cancel();
    m_host.hide(restoreFocus);
}

void DevToolsPanelController::toggle()
{
    if (isVisible())
        hide(true);
    else
        show();
}

// Escape counts only on its way to the panel's own window: the colour sampler's overlays and
// the file dialogs are windows of ours too.
bool DevToolsPanelController::escape()
{
    const QWindow *focus = QGuiApplication::focusWindow();
    if (focus && focus != m_host.window()->windowHandle())
        return false;
    hide(true);
    return true;
}

} // namespace tavrix
