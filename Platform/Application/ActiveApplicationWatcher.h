#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tavrix::platform {

// The application that owns the active window. Linux has no bundle identifier: the desktop
// id the window names, else its window class, stands in for it; the process id tells apart
// this process from others.
struct ActiveApplication {
    qint64 pid = 0;    // 0 when the window does not say
    QString desktopId; // "org.gnome.Calculator", empty when the window does not say
    QString wmClass;   // the class part of WM_CLASS
    QString identifier() const { return desktopId.isEmpty() ? wmClass : desktopId; }
    bool operator==(const ActiveApplication &) const = default;
};

// Follows which application is in front.
class ActiveApplicationWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<ActiveApplication> frontmost() = 0;
    // From now on, every change of the active application is reported by `activated`.
    virtual void startWatching() = 0;

signals:
    void activated(const tavrix::platform::ActiveApplication &application);
};

} // namespace tavrix::platform
