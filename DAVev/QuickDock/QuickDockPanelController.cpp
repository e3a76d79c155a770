#include "DAVev/QuickDock/QuickDockPanelController.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/QuickDock/QuickDockChooser.h"
#include "DAVev/QuickDock/QuickDockPanelView.h"

#include <QPointer>

namespace tavrix {

QuickDockPanelController::QuickDockPanelController(ThemeStore &themeStore, QuickDockKind kind, Services services, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_services(std::move(services))
    , m_store(kind, m_services.launcher)
    , m_host(themeStore, {interactionId(kind), baseSize, 18, QuickDockPanelView::contentSize},
             {m_services.scheduler, m_services.screens, m_services.rememberFocus}, [this] { return makeView(); })
{
    if (!m_services.chooser)
        m_services.chooser = &QuickDockChooser::choose;
}

QString QuickDockPanelController::interactionId(QuickDockKind kind)
{
    return kind == QuickDockKind::apps ? QStringLiteral("panel.appDock") : QStringLiteral("panel.folderDock");
}

void QuickDockPanelController::toggle()
{
    m_host.toggle();
}

void QuickDockPanelController::show()
{
    Log::event(QStringLiteral("quickdock"),
               QStringLiteral("panel show (%1)").arg(m_kind == QuickDockKind::apps ? QStringLiteral("apps") : QStringLiteral("folders")));
    m_host.show();
}

void QuickDockPanelController::hide(bool restoreFocus)
{
    m_host.hide(restoreFocus);
}

QWidget *QuickDockPanelController::makeView()
{
    m_view = new QuickDockPanelView(m_kind, m_services.faces, m_services.scheduler);
    m_view->setItems(m_store.items());
    connect(&m_store, &QuickDockStore::itemsChanged, m_view, &QuickDockPanelView::setItems);

    QuickDockGrid &grid = m_view->grid();
    connect(&grid, &QuickDockGrid::openRequested, this, [this](const QuickDockItem &item) {
        m_store.open(item, [self = QPointer(this)] {
            if (self && self->m_services.toast)
                self->m_services.toast(L("gotofolder.revealFailed"), QStringLiteral("exclamationmark.triangle.fill"));
        });
        hide(false); // the opened item keeps the focus it takes
    });
    connect(&grid, &QuickDockGrid::removeRequested, &m_store, &QuickDockStore::remove);
    connect(&grid, &QuickDockGrid::moveRequested, &m_store, &QuickDockStore::move);
    connect(&grid, &QuickDockGrid::addRequested, this, &QuickDockPanelController::addChosen);
    return m_view;
}

void QuickDockPanelController::addChosen()
{
    // The panel stays open while the dialog runs and after it.
    for (const QString &path : m_services.chooser(m_kind, window()))
        m_store.add(path);
    // The window manager hands the keyboard to the application behind once the dialog goes;
    // the dock takes it back so that Escape still closes it.
    if (QWidget *panel = window(); panel && isVisible()) {
        panel->raise();
        panel->activateWindow();
    }
}

} // namespace tavrix
