#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace tavrix::platform {

struct UpdateInfo {
    QString version;
    QString build;
    QUrl downloadPage;
};

// Where an updater reports the outcome of every check, whichever check caused it.
struct UpdaterDelegate {
    std::function<void(const UpdateInfo &)> didFindValidUpdate;
    std::function<void()> didNotFindUpdate;
    std::function<void(const QString &localizedDescription)> didAbortWithError;
};

// Checks whether a newer version of the application exists. It installs nothing.
class Updater {
public:
    virtual ~Updater() = default;
    // A background check without any user interface; the outcome goes to the delegate.
    virtual void checkForUpdateInformation() = 0;
    // A check that presents a found update with the updater's own interface.
    virtual void checkForUpdates() = 0;
};

} // namespace tavrix::platform
