#include "Platform/Workspace/LinuxWorkspace.h"
#include "tests/Support/FakeFileManager.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TestHome.h"

#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

#include <sys/wait.h>

using tavrix::platform::LaunchOutcome;
using tavrix::platform::LinuxWorkspace;
using tavrix::test::FakeFileManager;
using tavrix::test::PrivateBus;
using tavrix::test::TestHome;

namespace {

// A program that writes its arguments, NUL-separated, to a file beside it; desktop entries
// in the test's XDG folders start it in place of real applications.
class Recorder {
public:
    Recorder()
    {
        m_folder = TestHome::path() + QStringLiteral("/recorder");
        QDir().mkpath(m_folder);
        QFile script(program());
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1/args'\n").arg(m_folder).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString program() const { return m_folder + QStringLiteral("/record"); }
    QString folder() const { return m_folder; }

    // Waits for the started program to end and returns what it received.
    QStringList argumentsOf(const LaunchOutcome &outcome) const
    {
        EXPECT_TRUE(outcome.ok()) << outcome.error.toStdString();
        if (!outcome.ok() || outcome.pid <= 0)
            return {};
        return argumentsAfterExitOf(outcome.pid);
    }

    // -1: whichever child of this process ends first.
    QStringList argumentsAfterExitOf(qint64 pid) const
    {
        int status = 0;
        ::waitpid(pid_t(pid), &status, 0);
        QFile file(m_folder + QStringLiteral("/args"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments = QString::fromUtf8(file.readAll()).split(QLatin1Char('\0'));
        arguments.removeLast();
        return arguments;
    }

private:
    QString m_folder;
};

QString writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

QString applicationsFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
}

// Makes the recorder the default handler of plain text, folders and https addresses.
void makeRecorderTheDefault(const Recorder &recorder)
{
    writeFile(applicationsFolder() + QStringLiteral("/tavrix-recorder.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%1 %U\n"
                             "MimeType=text/plain;inode/directory;x-scheme-handler/https;\n")
                  .arg(recorder.program())
                  .toUtf8());
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\ntext/plain=tavrix-recorder.desktop\n"
              "inode/directory=tavrix-recorder.desktop\nx-scheme-handler/https=tavrix-recorder.desktop\n");
}

LinuxWorkspace workspaceWithoutBus()
{
    return LinuxWorkspace(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                        QStringLiteral("tavrix-test-no-bus")));
}

} // namespace

TEST(LinuxWorkspace, LaunchPassesShellMetacharactersAsLiteralArguments)
{
    Recorder recorder;
    const QString pwned = recorder.folder() + QStringLiteral("/pwned");
    // The entry's own name is hostile too: %k hands its path to the program.
    const QString entry = writeFile(
        recorder.folder() + QStringLiteral("/odd;name $(touch x) `id` 'q'.desktop"),
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Odd\n"
                       "Exec=%1 \"a;b&c|d\" \"\\\\$(touch %2)\" \"\\\\`touch %2\\\\`\" \"two words\" %k\n")
            .arg(recorder.program(), pwned)
            .toUtf8());

    auto workspace = workspaceWithoutBus();
    const QStringList arguments = recorder.argumentsOf(workspace.launchApplication(entry));

    EXPECT_EQ(arguments, (QStringList{QStringLiteral("a;b&c|d"), QStringLiteral("$(touch ") + pwned + QLatin1Char(')'),
                                      QStringLiteral("`touch ") + pwned + QLatin1Char('`'), QStringLiteral("two words"),
                                      entry}));
    EXPECT_FALSE(QFile::exists(pwned));
}

TEST(LinuxWorkspace, LaunchReportsAProgramThatCannotStart)
{
    Recorder recorder;
    const QString entry = writeFile(recorder.folder() + QStringLiteral("/missing.desktop"),
                                    "[Desktop Entry]\nType=Application\nName=Missing\nExec=/nonexistent/program\n");
    auto workspace = workspaceWithoutBus();
    // GIO refuses an entry whose program does not exist before anything is started.
    const LaunchOutcome outcome = workspace.launchApplication(entry);
    EXPECT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_FALSE(workspace.launchApplication(recorder.program()).ok()) << "a file that is no desktop entry";
}

TEST(LinuxWorkspace, ApplicationInfoReadsTheDesktopEntry)
{
    Recorder recorder;
    const QString entry = writeFile(recorder.folder() + QStringLiteral("/org.example.Calc.desktop"),
                                    QStringLiteral("[Desktop Entry]\nType=Application\nName=Calc\nExec=%1\n"
                                                   "StartupWMClass=CalcWindow\n")
                                        .arg(recorder.program())
                                        .toUtf8());
    auto workspace = workspaceWithoutBus();
    const auto info = workspace.applicationInfo(entry);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->desktopId, QStringLiteral("org.example.Calc"));
    EXPECT_EQ(info->path, entry);
    EXPECT_EQ(info->name, QStringLiteral("Calc"));
    EXPECT_EQ(info->startupWmClass, QStringLiteral("CalcWindow"));
    EXPECT_FALSE(workspace.applicationInfo(recorder.program()));
}

TEST(LinuxWorkspace, OpensFilesAndAddressesWithTheirDefaultHandler)
{
    Recorder recorder;
    makeRecorderTheDefault(recorder);
    const QString note = writeFile(TestHome::path() + QStringLiteral("/notes; $(x).txt"), "hello\n");
    auto workspace = workspaceWithoutBus();

    ASSERT_TRUE(workspace.defaultApplication(note));
    EXPECT_EQ(workspace.defaultApplication(note)->desktopId, QStringLiteral("tavrix-recorder"));
    // GIO hands local files over as paths.
    EXPECT_EQ(recorder.argumentsOf(workspace.openFile(note)), QStringList{note});
    EXPECT_EQ(recorder.argumentsOf(workspace.openURL(QUrl(QStringLiteral("https://example.com/a?b=c")))),
              QStringList{QStringLiteral("https://example.com/a?b=c")});
}

TEST(LinuxWorkspace, AddressWithoutHandlerIsAnError)
{
    auto workspace = workspaceWithoutBus();
    const LaunchOutcome outcome = workspace.openURL(QUrl(QStringLiteral("tavrix-nothing://x")));
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("tavrix-nothing"))) << outcome.error.toStdString();
}

TEST(LinuxWorkspace, MovesFilesToTheTrash)
{
    const QString file = writeFile(TestHome::path() + QStringLiteral("/Desktop/old.txt"), "x");
    auto workspace = workspaceWithoutBus();
    EXPECT_EQ(workspace.moveToTrash(file), std::nullopt);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/old.txt")));
    EXPECT_TRUE(workspace.moveToTrash(file).has_value()) << "a missing file cannot be trashed";
}

namespace {

std::optional<QString> await(const std::function<void(LinuxWorkspace::Completion)> &call)
{
    std::optional<QString> result = QStringLiteral("no answer");
    QEventLoop loop;
    call([&](std::optional<QString> error) {
        result = error;
        loop.quit();
    });
    loop.exec(); // the call's own D-Bus time-out bounds this
    return result;
}

} // namespace

TEST(LinuxWorkspace, ShowsFoldersAndItemsThroughFileManager1)
{
    PrivateBus bus;
    QDBusConnection service = bus.connect();
    FakeFileManager fileManager;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    LinuxWorkspace workspace(bus.connect());

    const QString folder = TestHome::path() + QStringLiteral("/a \"b\" #c");
    QDir().mkpath(folder);
    EXPECT_EQ(await([&](auto done) { workspace.showFolder(folder, done); }), std::nullopt);
    EXPECT_EQ(await([&](auto done) { workspace.revealItems({folder + QStringLiteral("/x.png")}, done); }), std::nullopt);
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(folder).toEncoded());
    EXPECT_EQ(fileManager.calls, (QStringList{QStringLiteral("folders ") + uri, QStringLiteral("items ") + uri + "/x.png"}));
}

TEST(LinuxWorkspace, WithoutAFileManagerRevealOpensTheFolderAndShowFolderFails)
{
    PrivateBus bus;
    Recorder recorder;
    makeRecorderTheDefault(recorder);
    LinuxWorkspace workspace(bus.connect());
    const QString folder = TestHome::path() + QStringLiteral("/Desktop");

    const auto shown = await([&](auto done) { workspace.showFolder(folder, done); });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->contains(QStringLiteral("FileManager1"))) << shown->toStdString();

    EXPECT_EQ(await([&](auto done) { workspace.revealItems({folder + QStringLiteral("/shot.png")}, done); }),
              std::nullopt);
    // The recorder, started on the folder, is the only child that can end now.
    EXPECT_EQ(recorder.argumentsAfterExitOf(-1), QStringList{folder});
}

TEST(LinuxWorkspace, WithoutASessionBusFileManagerCallsFailAtOnce)
{
    auto workspace = workspaceWithoutBus();
    bool called = false;
    workspace.showFolder(TestHome::path(), [&](std::optional<QString> error) {
        called = true;
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("no D-Bus session bus"))) << error->toStdString();
    });
    EXPECT_TRUE(called);
}

TEST(LinuxWorkspace, WithoutADisplayNoApplicationRuns)
{
    qunsetenv("DISPLAY");
    auto workspace = workspaceWithoutBus();
    EXPECT_TRUE(workspace.runningApplications().empty());
    EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
}

