#include "Platform/Runtime/Preferences.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>

using tavrix::platform::Preferences;

namespace {

QString preferencesPath()
{
    return tavrix::test::TestHome::path() + QStringLiteral("/.config/Tavrix/preferences.json");
}

} // namespace

TEST(Preferences, DefaultPathFollowsXdgConfigHome)
{
    EXPECT_EQ(Preferences::defaultPath(), preferencesPath());
}

TEST(Preferences, AbsentIsDistinctFromFalseAndZero)
{
    Preferences preferences(preferencesPath());
    EXPECT_FALSE(preferences.boolValue("flag").has_value());
    EXPECT_FALSE(preferences.intValue("count").has_value());
    preferences.set("flag", false);
    preferences.set("count", qint64(0));
    EXPECT_EQ(preferences.boolValue("flag"), std::optional<bool>(false));
    EXPECT_EQ(preferences.intValue("count"), std::optional<qint64>(0));
    EXPECT_TRUE(preferences.boolOr("missing", true));
}

TEST(Preferences, AValueOfAnotherTypeReadsAsAbsent)
{
    Preferences preferences(preferencesPath());
    preferences.set("k", QStringLiteral("true"));
    EXPECT_FALSE(preferences.boolValue("k").has_value());
    EXPECT_FALSE(preferences.intValue("k").has_value());
    EXPECT_EQ(preferences.stringValue("k"), std::optional<QString>(QStringLiteral("true")));
    preferences.set("n", qint64(3));
    EXPECT_FALSE(preferences.doubleValue("n").has_value());
    preferences.set("d", 3.0);
    EXPECT_FALSE(preferences.intValue("d").has_value());
}

TEST(Preferences, EveryTypeSurvivesAReload)
{
    {
        Preferences preferences(preferencesPath());
        preferences.set("b", true);
        preferences.set("i", qint64(-9007199254740993));
        preferences.set("d", 0.1);
        preferences.set("s", QStringLiteral("面板 / panel"));
        preferences.set("data", QByteArray("\x00\xff\x10", 3));
        preferences.set("list", QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")});
        preferences.set("gone", true);
        preferences.remove("gone");
    }
    Preferences reloaded(preferencesPath());
    EXPECT_EQ(reloaded.boolValue("b"), std::optional<bool>(true));
    EXPECT_EQ(reloaded.intValue("i"), std::optional<qint64>(-9007199254740993));
    EXPECT_EQ(reloaded.doubleValue("d"), std::optional<double>(0.1));
    EXPECT_EQ(reloaded.stringValue("s"), std::optional<QString>(QStringLiteral("面板 / panel")));
    EXPECT_EQ(reloaded.dataValue("data"), std::optional<QByteArray>(QByteArray("\x00\xff\x10", 3)));
    EXPECT_EQ(reloaded.stringListValue("list"), std::optional<QStringList>(QStringList{"a", "", "c"}));
    EXPECT_FALSE(reloaded.contains("gone"));
}

TEST(Preferences, WritesOwnerOnlyAndLeavesNoTemporaryFiles)
{
    Preferences preferences(preferencesPath());
    preferences.set("x", true);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(preferencesPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const QStringList entries = QDir(QFileInfo(preferencesPath()).path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList{QStringLiteral("preferences.json")});
}

TEST(Preferences, AnnouncesEachChangedKey)
{
    Preferences preferences(preferencesPath());
    QSignalSpy spy(&preferences, &Preferences::changed);
    preferences.set("a", true);
    preferences.remove("a");
    preferences.remove("never-set");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("a"));
}

TEST(Preferences, AnUnreadableFileIsKeptAsideNotOverwritten)
{
    QDir().mkpath(QFileInfo(preferencesPath()).path());
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();

    Preferences preferences(preferencesPath());
    EXPECT_FALSE(preferences.contains("anything"));
    preferences.set("fresh", true);
    const QStringList aside = QDir(QFileInfo(preferencesPath()).path()).entryList({QStringLiteral("preferences.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(preferencesPath()).path() + QLatin1Char('/') + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{not json"));
}
