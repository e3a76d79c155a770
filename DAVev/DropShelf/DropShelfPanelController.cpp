#include "DAVev/DropShelf/DropShelfPanelController.h"

#include "DAVev/Core/Log.h"
#include "DAVev/DropShelf/DropShelfPanelView.h"
#include "DAVev/DropShelf/DropShelfStore.h"

#include <QPointer>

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
    // Files deleted or brought back meanwhile show as they are while the shelf is up.
    m_view->watchFiles(true);
    m_host.interaction().track(InteractionLifecycle::ResourceKind::timer, [view = QPointer(m_view)] {
        if (view)
            view->watchFiles(false);
    });
}

void DropShelfPanelController::hide(bool restoreFocus)
{
    m_host.hide(restoreFocus);
}

void DropShelfPanelController::toggle()
{
    if (m_host.isVisible())
        hide(true);
    else
        show();
}

} // namespace tavrix
