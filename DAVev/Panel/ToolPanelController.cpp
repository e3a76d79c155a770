#include "DAVev/Panel/ToolPanelController.h"

namespace tavrix {

ToolPanelController::ToolPanelController(ThemeStore &themeStore, ToolPanelHost::Options options,
                                         ToolPanelHost::Services services, QObject *parent)
    : QObject(parent)
    , m_host(themeStore, std::move(options), std::move(services), [this] { return makeView(); })
{
}

ToolPanelController::~ToolPanelController() = default;

void ToolPanelController::show()
{
    m_host.show();
}

void ToolPanelController::hide(bool restoreFocus)
{
    m_host.hide(restoreFocus);
}

void ToolPanelController::toggle()
{
    if (isVisible())
        hide(true);
    else
        show();
}

} // namespace tavrix
