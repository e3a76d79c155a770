#include "DAVev/Core/LoginItemManager.h"
#include "Platform/Application/XdgAutostartLoginItem.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavrix;
using platform::LoginItemStatus;
using platform::XdgAutostartLoginItem;

namespace {

class ScriptedLoginItem final : public platform::LoginItemService {
public:
    LoginItemStatus current = LoginItemStatus::notRegistered;
    // What registering leads to (a desktop that needs approval keeps it off).
    LoginItemStatus afterRegister = LoginItemStatus::enabled;
    std::optional<QString> failure;
    int registrations = 0;

    LoginItemStatus status() override { return current; }
    std::optional<QString> registerItem() override
    {
        ++registrations;
        if (!failure)
            current = afterRegister;
        return failure;
    }
    std::optional<QString> unregisterItem() override
    {
        if (!failure)
            current = LoginItemStatus::notRegistered;
        return failure;
    }
};

QString readEntry()
{
    QFile file(XdgAutostartLoginItem::entryPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(LoginItemManager, MirrorsAndFlipsTheRegistration)
{
    ScriptedLoginItem service;
    service.current = LoginItemStatus::enabled;
    LoginItemManager manager(service);
    EXPECT_TRUE(manager.isEnabled());
    QSignalSpy published(&manager, &LoginItemManager::isEnabledChanged);
    manager.toggle();
    EXPECT_FALSE(manager.isEnabled());
    manager.toggle();
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_EQ(published.count(), 2);
}

TEST(LoginItemManager, ApprovalPendingRegistersAgainAndStaysOff)
{
    ScriptedLoginItem service;
    service.current = LoginItemStatus::requiresApproval;
    service.afterRegister = LoginItemStatus::requiresApproval;
    LoginItemManager manager(service);
    EXPECT_FALSE(manager.isEnabled());
    manager.toggle();
    EXPECT_EQ(service.registrations, 1);
    EXPECT_FALSE(manager.isEnabled());
}

TEST(LoginItemManager, FailureIsLoggedAndTheRealStatusShown)
{
    ScriptedLoginItem service;
    service.failure = QStringLiteral("Cannot write the entry: read-only file system");
    LoginItemManager manager(service);
    test::LogCapture log;
    manager.toggle();
    EXPECT_EQ(log.errors(), QStringList{"login: toggle failed: Cannot write the entry: read-only file system"});
    EXPECT_FALSE(manager.isEnabled());
}

TEST(XdgAutostartLoginItem, RegistersAnOwnerOnlyEntryForThisProgram)
{
    XdgAutostartLoginItem item("/opt/tavrix/bin/tavrix");
    EXPECT_EQ(XdgAutostartLoginItem::entryPath(), test::TestHome::path() + "/.config/autostart/me.melnor.tavrix.desktop");
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_TRUE(readEntry().contains("\nExec=\"/opt/tavrix/bin/tavrix\"\n"));
    EXPECT_TRUE(readEntry().startsWith("[Desktop Entry]\nType=Application\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(XdgAutostartLoginItem::entryPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(XdgAutostartLoginItem("/elsewhere/tavrix").status(), LoginItemStatus::notFound);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt) << "removing a missing entry is fine";
}

TEST(XdgAutostartLoginItem, EntrySwitchedOffByTheDesktopCountsAsOff)
{
    XdgAutostartLoginItem item("/usr/bin/tavrix");
    for (const char *line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        ASSERT_EQ(item.registerItem(), std::nullopt);
        QString entry = readEntry();
        entry.replace("X-GNOME-Autostart-enabled=true\n", QString::fromLatin1(line) + "\n");
        QFile file(XdgAutostartLoginItem::entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(entry.toUtf8());
        file.close();
        EXPECT_EQ(item.status(), LoginItemStatus::notRegistered) << line;
    }
}

TEST(XdgAutostartLoginItem, ExecQuotesEveryCharacterThatCouldMeanSomething)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/usr/bin/tavrix", R"("/usr/bin/tavrix")"},
        {"/home/a b/tavrix", R"("/home/a b/tavrix")"},
        {"/x/$(rm -rf ~)/t", R"("/x/\\$(rm -rf ~)/t")"},
        {"/x/`id`/t", R"("/x/\\`id\\`/t")"},
        {"/x/\"q\"/t", R"("/x/\\"q\\"/t")"},
        {"/x/back\\slash", R"("/x/back\\\\slash")"},
        {"/x/100%/t", R"("/x/100%%/t")"},
        {"/x/semi;colon&amp|pipe", R"("/x/semi;colon&amp|pipe")"},
        {"/x/new\nline", R"("/x/new\nline")"},
    };
    for (const auto &[program, expected] : cases)
        EXPECT_EQ(XdgAutostartLoginItem::execValue(QString::fromUtf8(program)), QString::fromUtf8(expected)) << program;
}
