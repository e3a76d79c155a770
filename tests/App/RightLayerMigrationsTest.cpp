#include "App/RightLayerMigrations.h"
#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/BindingsDocument.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/AppPaths.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::Preferences;
using test::LogCapture;

namespace {

const QStringList flags{"didSeedRightCalendarV1", "didSeedRightWeatherV1", "didSeedRightSystemMonitorV1",
                        "didMoveHiddenFilesLeftV1", "didSeedRightToolboxV1", "didSeedRightFolderDockV1"};

Binding binding(const QString &token, const ActionRef &action, const QString &label, bool enabled = true)
{
    return {QUuid::createUuid(), KeyChord::optionOnly(token), action, label, enabled};
}

// "token detail label" of each enabled binding, in list order; disabled ones end in " (off)".
QStringList summary(const QList<Binding> &bindings)
{
    QStringList lines;
    for (const Binding &b : bindings)
        lines << b.chord.token + ' ' + b.action.detail() + ' ' + b.label + (b.enabled ? "" : " (off)");
    return lines;
}

void writeLayer(const QString &path, const QList<Binding> &bindings)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(BindingsDocument::encode(bindings));
}

class RightLayerMigrationsTest : public ::testing::Test {
protected:
    const QString leftFile = AppPaths::bindingsFile();
    const QString rightFile = AppPaths::layerBindingsFile("rightOption");
    Preferences defaults{Preferences::defaultPath()};

    void migrate(BindingStore &left, BindingStore &right) { RightLayerMigrations::run(left, right, defaults); }

    QStringList setFlags() const
    {
        QStringList set;
        for (const QString &flag : flags) {
            if (defaults.boolOr(flag, false))
                set << flag;
        }
        return set;
    }
};

} // namespace

TEST_F(RightLayerMigrationsTest, AFirstLaunchSeedsTheRightLayerAndMovesHiddenFilesLeft)
{
    BindingStore left(leftFile, true, defaults);
    BindingStore right(rightFile, false, defaults);
    migrate(left, right);

    const QStringList seeded{"C calendar 日历", "W weather 天气", "I systemMonitor 系统监控", "T toolbox 工具箱",
                             "` folderDock 快捷文件夹"};
    EXPECT_EQ(summary(right.bindings()), seeded);
    QFile saved(rightFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(summary(BindingsDocument::decode(saved.readAll())), seeded);
    ASSERT_TRUE(left.binding(","));
    EXPECT_EQ(left.binding(",")->action, ActionRef::feature(FeatureID::showHiddenFiles));
    EXPECT_EQ(left.binding(",")->label, QStringLiteral("显示隐藏文件"));
    EXPECT_EQ(setFlags(), flags);
}

TEST_F(RightLayerMigrationsTest, TakenTokensKeepTheUsersBindingAndDisabledOnesCountAsFree)
{
    writeLayer(rightFile, {
                              binding("C", ActionRef::launchApp("/usr/share/applications/gimp.desktop"), "GIMP"),
                              binding("W", ActionRef::openURL("https://example.com"), "Example", false),
                              binding("X", ActionRef::feature(FeatureID::showHiddenFiles), "hidden", false),
                              binding("T", ActionRef::feature(FeatureID::showHiddenFiles), "hidden too"),
                          });
    BindingStore left(leftFile, true, defaults);
    BindingStore right(rightFile, false, defaults);
    left.bind(",", ActionRef::openFolder("/tmp"), "Temp");
    migrate(left, right);

    EXPECT_EQ(summary(right.bindings()),
              (QStringList{"C /usr/share/applications/gimp.desktop GIMP", "W weather 天气", "I systemMonitor 系统监控",
                           "T toolbox 工具箱", "` folderDock 快捷文件夹"}));
    EXPECT_EQ(left.binding(",")->action, ActionRef::openFolder("/tmp"));
    EXPECT_EQ(setFlags(), flags);
}

TEST_F(RightLayerMigrationsTest, EachMigrationRunsOncePerUser)
{
    BindingStore left(leftFile, true, defaults);
    BindingStore right(rightFile, false, defaults);
    migrate(left, right);
    right.removeBinding("C");
    left.removeBinding(",");
    defaults.remove("didSeedRightWeatherV1");
    right.removeBinding("W");
    migrate(left, right);

    EXPECT_FALSE(right.binding("C"));
    EXPECT_FALSE(left.binding(","));
    ASSERT_TRUE(right.binding("W"));
    EXPECT_EQ(right.binding("W")->action, ActionRef::feature(FeatureID::weather));
}

TEST_F(RightLayerMigrationsTest, AStoreHoldingAnUnreadableFileIsNotMigratedAndItsFlagsStayUnset)
{
    struct Case {
        const char *name;
        bool leftUnreadable;
        bool rightUnreadable;
        QStringList flagsSet;
    };
    const Case cases[] = {
        {"left", true, false,
         {"didSeedRightCalendarV1", "didSeedRightWeatherV1", "didSeedRightSystemMonitorV1", "didSeedRightToolboxV1",
          "didSeedRightFolderDockV1"}},
        {"right", false, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &flag : flags)
            defaults.remove(flag);
        QDir(QFileInfo(leftFile).path()).removeRecursively();
        QDir().mkpath(QFileInfo(leftFile).path());
        // A folder in the file's place cannot be read.
        if (c.leftUnreadable) {
            ASSERT_TRUE(QDir().mkpath(leftFile));
        }
        if (c.rightUnreadable) {
            ASSERT_TRUE(QDir().mkpath(rightFile));
        }
        LogCapture log;
        BindingStore left(leftFile, true, defaults);
        BindingStore right(rightFile, false, defaults);
        const QStringList rightBefore = summary(right.bindings());
        migrate(left, right);

        EXPECT_EQ(setFlags(), c.flagsSet);
        EXPECT_FALSE(left.binding(","));
        EXPECT_EQ(left.holdsUnreadableFile(), c.leftUnreadable);
        EXPECT_EQ(right.holdsUnreadableFile(), c.rightUnreadable);
        if (c.rightUnreadable) {
            EXPECT_EQ(summary(right.bindings()), rightBefore);
        }
        EXPECT_TRUE(log.errors().contains(
            QStringLiteral("binding: didMoveHiddenFilesLeftV1 postponed: ")
            + (c.leftUnreadable ? QStringLiteral("bindings.json") : QStringLiteral("bindings-rightOption.json"))
            + QStringLiteral(" could not be read")));
    }
}

TEST_F(RightLayerMigrationsTest, LostPreferencesLeaveBothLayersAsTheUserSetThem)
{
    const QList<Binding> mineLeft{binding("A", ActionRef::openURL("https://example.org"), "Example"),
                                  binding(",", ActionRef::openFolder("/srv"), "Srv", false)};
    const QList<Binding> mineRight{binding("T", ActionRef::feature(FeatureID::showHiddenFiles), "hidden"),
                                   binding("W", ActionRef::openURL("https://example.com"), "Example", false)};
    writeLayer(leftFile, mineLeft);
    writeLayer(rightFile, mineRight);
    LogCapture log;
    BindingStore left(leftFile, true, defaults);
    BindingStore right(rightFile, false, defaults);
    migrate(left, right);

    EXPECT_EQ(left.bindings(), mineLeft);
    EXPECT_EQ(right.bindings(), mineRight);
    EXPECT_FALSE(QFile::exists(leftFile + ".bak"));
    EXPECT_FALSE(QFile::exists(rightFile + ".bak"));
    EXPECT_EQ(setFlags(), flags);
    EXPECT_TRUE(log.errors().contains("binding: right-layer migrations skipped: bindings-rightOption.json exists but the "
                                      "migration flags are gone (the preferences were lost or reset), so they would "
                                      "replace keys the user has set"))
        << log.errors().join('\n').toStdString();
}
