#include "Platform/Files/FileQuarantine.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/SaveBatch.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using tavrix::platform::FileQuarantine;
using tavrix::platform::Preferences;
using tavrix::platform::SaveBatch;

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
        // U+FEFF starting a key or a text is an ordinary character.
        preferences.set(QChar(0xFEFF) + QStringLiteral("key"), QChar(0xFEFF) + QStringLiteral("text"));
        preferences.set("marks", QStringList{QString(QChar(0xFEFF)), QChar(0xFEFF) + QStringLiteral("b")});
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
    EXPECT_EQ(reloaded.stringValue(QChar(0xFEFF) + QStringLiteral("key")), QChar(0xFEFF) + QStringLiteral("text"));
    EXPECT_EQ(reloaded.stringListValue("marks"), (QStringList{QString(QChar(0xFEFF)), QChar(0xFEFF) + QStringLiteral("b")}));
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

namespace {

QByteArray onDisk()
{
    QFile file(preferencesPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

int failWith(int error)
{
    errno = error;
    return -1;
}

} // namespace

TEST(Preferences, SaysWhereAnUnreadableFileWasKept)
{
    QDir().mkpath(QFileInfo(preferencesPath()).path());
    for (const QByteArray &bytes : {QByteArray(""), QByteArray("{\"a\" : {\"type\" : \"double\", \"value\" : 1e400}}"),
                                    QByteArray("{\"a\" : \"\xff\"}"), QByteArray("[]")}) {
        QFile file(preferencesPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        Preferences preferences(preferencesPath());
        ASSERT_TRUE(preferences.unreadable().has_value()) << bytes.toStdString();
        ASSERT_TRUE(preferences.unreadable()->keptAs.has_value());
        QFile kept(*preferences.unreadable()->keptAs);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
        EXPECT_FALSE(QFile::exists(preferencesPath()));
    }
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{}");
    file.close();
    EXPECT_FALSE(Preferences(preferencesPath()).unreadable().has_value());
}

TEST(Preferences, AnUnreadableFileThatCannotBeMovedIsNeverWrittenOver)
{
    QDir().mkpath(QFileInfo(preferencesPath()).path());
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    const FileQuarantine::Calls previous = FileQuarantine::replaceCalls(
        {[](const char *, const char *) { return failWith(EINVAL); }, [](const char *, const char *) { return failWith(EPERM); }});
    Preferences preferences(preferencesPath());
    FileQuarantine::restore(previous);

    ASSERT_TRUE(preferences.unreadable().has_value());
    EXPECT_FALSE(preferences.unreadable()->keptAs.has_value());
    EXPECT_EQ(preferences.unreadable()->whyNotMoved, QStringLiteral("Operation not permitted"));
    preferences.set("fresh", true);
    EXPECT_EQ(preferences.boolValue("fresh"), std::optional<bool>(true));
    EXPECT_EQ(onDisk(), QByteArray("{not json"));
    ASSERT_TRUE(preferences.saveState().failing());
    EXPECT_TRUE(preferences.saveState().reason().contains("could not be moved aside")) << preferences.saveState().reason().toStdString();
}

TEST(SaveBatch, ChangesInsideABatchAreWrittenOnceWhenTheOutermostBatchEnds)
{
    Preferences preferences(preferencesPath());
    int writes = 0;
    {
        const SaveBatch outer;
        preferences.set("a", true);
        {
            const SaveBatch inner;
            preferences.set("b", qint64(2));
        }
        EXPECT_EQ(onDisk(), QByteArray("<absent>")) << "an inner batch's end writes nothing";
        preferences.remove("a");
        SaveBatch::request(&preferences, [&] { ++writes; });
        auto gone = std::make_unique<QObject>();
        SaveBatch::request(gone.get(), [&] { writes += 100; });
        gone.reset();
    }
    // The last request of an owner replaces its earlier ones; an owner that is gone is skipped.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(onDisk(), QByteArray("<absent>"));
    SaveBatch::request(&preferences, [&] { ++writes; });
    EXPECT_EQ(writes, 2) << "outside a batch a save runs at once";

    {
        const SaveBatch batch;
        preferences.set("a", true);
        preferences.set("b", qint64(3));
    }
    const Preferences reread(preferencesPath());
    EXPECT_EQ(reread.boolValue("a"), std::optional<bool>(true));
    EXPECT_EQ(reread.intValue("b"), std::optional<qint64>(3));
}

namespace {

void writePreferences(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(preferencesPath()).path());
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// An entry written by a newer version or edited by hand is no value here, but it is not lost.
TEST(Preferences, EntriesItCannotReadAreWrittenBackAsTheyStandUntilSet)
{
    writePreferences(R"({"flag": {"type": "bool", "value": true},
                         "when": {"type": "date", "value": "2030-01-01T00:00:00Z"},
                         "count": {"type": "int", "value": "many"},
                         "bare": [1, {"deep": null}]})");
    Preferences preferences(preferencesPath());
    EXPECT_EQ(preferences.notUnderstoodKeys(), (QStringList{"bare", "count", "when"}));
    EXPECT_FALSE(preferences.unreadable().has_value());
    EXPECT_FALSE(preferences.contains("when"));
    EXPECT_EQ(preferences.boolValue("flag"), std::optional<bool>(true));

    preferences.set("fresh", qint64(1));
    nlohmann::json written = nlohmann::json::parse(onDisk().toStdString());
    EXPECT_EQ(written["when"], nlohmann::json({{"type", "date"}, {"value", "2030-01-01T00:00:00Z"}}));
    EXPECT_EQ(written["count"], nlohmann::json({{"type", "int"}, {"value", "many"}}));
    EXPECT_EQ(written["bare"], nlohmann::json::parse(R"([1, {"deep": null}])"));
    EXPECT_EQ(written["fresh"], nlohmann::json({{"type", "int"}, {"value", 1}}));

    preferences.set("count", qint64(3));
    preferences.remove("bare");
    EXPECT_EQ(preferences.notUnderstoodKeys(), QStringList{"when"});
    written = nlohmann::json::parse(onDisk().toStdString());
    EXPECT_EQ(written["count"], nlohmann::json({{"type", "int"}, {"value", 3}}));
    EXPECT_FALSE(written.contains("bare"));
    EXPECT_EQ(Preferences(preferencesPath()).notUnderstoodKeys(), QStringList{"when"});
}

// A whole double read back as an integer would be another entry.
TEST(Preferences, UnreadEntriesKeepTheirNumbersTypes)
{
    writePreferences(R"({"future": {"type": "colour", "value": [1e3, 2.5, 7, -0.0]}, "scale": {"type": "double", "value": 2.0}})");
    const QStringList unread = Preferences(preferencesPath()).notUnderstoodKeys();
    Preferences preferences(preferencesPath());
    preferences.set("fresh", true);
    const nlohmann::json written = nlohmann::json::parse(onDisk().toStdString());
    const nlohmann::json &numbers = written["future"]["value"];
    EXPECT_TRUE(numbers[0].is_number_float()) << numbers.dump();
    EXPECT_TRUE(numbers[1].is_number_float());
    EXPECT_TRUE(numbers[2].is_number_integer());
    EXPECT_TRUE(numbers[3].is_number_float());
    EXPECT_TRUE(written["scale"]["value"].is_number_float());
    Preferences reread(preferencesPath());
    EXPECT_EQ(reread.notUnderstoodKeys(), unread);
    EXPECT_EQ(reread.doubleValue("scale"), std::optional<double>(2.0));
}

TEST(Preferences, AFailedWriteIsAnnouncedOnceUntilAWriteSucceeds)
{
    const QString folder = QFileInfo(preferencesPath()).path();
    QDir().mkpath(folder);
    Preferences preferences(preferencesPath());
    QSignalSpy failed(&preferences.saveState(), &tavrix::platform::SaveState::failed);
    ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
    {
        QFile obstacle(folder);
        ASSERT_TRUE(obstacle.open(QIODevice::WriteOnly));
    }
    preferences.set("a", true);
    preferences.set("b", true);
    EXPECT_EQ(failed.count(), 1);
    ASSERT_TRUE(preferences.saveState().failing());
    EXPECT_TRUE(preferences.saveState().reason().contains("Not a directory")) << preferences.saveState().reason().toStdString();
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + ".away", folder));
    preferences.set("c", true);
    EXPECT_FALSE(preferences.saveState().failing());
    EXPECT_EQ(Preferences(preferencesPath()).boolValue("a"), std::optional<bool>(true)) << "the next write carried every change";
    ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
    {
        QFile obstacle(folder);
        ASSERT_TRUE(obstacle.open(QIODevice::WriteOnly));
    }
    preferences.set("d", true);
    EXPECT_EQ(failed.count(), 2) << "a failure after a success is announced again";
    QFile::remove(folder);
    QDir().rename(folder + ".away", folder);
}

// A stray huge file would keep the start busy and a FIFO would block it: neither is read.
TEST(Preferences, AFileOverTheLimitOrNotARegularFileIsKeptAsideUnread)
{
    writePreferences("{}");
    ASSERT_EQ(::truncate(QFile::encodeName(preferencesPath()).constData(), Preferences::maxFileBytes + 1), 0);
    Preferences large(preferencesPath());
    ASSERT_TRUE(large.unreadable().has_value());
    EXPECT_EQ(large.unreadable()->problem, QStringLiteral("too large (%1 bytes, limit %2 bytes)")
                                               .arg(Preferences::maxFileBytes + 1)
                                               .arg(Preferences::maxFileBytes));
    ASSERT_TRUE(large.unreadable()->keptAs.has_value());
    EXPECT_EQ(QFileInfo(*large.unreadable()->keptAs).size(), Preferences::maxFileBytes + 1);

    ASSERT_EQ(::mkfifo(QFile::encodeName(preferencesPath()).constData(), 0600), 0);
    Preferences fifo(preferencesPath());
    ASSERT_TRUE(fifo.unreadable().has_value());
    EXPECT_EQ(fifo.unreadable()->problem, QStringLiteral("not a regular file (a FIFO)"));
    ASSERT_TRUE(fifo.unreadable()->keptAs.has_value());
    EXPECT_FALSE(QFile::exists(preferencesPath()));
    fifo.set("fresh", true);
    EXPECT_EQ(Preferences(preferencesPath()).boolValue("fresh"), std::optional<bool>(true));
}
