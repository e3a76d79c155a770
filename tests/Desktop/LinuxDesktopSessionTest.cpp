#include "Platform/Desktop/LinuxDesktopSession.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using tavrix::platform::DesktopSession;
using tavrix::platform::LinuxDesktopSession;
using tavrix::test::PrivateBus;
using tavrix::test::TestHome;

namespace {

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.ScreenSaver")
public:
    int locks = 0;

public slots:
    void Lock() { ++locks; }
};

using LockResult = std::optional<std::pair<DesktopSession::LockFailure, QString>>;

LockResult lock(LinuxDesktopSession &session)
{
    LockResult result = std::pair(DesktopSession::LockFailure::noLocker, QStringLiteral("no answer"));
    QEventLoop loop;
    session.lockScreen([&](LockResult outcome) {
        result = outcome;
        loop.quit();
    });
    if (!result || result->second != QStringLiteral("no answer"))
        return result;
    loop.exec(); // bounded by the D-Bus call time-outs
    return result;
}

// A stand-in for xdg-screensaver: a script that exits with `status`, saying so.
QString lockScript(int status)
{
    const QString path = TestHome::path() + QStringLiteral("/lock-%1").arg(status);
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\necho \"asked to $1\" >> \"%1.calls\"\necho no locker here\nexit %2\n").arg(path).arg(status).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QDBusConnection deadBus(const QString &name)
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), name);
}

} // namespace

TEST(LinuxDesktopSession, LockReachesTheScreenSaverOnTheSessionBus)
{
    PrivateBus bus;
    QDBusConnection service = bus.connect();
    FakeScreenSaver screenSaver;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/gnome/ScreenSaver"), &screenSaver,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.gnome.ScreenSaver")));
    LinuxDesktopSession session(bus.connect(), deadBus(QStringLiteral("no-system-bus")), lockScript(1));

    EXPECT_EQ(lock(session), std::nullopt);
    EXPECT_EQ(screenSaver.locks, 1);
}

TEST(LinuxDesktopSession, LockWithoutALockerOnTheBusesRunsTheDesktopsLockProgram)
{
    PrivateBus bus;
    const QString locks = lockScript(0);
    LinuxDesktopSession session(bus.connect(), bus.connect(), locks);
    EXPECT_EQ(lock(session), std::nullopt);
    QFile calls(locks + QStringLiteral(".calls"));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    EXPECT_EQ(calls.readAll(), QByteArray("asked to lock\n"));
}

TEST(LinuxDesktopSession, LockWithoutALockerSaysWhoWasAskedAndWhatEachAnswered)
{
    PrivateBus bus;
    const QString missing = TestHome::path() + QStringLiteral("/no-such-program");
    const std::pair<QString, QString> cases[] = {
        {lockScript(1), QStringLiteral(" lock: exit status 1, no locker here")},
        {missing, missing + QStringLiteral(" lock: ")},
    };
    for (const auto &[program, answer] : cases) {
        LinuxDesktopSession session(bus.connect(), bus.connect(), program);
        const LockResult result = lock(session);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->first, DesktopSession::LockFailure::noLocker);
        for (const char *service : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.freedesktop.login1"})
            EXPECT_TRUE(result->second.contains(QLatin1String(service))) << result->second.toStdString();
        EXPECT_TRUE(result->second.contains(answer)) << result->second.toStdString();
    }
}

TEST(LinuxDesktopSession, LockWithoutAnyBusFailsAtOnce)
{
    LinuxDesktopSession session(deadBus(QStringLiteral("dead-1")), deadBus(QStringLiteral("dead-2")), lockScript(0));
    const LockResult result = lock(session);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, DesktopSession::LockFailure::noSessionBus);
}

namespace {

// GSettings reads its schemas once per process: each test that uses it points GSettings at
// its own compiled schemas before the first use (CTest runs every test in its own process).
void useSchemas(const QString &schemaXml)
{
    const QString folder = TestHome::path() + QStringLiteral("/schemas");
    QDir().mkpath(folder);
    qputenv("XDG_DATA_DIRS", QFile::encodeName(TestHome::path() + QStringLiteral("/no-system-data")));
    qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(folder));
    qputenv("GSETTINGS_BACKEND", "memory");
    if (schemaXml.isEmpty())
        return;
    QFile file(folder + QStringLiteral("/test.gschema.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(schemaXml.toUtf8());
    file.close();
    ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {folder}), 0);
}

QString fileChooserSchema(const char *id)
{
    return QStringLiteral("<schemalist><schema id=\"%1\" path=\"/test/%1/\">"
                          "<key name=\"show-hidden\" type=\"b\"><default>false</default></key>"
                          "</schema></schemalist>")
        .arg(QLatin1String(id));
}

} // namespace

TEST(LinuxDesktopSession, HiddenFilesSettingIsReadAndWrittenInGSettings)
{
    useSchemas(fileChooserSchema("org.gtk.Settings.FileChooser"));
    LinuxDesktopSession session(deadBus(QStringLiteral("dead-3")), deadBus(QStringLiteral("dead-4")));
    EXPECT_EQ(session.hiddenFilesSetting(), QVariant(false));
    EXPECT_TRUE(session.setHiddenFilesShown(true));
    EXPECT_EQ(session.hiddenFilesSetting(), QVariant(true));
    EXPECT_TRUE(session.setHiddenFilesShown(false));
    EXPECT_EQ(session.hiddenFilesSetting(), QVariant(false));
}

TEST(LinuxDesktopSession, NoHiddenFilesSettingWithoutASchema)
{
    useSchemas({});
    LinuxDesktopSession session(deadBus(QStringLiteral("dead-5")), deadBus(QStringLiteral("dead-6")));
    EXPECT_EQ(session.hiddenFilesSetting(), std::nullopt);
    EXPECT_FALSE(session.setHiddenFilesShown(true));
}

#include "LinuxDesktopSessionTest.moc"
