#include "DAVev/QuickDock/QuickDockPanelController.h"

#include "DAVev/Core/Log.h"
#include "DAVev/Panel/KeyablePanelWindow.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelTransition.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/QuickDock/QuickDockChooser.h"
#include "DAVev/QuickDock/QuickDockPanelView.h"
#include "Platform/Desktop/DesktopSettings.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr double cornerRadius = 18;

} // namespace

QuickDockPanelController::QuickDockPanelController(ThemeStore &themeStore, QuickDockKind kind, Services services, QObject *parent)
    : QObject(parent)
    , m_themeStore(themeStore)
    , m_kind(kind)
    , m_services(std::move(services))
    , m_store(kind, m_services.launcher)
    , m_chrome(std::make_unique<ScaledPanelChrome>(themeStore, baseSize, m_services.screens))
    , m_transition(std::make_unique<PanelTransition>(m_chrome->presentation(), m_services.scheduler))
    , m_interaction(interactionId(kind))
{
    if (!m_services.chooser)
        m_services.chooser = &QuickDockChooser::choose;
}

QuickDockPanelController::~QuickDockPanelController()
{
    m_interaction.end(QStringLiteral("dismissed"));
}

QString QuickDockPanelController::interactionId(QuickDockKind kind)
{
    return kind == QuickDockKind::apps ? QStringLiteral("panel.appDock") : QStringLiteral("panel.folderDock");
}

QWidget *QuickDockPanelController::window() const
{
    return m_panel.get();
}

bool QuickDockPanelController::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

void QuickDockPanelController::toggle()
{
    if (isVisible())
        hide(true);
    else
        show();
}

void QuickDockPanelController::show()
{
    Log::event(QStringLiteral("quickdock"),
               QStringLiteral("panel show (%1)").arg(m_kind == QuickDockKind::apps ? QStringLiteral("apps") : QStringLiteral("folders")));
    m_interaction.begin(QStringLiteral("visible"));
    m_focusRestore = m_services.rememberFocus ? m_services.rememberFocus() : std::function<void()>{};
    if (!m_panel)
        buildWindow();
    m_transition->show(*m_panel, [this](QWidget &window) {
        m_chrome->center(window);
        window.setWindowOpacity(1);
        window.show();
        window.raise();
        window.activateWindow();
    });
    watchEscape();
}

void QuickDockPanelController::hide(bool restoreFocus)
{
    m_interaction.end(QStringLiteral("dismissed"));
    auto focusRestore = restoreFocus ? std::exchange(m_focusRestore, {}) : std::function<void()>{};
    m_transition->hide(m_panel.get(), std::move(focusRestore));
}

void QuickDockPanelController::watchEscape()
{
    m_interaction.addLocalMonitor({QEvent::KeyPress}, [self = QPointer(this)](QEvent &event) {
        if (!self || !self->isVisible() || static_cast<QKeyEvent &>(event).key() != Qt::Key_Escape)
            return false;
        self->hide(true);
        return true;
    });
}

void QuickDockPanelController::buildWindow()
{
    m_panel = std::make_unique<KeyablePanelWindow>();
    m_panel->resize(m_chrome->windowSize());
    m_view = new QuickDockPanelView(m_kind, m_services.faces, m_services.scheduler);
    m_view->setItems(m_store.items());
    connect(&m_store, &QuickDockStore::itemsChanged, m_view, &QuickDockPanelView::setItems);

    QuickDockGrid &grid = m_view->grid();
    connect(&grid, &QuickDockGrid::openRequested, this, [this](const QuickDockItem &item) {
        m_store.open(item);
        hide(false); // the opened item keeps the focus it takes
    });
    connect(&grid, &QuickDockGrid::removeRequested, &m_store, &QuickDockStore::remove);
    connect(&grid, &QuickDockGrid::moveRequested, &m_store, &QuickDockStore::move);
    connect(&grid, &QuickDockGrid::addRequested, this, &QuickDockPanelController::addChosen);

    PanelCardView::Options options{QuickDockPanelView::contentSize, cornerRadius, &platform::DesktopSettings::reduceMotion};
    auto *card = new PanelCardView(m_themeStore, m_chrome->presentation(), m_services.scheduler, m_view, options);
    auto *layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    m_chrome->setWindow(m_panel.get());
}

void QuickDockPanelController::addChosen()
{
    // The panel stays open while the dialog runs and after it.
    for (const QString &path : m_services.chooser(m_kind, m_panel.get()))
        m_store.add(path);
}

} // namespace tavrix
