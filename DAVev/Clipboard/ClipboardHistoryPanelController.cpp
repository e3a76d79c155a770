#include "DAVev/Clipboard/ClipboardHistoryPanelController.h"

#include "DAVev/Clipboard/ClipThumbnails.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Clipboard/ClipboardHistoryView.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"

#include <QKeyEvent>
#include <QPointer>

namespace tavrix {

ClipboardHistoryPanelController::ClipboardHistoryPanelController(ClipboardController &clipboard, ThemeStore &themeStore, Services services,
                                                                 QObject *parent)
    : QObject(parent)
    , m_clipboard(clipboard)
    , m_services(std::move(services))
    , m_model(clipboard.store())
    , m_thumbnails(std::make_unique<ClipThumbnails>(clipboard.store(), m_services.scheduler, m_services.queueMode))
    , m_host(themeStore, {QStringLiteral("panel.clipboard"), baseSize, cornerRadius, ClipboardHistoryView::contentSize},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
    m_host.setKeyHandler([self = QPointer(this)](QKeyEvent &event) { return self && self->handleKey(event); });
}

ClipboardHistoryPanelController::~ClipboardHistoryPanelController() = default;

QWidget *ClipboardHistoryPanelController::makeView()
{
    m_view = new ClipboardHistoryView(m_model, *m_thumbnails, m_services.scheduler, [self = QPointer(this)](const ClipboardItem &item) {
        if (self)
            self->choose(item);
    });
    return m_view;
}

void ClipboardHistoryPanelController::show()
{
    Log::event(QStringLiteral("clip"), QStringLiteral("history show"));
    m_model.selectFirst();
    m_host.show();
}

void ClipboardHistoryPanelController::hide(bool restoreFocus)
{
    m_host.hide(restoreFocus);
}

void ClipboardHistoryPanelController::toggle()
{
    m_host.toggle();
}

// Keys by Qt key alone: Shift+Down moves like Down, Ctrl+Return chooses like Return.
bool ClipboardHistoryPanelController::handleKey(QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const auto item = m_model.currentItem())
            choose(*item);
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (const auto id = m_model.selectedID())
            m_model.remove(*id);
        return true;
    case Qt::Key_Left: m_model.cycleCategory(-1); return true;
    case Qt::Key_Right: m_model.cycleCategory(+1); return true;
    case Qt::Key_Down: m_model.move(+1); return true;
    case Qt::Key_Up: m_model.move(-1); return true;
    default: return false;
    }
}

void ClipboardHistoryPanelController::choose(ClipboardItem item)
{
    const bool written = m_clipboard.choose(item, false);
    hide(true);
    const QString kind = rawValue(item.kind);
    Log::event(QStringLiteral("clip"), QStringLiteral("history choose ") + kind);
    if (written)
        return;
    Log::error(QStringLiteral("clip"), QStringLiteral("history choose failed: the %1 record's file is missing or unreadable").arg(kind));
    if (m_services.notify)
        m_services.notify(L("clip.choose.failed"), QStringLiteral("exclamationmark.triangle.fill"));
}

} // namespace tavrix
