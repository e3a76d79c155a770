#include "DAVev/DropShelf/DropShelfPanelController.h"

#include "DAVev/Core/Log.h"
#include "DAVev/DropShelf/DropShelfPanelView.h"
#include "DAVev/DropShelf/DropShelfStore.h"

namespace tavrix {

DropShelfPanelController::DropShelfPanelController(ThemeStore &themeStore, Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_store(std::make_unique<DropShelfStore>(m_services.scheduler, m_services.queueMode))
    , m_host(themeStore, {QStringLiteral("panel.dropShelf"), baseSize, cornerRadius, DropShelfPanelView::contentSize},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
}

DropShelfPanelController::~DropShelfPanelController() = default;

QWidget *DropShelfPanelController::makeView()
{
    m_view = new DropShelfPanelView(*m_store, m_services.pasteboard, m_services.scheduler);
    return m_view;
}

void DropShelfPanelController::show()
{
    Log::event(QStringLiteral("dropshelf"), QStringLiteral("panel show"));
    m_host.show();
}

void DropShelfPanelController::hide(bool restoreFocus)
{
    m_host.hide(restoreFocus);
}

void DropShelfPanelController::toggle()
{
    m_host.toggle();
}

} // namespace tavrix
