#include "App/UpdaterController.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"

namespace tavrix {

namespace {
constexpr double presentationDelay = 0.4;
}

UpdaterController::UpdaterController(const std::optional<QString> &signingKey, QString currentVersion,
                                     platform::Scheduler &scheduler, const Factory &factory, AlertPresenter alert,
                                     QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_currentVersion(std::move(currentVersion)), m_alert(std::move(alert))
{
    if (!isConfiguredKey(signingKey)) {
        Log::event(QStringLiteral("update"),
                   QStringLiteral("updater not started: the bundle's update signing key (TavrixUpdatePublicKey) is not set yet"));
        return;
    }
    m_controller = factory(platform::UpdaterDelegate{
        [this](const platform::UpdateInfo &) { didFindValidUpdate(); },
        [this] { didNotFindUpdate(); },
        [this](const QString &description) { didAbortWithError(description); },
    });
}

UpdaterController::~UpdaterController()
{
    *m_alive = false;
}

bool UpdaterController::isConfiguredKey(const std::optional<QString> &signingKey)
{
    return signingKey && !signingKey->isEmpty() && !signingKey->startsWith(QLatin1String("REPLACE_WITH"));
}

void UpdaterController::checkForUpdatesByUser()
{
    if (!m_controller)
        return;
    m_userInitiated = true;
    m_controller->checkForUpdateInformation();
}

void UpdaterController::checkSilently()
{
    if (m_controller)
        m_controller->checkForUpdateInformation();
}

void UpdaterController::didFindValidUpdate()
{
    setUpdateAvailable(true);
    if (!m_userInitiated)
        return;
    m_userInitiated = false;
    m_scheduler.after(presentationDelay, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired() || !m_controller)
            return;
        m_controller->checkForUpdates();
    });
}

void UpdaterController::didNotFindUpdate()
{
    setUpdateAvailable(false);
    if (!m_userInitiated)
        return;
    m_userInitiated = false;
    m_alert(L(QStringLiteral("update.uptodate.title")), L(QStringLiteral("update.uptodate.body"), m_currentVersion),
            AlertStyle::informational);
}

void UpdaterController::didAbortWithError(const QString &description)
{
    if (!m_userInitiated)
        return;
    m_userInitiated = false;
    Log::error(QStringLiteral("update"), QStringLiteral("check failed: ") + description);
    m_alert(L(QStringLiteral("update.failed.title")), L(QStringLiteral("update.failed.body")), AlertStyle::warning);
}

void UpdaterController::setUpdateAvailable(bool available)
{
    if (m_updateAvailable == available)
        return;
    m_updateAvailable = available;
    emit updateAvailableChanged(available);
}

} // namespace tavrix
