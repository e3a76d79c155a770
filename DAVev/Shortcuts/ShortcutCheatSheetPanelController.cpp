#include "DAVev/Shortcuts/ShortcutCheatSheetPanelController.h"

#include "DAVev/Core/AppScanner.h"
#include "DAVev/Core/DesktopEntry.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetModel.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetView.h"
#include "Platform/Accessibility/AccessibleTree.h"

#include <QDir>
#include <QPointer>

namespace tavrix {

const QString ShortcutCheatSheetPanelController::queueName = QStringLiteral("me.melnor.tavrix.shortcuts");

ShortcutCheatSheetPanelController::ShortcutCheatSheetPanelController(ThemeStore &themeStore, Services services, QObject *parent)
    : ToolPanelController(themeStore,
                          {QStringLiteral("panel.shortcutCheatSheet"), baseSize, ShortcutCheatSheetView::cornerRadius,
                           ShortcutCheatSheetView::contentSize},
                          services.host, parent)
    , m_services(std::move(services))
    , m_model(std::make_unique<ShortcutCheatSheetModel>())
    , m_scanLifecycle(QStringLiteral("shortcuts.scan"))
    , m_queue(queueName, m_services.host.scheduler, m_services.queueMode)
{
    if (!m_services.scan)
        m_services.scan = [tree = &m_services.tree](qint64 pid, const QString &name, const ShortcutScanner::Bounds &bounds) {
            return ShortcutScanner::scan(*tree, pid, name, bounds);
        };
    // Escape goes through hide, which also ends the scan.
    host().setEscapeHandler([self = QPointer(this)] {
        if (self)
            self->hide(true);
        return true;
    });
}

ShortcutCheatSheetPanelController::~ShortcutCheatSheetPanelController()
{
    // A scan still running stops at its next call rather than holding up the queue's end.
    m_scanLifecycle.end(QStringLiteral("cancelled"));
}

QWidget *ShortcutCheatSheetPanelController::makeView()
{
    m_view = new ShortcutCheatSheetView(*m_model, m_services.host.scheduler, [self = QPointer(this)] {
        if (self)
            self->turnOnAccessibility();
    });
    return m_view;
}

void ShortcutCheatSheetPanelController::show()
{
    Log::event(QStringLiteral("shortcuts"), QStringLiteral("show"));
    const std::optional<platform::ActiveApplication> target = m_services.target();
    const QString name = appName(target);
    m_model->setAppName(name);
    m_model->setLoading();
    ToolPanelController::show();
    startScan(target, name);
}

void ShortcutCheatSheetPanelController::hide(bool restoreFocus)
{
    m_scanLifecycle.end(QStringLiteral("cancelled"));
    ToolPanelController::hide(restoreFocus);
}

void ShortcutCheatSheetPanelController::startScan(const std::optional<platform::ActiveApplication> &target, const QString &name)
{
    const std::uint64_t token = m_scanLifecycle.begin(QStringLiteral("scanning"));
    // Ending the scan's interaction, however it ends, stops the walk before its next call.
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_scanLifecycle.track(InteractionLifecycle::ResourceKind::task, [cancelled] { cancelled->store(true); });
    const qint64 pid = target ? target->pid : 0;
    platform::Scheduler &scheduler = m_services.host.scheduler;
    std::function<ShortcutScan()> work = [scan = m_services.scan, pid, name, cancelled, &scheduler] {
        if (pid <= 0)
            return ShortcutScan::empty(name);
        return scan(pid, name, {[&scheduler] { return scheduler.now(); }, [cancelled] { return cancelled->load(); }});
    };
    m_queue.async<ShortcutScan>(std::move(work), [self = QPointer(this), token](ShortcutScan result) {
        if (!self || !self->isVisible() || !self->m_scanLifecycle.isCurrent(token))
            return;
        self->m_scanLifecycle.end(QStringLiteral("completed"));
        self->m_model->apply(result);
    });
}

// The bus launcher keeps the choice in the desktop's settings; the panel reads again only at
// its next show.
void ShortcutCheatSheetPanelController::turnOnAccessibility()
{
    m_queue.async([tree = &m_services.tree] { tree->setEnabled(true, ShortcutScanner::callTimeoutMs); });
}

QString ShortcutCheatSheetPanelController::appName(const std::optional<platform::ActiveApplication> &application)
{
    if (!application)
        return {};
    if (!application->desktopId.isEmpty())
        for (const QString &folder : AppScanner::directories())
            if (const auto entry = DesktopEntry::read(QDir(folder).filePath(application->desktopId + QStringLiteral(".desktop"))))
                if (const QString name = entry->localized(QStringLiteral("Name"), DesktopEntry::localesFor(L10n::currentCode()));
                    !name.isEmpty())
                    return name;
    return application->wmClass;
}

} // namespace tavrix
