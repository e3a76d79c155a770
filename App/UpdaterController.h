#pragma once

#include "Platform/Runtime/Scheduler.h"
#include "Platform/Updates/Updater.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

// Wraps the updater for the shell: starts it only when the bundle carries a real signing
// key, publishes whether an update is available, and answers the updater's reports, with
// alerts for the checks the user started.
class UpdaterController : public QObject {
    Q_OBJECT
public:
    enum class AlertStyle { informational, warning };
    using Factory = std::function<std::unique_ptr<platform::Updater>(platform::UpdaterDelegate)>;
    using AlertPresenter = std::function<void(const QString &title, const QString &body, AlertStyle style)>;

    // `signingKey` is the bundle's update key entry when it is a string.
    UpdaterController(const std::optional<QString> &signingKey, QString currentVersion, platform::Scheduler &scheduler,
                      const Factory &factory, AlertPresenter alert, QObject *parent = nullptr);
    ~UpdaterController() override;

    static bool isConfiguredKey(const std::optional<QString> &signingKey);

    bool updateAvailable() const { return m_updateAvailable; }
    // Absent when the updater was not started.
    platform::Updater *controller() const { return m_controller.get(); }
    bool userInitiated() const { return m_userInitiated; }

    // The check the user starts from the status menu.
    void checkForUpdatesByUser();
    // The silent check scheduled at launch.
    void checkSilently();

signals:
    void updateAvailableChanged(bool available);

private:
    void didFindValidUpdate();
    void didNotFindUpdate();
    void didAbortWithError(const QString &description);
    void setUpdateAvailable(bool available);

    platform::Scheduler &m_scheduler;
    QString m_currentVersion;
    AlertPresenter m_alert;
    std::unique_ptr<platform::Updater> m_controller;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_updateAvailable = false;
    bool m_userInitiated = false;
};

} // namespace tavrix
