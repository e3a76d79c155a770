#include "tests/Support/TestCompositor.h"

#include "tests/Support/Patience.h"

#include <QTest>

#include <X11/Xlib.h>

namespace tavrix::test {

bool TestCompositor::start(Shadows shadows)
{
    m_process.start(QStringLiteral("xcompmgr"), shadows == Shadows::client ? QStringList{QStringLiteral("-c")} : QStringList{});
    return m_process.waitForStarted(patienceMs) && QTest::qWaitFor(runs, patienceMs);
}

bool TestCompositor::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    return m_process.waitForFinished(patienceMs) && QTest::qWaitFor([] { return !runs(); }, patienceMs);
}

bool TestCompositor::runs()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False));
    XCloseDisplay(display);
    return owner != None;
}

} // namespace tavrix::test
