#include "DAVev/Scratchpad/ScratchpadPanelController.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Panel/WrapTextEdit.h"
#include "DAVev/Scratchpad/ScratchpadPanelView.h"
#include "DAVev/Scratchpad/ScratchpadStore.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QPointer>

namespace tavrix {

ScratchpadPanelController::ScratchpadPanelController(ThemeStore &themeStore, Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_store(std::make_unique<ScratchpadStore>(m_services.scheduler, m_services.queueMode))
    , m_host(themeStore, {QStringLiteral("panel.scratchpad"), baseSize, cornerRadius, ScratchpadPanelView::contentSize},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
    // Escape hides through this controller, so that the note is written.
    m_host.setEscapeHandler([self = QPointer(this)] {
        if (self)
            self->hide(true);
        return true;
    });
}

ScratchpadPanelController::~ScratchpadPanelController() = default;

QWidget *ScratchpadPanelController::makeView()
{
    m_view = new ScratchpadPanelView(*m_store, m_services.scheduler, m_services.queueMode, [self = QPointer(this)] {
        if (self)
            self->m_services.pasteboard.write({.text = self->m_store->text(), .items = {}, .png = {}});
    });
    return m_view;
}

void ScratchpadPanelController::show()
{
    Log::event(QStringLiteral("scratchpad"), QStringLiteral("panel show"));
    m_host.show();
    m_view->editor().setFocus();
}

// Also run when another tool's panel comes up, shown or not: only a change not yet written is.
void ScratchpadPanelController::hide(bool restoreFocus)
{
    m_store->savePending();
    m_host.hide(restoreFocus);
}

void ScratchpadPanelController::toggle()
{
    if (isVisible())
        hide(true);
    else
        show();
}

} // namespace tavrix
