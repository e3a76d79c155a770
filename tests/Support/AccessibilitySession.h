#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>

namespace tavrix::test {

// The desktop's accessibility bus for a test's private session: at-spi2-core's bus launcher,
// started with accessibility on, which starts the accessibility bus (the registry comes up on
// it when first asked). The launcher and what it started are ended with the object. The menu
// windows of the cheat sheet's tests, a Qt one and a GTK 3 one, publish their menus on it.
class AccessibilitySession {
public:
    enum class Toolkit { qt, gtk };

    // `environment`: the session's, with its bus and display.
    AccessibilitySession(QProcessEnvironment environment, QDBusConnection sessionBus);
    ~AccessibilitySession();
    AccessibilitySession(const AccessibilitySession &) = delete;
    AccessibilitySession &operator=(const AccessibilitySession &) = delete;

    // The launcher holds "org.a11y.Bus" on the session bus.
    bool isUp() const;

    // Starts a menu window of `toolkit` (without a menu bar when `menuBar` is false) and waits
    // until it is shown and its application is on the accessibility bus; its X window id, 0
    // when that never happens.
    unsigned long startMenuWindow(QProcess &process, Toolkit toolkit, bool menuBar = true);

private:
    bool applicationListed(qint64 pid) const;

    QProcessEnvironment m_environment;
    QDBusConnection m_session;
    QProcess m_launcher;
};

} // namespace tavrix::test
