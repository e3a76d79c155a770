#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace tavrix::test {

// The built application as a process of the test's private session, and the log it writes there.
class AppProcess {
public:
    // What a process of the test's session sees: the test's HOME and XDG folders, `runtime` as
    // its runtime folder, the private bus at `busAddress`, and X11.
    static QProcessEnvironment sessionEnvironment(const QString &runtime, const QString &busAddress);
    // Starts `program` without arguments, its output on the test's own.
    static void start(QProcess &process, const QString &program, const QProcessEnvironment &environment);
    // Starts the built application in the test's session, with `runtime` (made owner-only, as a
    // session's runtime folder is) and the bus at `busAddress`, and waits until its hotkeys are ready.
    static void startReady(QProcess &app, const QTemporaryDir &runtime, const QString &busAddress);
    // The exit code after SIGTERM; nothing when the process was not running, had to be killed or crashed.
    static std::optional<int> terminate(QProcess &process);
    // Waits until `done` holds while `process` works towards it: false once it has used `cpuMs`
    // of processor time since the wait began, or has been all but idle for `patienceMs`. A
    // loaded machine gives a sanitised build a small share of the processor, so a bound on the
    // clock alone fails work that is merely slow there.
    static bool waitWhileWorking(const QProcess &process, const std::function<bool()> &done, int cpuMs);

    static QByteArray log();
    static bool waitForLogLine(const QByteArray &text);
    static void printLog();
};

} // namespace tavrix::test
