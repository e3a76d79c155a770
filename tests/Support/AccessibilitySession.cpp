#include "tests/Support/AccessibilitySession.h"

#include "Platform/Accessibility/AccessibilityBus.h"
#include "tests/Support/Patience.h"
#include "tests/Support/TestPaths.h"

#include <QDBusConnectionInterface>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace tavrix::test {

AccessibilitySession::AccessibilitySession(QProcessEnvironment environment, QDBusConnection sessionBus)
    : m_environment(std::move(environment)), m_session(std::move(sessionBus))
{
    m_launcher.setProcessEnvironment(m_environment);
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A group of its own: the bus and the registry it starts go with it.
    m_launcher.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
    if (m_launcher.waitForStarted(patienceMs))
        static_cast<void>(QTest::qWaitFor([this] { return isUp(); }, patienceMs));
}

AccessibilitySession::~AccessibilitySession()
{
    if (m_launcher.state() == QProcess::NotRunning)
        return;
    ::kill(-pid_t(m_launcher.processId()), SIGTERM);
    if (!m_launcher.waitForFinished(patienceMs)) {
        ::kill(-pid_t(m_launcher.processId()), SIGKILL);
        m_launcher.waitForFinished(patienceMs);
    }
}

bool AccessibilitySession::isUp() const
{
    return m_session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
}

unsigned long AccessibilitySession::startMenuWindow(QProcess &process, Toolkit toolkit, bool menuBar)
{
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments;
    if (!menuBar)
        arguments << QStringLiteral("--no-menu-bar");
    if (toolkit == Toolkit::qt)
        process.start(menuWindowProgram(), arguments);
    else
        process.start(QStringLiteral("/usr/bin/python3"), QStringList{testsDir() + "/Support/tools/menu-window-gtk.py"} + arguments);
    if (!process.waitForStarted(patienceMs) || !QTest::qWaitFor([&] { return process.canReadLine(); }, patienceMs))
        return 0;
    const unsigned long window = process.readLine().trimmed().toULong();
    if (!QTest::qWaitFor([&] { return applicationListed(process.processId()); }, patienceMs))
        return 0;
    return window;
}

// Asked of the launcher's bus anew each time: the registry lists an application once it has
// embedded itself.
bool AccessibilitySession::applicationListed(qint64 pid) const
{
    platform::AccessibilityBus bus(m_session);
    for (const platform::AccessibleNode &application : bus.applications(2000).value_or(QList<platform::AccessibleNode>()))
        if (bus.processId(application, 2000) == pid)
            return true;
    return false;
}

} // namespace tavrix::test
