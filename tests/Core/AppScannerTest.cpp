#include "DAVev/Core/AppScanner.h"
#include "DAVev/Core/DesktopEntry.h"
#include "DAVev/Core/L10n.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using tavrix::AppEntry;
using tavrix::AppScanner;
using tavrix::DesktopEntry;
using tavrix::L10n;
using tavrix::test::TestHome;

namespace {

QString writeEntry(const QString &folder, const QString &fileName, const QString &body)
{
    QDir().mkpath(folder);
    const QString path = folder + u'/' + fileName;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
    return path;
}

QString app(const QString &name, const QString &extra = {})
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\n%2").arg(name, extra);
}

QStringList names(const QList<AppEntry> &entries)
{
    QStringList out;
    for (const AppEntry &entry : entries)
        out << entry.name;
    return out;
}

class AppScannerTest : public ::testing::Test {
protected:
    QString user = TestHome::path() + "/user/applications";
    QString system = TestHome::path() + "/system/applications";

    void TearDown() override { L10n::setStoredChoice(std::nullopt); }
};

} // namespace

TEST_F(AppScannerTest, ListsShownLaunchableApplicationsSortedWithoutRegardToCase)
{
    writeEntry(system, "kate.desktop", app("Kate"));
    writeEntry(system, "inkscape.desktop", app("inkscape"));
    const QString hopper = writeEntry(system, "hopper.desktop", app("Hopper"));
    writeEntry(system, "helper.desktop", app("Helper", "NoDisplay=true\n"));
    writeEntry(system, "gone.desktop", app("Gone", "Hidden=true\n"));
    writeEntry(system, "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\n");
    writeEntry(system, "noexec.desktop", "[Desktop Entry]\nType=Application\nName=Nothing\n");
    writeEntry(system, "readme.txt", app("Not an entry"));
    writeEntry(system + "/nested", "deep.desktop", app("Deep"));
    writeEntry(system, ".dot.desktop", app("Dot"));

    const QList<AppEntry> apps = AppScanner::installedApps({system});
    EXPECT_EQ(names(apps), (QStringList{"Dot", "Hopper", "inkscape", "Kate"}));
    EXPECT_EQ(apps[1], (AppEntry{hopper, "Hopper", hopper}));
}

TEST_F(AppScannerTest, AnEarlierFolderShadowsTheSameEntryAndCanHideIt)
{
    const QString mine = writeEntry(user, "editor.desktop", app("My Editor"));
    writeEntry(system, "editor.desktop", app("Editor"));
    writeEntry(user, "player.desktop", app("Player", "Hidden=true\n"));
    writeEntry(system, "player.desktop", app("Player"));
    writeEntry(system, "viewer.desktop", app("Viewer"));

    const QList<AppEntry> apps = AppScanner::installedApps({user + "/missing", user, system});
    EXPECT_EQ(names(apps), (QStringList{"My Editor", "Viewer"}));
    EXPECT_EQ(apps[0].path, mine);
}

TEST_F(AppScannerTest, EqualNamesKeepFolderOrder)
{
    const QString first = writeEntry(user, "a.desktop", app("Same"));
    const QString second = writeEntry(system, "b.desktop", app("same"));
    const QList<AppEntry> apps = AppScanner::installedApps({user, system});
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].path, first);
    EXPECT_EQ(apps[1].path, second);
}

TEST_F(AppScannerTest, NamesFollowTheInterfaceLanguage)
{
    writeEntry(system, "files.desktop", app("Files", "Name[zh_CN]=文件\nName[de]=Dateien\n"));
    writeEntry(system, "term.desktop", app("Terminal", "Name[pt_BR]=Terminal BR\n"));
    L10n::setStoredChoice(QStringLiteral("zh-Hans"));
    EXPECT_EQ(names(AppScanner::installedApps({system})), (QStringList{"文件", "Terminal"})); // Chinese collation puts Han first
    L10n::setStoredChoice(QStringLiteral("de"));
    EXPECT_EQ(names(AppScanner::installedApps({system})), (QStringList{"Dateien", "Terminal"}));
    L10n::setStoredChoice(QStringLiteral("pt-BR"));
    EXPECT_EQ(names(AppScanner::installedApps({system})), (QStringList{"Files", "Terminal BR"}));
}

TEST_F(AppScannerTest, TheSortFollowsTheLanguagesCollation)
{
    QList<AppEntry> entries{{"1", "Zebra", "1"}, {"2", "Äpfel", "2"}, {"3", "apple", "3"}, {"4", "Banane", "4"}};
    AppScanner::sortByName(entries, "de");
    EXPECT_EQ(names(entries), (QStringList{"Äpfel", "apple", "Banane", "Zebra"}));
}

TEST_F(AppScannerTest, DefaultFoldersComeFromTheXdgDataVariables)
{
    qputenv("XDG_DATA_DIRS", QByteArray("/opt/share:/usr/share/:/opt/share"));
    const QStringList folders = AppScanner::directories();
    qunsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(folders, (QStringList{qEnvironmentVariable("XDG_DATA_HOME") + "/applications", "/opt/share/applications",
                                    "/usr/share/applications"}));
    EXPECT_EQ(AppScanner::directories().mid(1), (QStringList{"/usr/local/share/applications", "/usr/share/applications"}));
}

TEST(DesktopEntry, ReadsTheMainGroupWithEscapesAndLocales)
{
    const DesktopEntry entry = DesktopEntry::parse(
        "# comment\n[Desktop Entry]\nName=Plain\nName[de]=\nName[de_AT]=Österreich\nComment=a\\sb\\nc\\\\d\nIcon=foo\n"
        "[Desktop Action new]\nName=Other\nIcon=bar\n");
    EXPECT_EQ(entry.value("Name"), "Plain");
    EXPECT_EQ(entry.value("Icon"), "foo");
    EXPECT_EQ(entry.value("Comment"), "a b\nc\\d");
    EXPECT_EQ(entry.localized("Name", {"de_AT", "de"}), "Österreich");
    EXPECT_EQ(entry.localized("Name", {"de"}), "Plain");
    EXPECT_EQ(DesktopEntry::localesFor("zh-Hant").front(), "zh_TW");
    EXPECT_EQ(DesktopEntry::localesFor("fr"), QStringList{"fr"});
}
