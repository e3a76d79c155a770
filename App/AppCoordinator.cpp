#include "App/AppCoordinator.h"

#include "App/MenuBarController.h"
#include "App/MenuContent.h"
#include "App/RightLayerMigrations.h"
#include "App/UpdaterController.h"
#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/AppInfo.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/FrontmostAppTracker.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/LoginItemManager.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Panel/BrandIcon.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/UI/ToastController.h"
#include "Platform/Runtime/Bundle.h"
#include "Platform/Workspace/Workspace.h"

#include <QPointer>


namespace tavrix {

namespace {
constexpr double statusGlyphSize = 18;
}

AppCoordinator::AppCoordinator(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    platform::Preferences &defaults = m_services.defaults;
    m_leftStore = traced("leftStore", std::make_unique<BindingStore>(AppPaths::bindingsFile(), true, defaults));
    m_rightStore = traced("rightStore", std::make_unique<BindingStore>(
                                            LauncherModifier(LauncherModifier::rightOption).bindingsFile(), false, defaults));
    m_theme = traced("theme", std::make_unique<ThemeStore>(defaults));
    m_hotkeyPrefs = traced("hotkeyPrefs", std::make_unique<HotkeyPreferences>(defaults));
    m_loginItem = traced("loginItem", std::make_unique<LoginItemManager>(m_services.loginItems));
    m_updater = traced("updater", m_services.makeUpdater());
    m_toast = traced("toast", std::make_unique<ToastController>(m_services.scheduler, m_services.screens));
    logLaunch();
    startFrontmostTracking();
    runRightLayerMigrations();
}

AppCoordinator::~AppCoordinator() = default;

void AppCoordinator::trace(const QString &step) const
{
    if (m_services.trace)
        m_services.trace(step);
}

void AppCoordinator::logLaunch()
{
    const platform::Bundle &bundle = m_services.bundle;
    Log::event(QStringLiteral("app"), QStringLiteral("launch ") + AppInfo::version(bundle) + QStringLiteral(" (")
                                          + AppInfo::build(bundle) + QStringLiteral(")"));
    trace(QStringLiteral("launchLog"));
}

void AppCoordinator::startFrontmostTracking()
{
    FrontmostAppTracker::shared().start(m_services.activeApplications);
    trace(QStringLiteral("frontmostTracker"));
}

void AppCoordinator::runRightLayerMigrations()
{
    RightLayerMigrations::run(*m_leftStore, *m_rightStore, m_services.defaults);
    trace(QStringLiteral("rightLayerMigrations"));
}

void AppCoordinator::installMenuBar()
{
    const QImage glyph = BrandIcon::menuBarTvImage(statusGlyphSize);
    QPointer<AppCoordinator> weak(this);
    MenuContent::Commands commands{
        .togglePanel = {},
        .openSettings = {},
        .checkForUpdates =
            [weak] {
                if (weak)
                    weak->updater().checkForUpdatesByUser();
            },
        .showFeedback =
            [weak] {
                if (weak)
                    weak->showFeedback();
            },
        .quit = m_services.quit,
    };
    m_menuBar = std::make_unique<MenuBarController>(
        glyph, commands.togglePanel, [weak, commands](std::function<void()> dismiss) -> QWidget * {
            if (!weak)
                return new QWidget;
            return new MenuContent(commands, weak->loginItem(), weak->updater(), LocalizationManager::shared(),
                                   weak->m_services.scheduler, std::move(dismiss));
        });
    m_menuBar->setBadgeShown(m_updater->updateAvailable());
    connect(m_updater.get(), &UpdaterController::updateAvailableChanged, m_menuBar.get(),
            &MenuBarController::setBadgeShown);
}

std::optional<QUrl> AppCoordinator::feedbackURL(const platform::Bundle &bundle)
{
    const QUrl site(bundle.infoString(QStringLiteral("TavrixSupportURL")).value_or(QString()), QUrl::StrictMode);
    if (!site.isValid() || site.scheme() != QLatin1String("https") || site.host().isEmpty())
        return std::nullopt;
    QUrl page = site;
    page.setPath(QStringLiteral("/"));
    page.setQuery(QStringLiteral("cs=1"));
    return page;
}

void AppCoordinator::showFeedback()
{
    if (const std::optional<QUrl> page = feedbackURL(m_services.bundle))
        m_services.workspace.openURL(*page);
}

} // namespace tavrix
