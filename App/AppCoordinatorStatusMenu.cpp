#include "App/AppCoordinator.h"

#include "App/AppCoordinatorPanelNames.h"
#include "App/MenuBarController.h"
#include "App/MenuContent.h"
#include "App/UpdaterController.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Panel/BrandIcon.h"
#include "Platform/Desktop/DesktopSession.h"
#include "Platform/Runtime/Bundle.h"
#include "Platform/Workspace/Workspace.h"

#include <QPointer>

namespace tavrix {

using namespace appcoordinator;

namespace {

constexpr double statusGlyphSize = 18;

} // namespace

void AppCoordinator::togglePanel()
{
    if (m_panel->isVisible()) {
        m_panel->hide(false);
        return;
    }
    if (captureOwnsTheScreen()) {
        Log::event(QStringLiteral("panel"), QStringLiteral("menu toggle ignored — capture interaction owns the screen"));
        return;
    }
    m_switchboard.hideOthers(launcherHideOrder, launcherName, [](const QString &name) { return name != translateName; });
    m_panel->show();
}

void AppCoordinator::openSettings()
{
    if (captureOwnsTheScreen()) {
        Log::event(QStringLiteral("settings"), QStringLiteral("open ignored — capture interaction owns the screen"));
        return;
    }
    m_switchboard.hideOthers({translateName}, {}, [](const QString &) { return false; });
    m_panel->openSettings(SettingsSection::account);
}

void AppCoordinator::bringForward()
{
    if (m_panel->isVisible())
        m_panel->switchTo(LauncherModifier::leftOption);
    else
        toggleKeyboardPanel(LauncherModifier::leftOption);
}

void AppCoordinator::receiveSignInCallback(const QString &url)
{
    if (m_account->deliverWebSignInCallback(url))
        m_panel->openSettings(SettingsSection::account);
}

void AppCoordinator::installMenuBar()
{
    const QImage glyph = BrandIcon::menuBarTvImage(statusGlyphSize);
    QPointer<AppCoordinator> weak(this);
    const auto weakly = [weak](void (AppCoordinator::*action)()) {
        return [weak, action] {
            if (weak)
                (weak.data()->*action)();
        };
    };
    MenuContent::Commands commands{
        .togglePanel = weakly(&AppCoordinator::togglePanel),
        .openSettings = weakly(&AppCoordinator::openSettings),
        .checkForUpdates =
            [weak] {
                if (weak)
                    weak->updater().checkForUpdatesByUser();
            },
        .showFeedback = weakly(&AppCoordinator::showFeedback),
        .quit = [weak] {
            if (weak)
                weak->requestQuit(QuitReason::user);
        },
    };
    m_menuBar = std::make_unique<MenuBarController>(
        glyph, commands.togglePanel, [weak, commands](std::function<void()> dismiss) -> QWidget * {
            if (!weak)
                return new QWidget;
            return new MenuContent(commands, weak->loginItem(), weak->updater(), LocalizationManager::shared(),
                                   weak->m_services.scheduler, std::move(dismiss));
        },
        m_services.desktop.trayHost(), m_services.scheduler);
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
