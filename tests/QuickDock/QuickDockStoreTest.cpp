#include "DAVev/QuickDock/QuickDockDocument.h"
#include "DAVev/QuickDock/QuickDockStore.h"
#include "DAVev/Routing/Launcher.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::RunningApplication;
using tavrix::test::FakeWorkspace;
using tavrix::test::LogCapture;
using tavrix::test::TestHome;

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList paths(const QList<QuickDockItem> &items)
{
    QStringList out;
    for (const QuickDockItem &item : items)
        out << item.path;
    return out;
}

class QuickDockStoreTest : public ::testing::Test {
protected:
    FakeWorkspace workspace;
    Launcher launcher{workspace};
    LogCapture log;

    std::unique_ptr<QuickDockStore> store(QuickDockKind kind = QuickDockKind::apps)
    {
        return std::make_unique<QuickDockStore>(kind, launcher);
    }
};

} // namespace

TEST(QuickDockItem, NamesAndIdentity)
{
    struct Case {
        const char *path;
        const char *name;
    };
    const Case cases[] = {
        {"/usr/share/applications/org.gnome.Calculator.desktop", "org.gnome.Calculator"},
        {"/opt/Tools/Calc.DESKTOP", "Calc.DESKTOP"},
        {"/home/me/Projects/site.v2", "site.v2"},
        {"/home/me/Projects/", "Projects"},
        {"/", "/"},
    };
    for (const Case &item : cases)
        EXPECT_EQ(QuickDockItem{QString::fromUtf8(item.path)}.name(), QString::fromUtf8(item.name)) << item.path;
    EXPECT_EQ(QuickDockItem{QStringLiteral("/a")}, QuickDockItem{QStringLiteral("/a")});
    EXPECT_EQ(QuickDockItem{QStringLiteral("/a")}.id(), QStringLiteral("/a"));
    EXPECT_TRUE(QuickDockItem{TestHome::path()}.exists());
    EXPECT_FALSE(QuickDockItem{TestHome::path() + QStringLiteral("/gone")}.exists());
}

TEST(QuickDockItem, DecodesOnlyArraysOfObjectsWithAStringPath)
{
    struct Case {
        const char *json;
        std::optional<QStringList> paths;
    };
    const Case cases[] = {
        {"[]", QStringList{}},
        {R"([{"path":"\/a"},{"path":"/b","extra":1},{"path":"\/a"}])", QStringList{"/a", "/b", "/a"}},
        {R"({"path":"/a"})", std::nullopt},
        {R"([{"path":1}])", std::nullopt},
        {R"([{"name":"/a"}])", std::nullopt},
        {R"(["/a"])", std::nullopt},
        {"[", std::nullopt},
    };
    for (const Case &item : cases) {
        const auto items = QuickDockDocument::decode(item.json);
        EXPECT_EQ(items.has_value(), item.paths.has_value()) << item.json;
        if (items && item.paths) {
            EXPECT_EQ(paths(*items), *item.paths) << item.json;
        }
    }
}

TEST_F(QuickDockStoreTest, EachDockKeepsItsOwnFile)
{
    EXPECT_EQ(store(QuickDockKind::apps)->fileURL(), TestHome::dataFolder() + QStringLiteral("/app-dock.json"));
    EXPECT_EQ(store(QuickDockKind::folders)->fileURL(), TestHome::dataFolder() + QStringLiteral("/folder-dock.json"));
}

TEST_F(QuickDockStoreTest, AddAppendsOnceAndWritesCompactJson)
{
    auto dock = store();
    QSignalSpy changes(dock.get(), &QuickDockStore::itemsChanged);
    EXPECT_FALSE(QFile::exists(dock->fileURL())) << "loading writes nothing";

    dock->add(QStringLiteral("/usr/share/applications/a.desktop"));
    EXPECT_EQ(read(dock->fileURL()), QByteArray(R"([{"path":"\/usr\/share\/applications\/a.desktop"}])"));
    EXPECT_EQ(QFile(dock->fileURL()).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    dock->add(QStringLiteral("/usr/share/applications/a.desktop"));
    EXPECT_EQ(changes.count(), 1) << "a duplicate changes nothing";
    EXPECT_FALSE(QFile::exists(dock->fileURL() + QStringLiteral(".bak"))) << "and writes nothing";

    dock->add(QStringLiteral("/opt/b.desktop"));
    EXPECT_EQ(read(dock->fileURL()),
              QByteArray(R"([{"path":"\/usr\/share\/applications\/a.desktop"},{"path":"\/opt\/b.desktop"}])"));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(paths(store()->items()), (QStringList{"/usr/share/applications/a.desktop", "/opt/b.desktop"}));
}

// A dock that cannot be written keeps its change, says so once, and a retry writes it whole.
TEST_F(QuickDockStoreTest, AFailedWriteKeepsTheChangeAndARetryWritesIt)
{
    auto dock = store(QuickDockKind::folders);
    QSignalSpy failed(&dock->saveState(), &platform::SaveState::failed);
    {
        const test::BlockedDataFolder blocked;
        dock->add(QStringLiteral("/home/one"));
        dock->add(QStringLiteral("/home/two"));
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(dock->saveState().name(), QStringLiteral("folder-dock.json"));
        dock->saveState().writeAgain();
        EXPECT_TRUE(dock->saveState().failing());
    }
    EXPECT_EQ(paths(dock->items()), (QStringList{"/home/one", "/home/two"}));
    EXPECT_EQ(read(dock->fileURL()), QByteArray("<none>"));
    dock->saveState().writeAgain();
    EXPECT_FALSE(dock->saveState().failing());
    EXPECT_EQ(paths(store(QuickDockKind::folders)->items()), (QStringList{"/home/one", "/home/two"}));
}

TEST_F(QuickDockStoreTest, RemoveTakesEveryCopyAndAlwaysWrites)
{
    write(QuickDockStore::dataFile(QuickDockKind::folders), R"([{"path":"/a"},{"path":"/b"},{"path":"/a"}])");
    auto dock = store(QuickDockKind::folders);
    EXPECT_EQ(paths(dock->items()), (QStringList{"/a", "/b", "/a"}));
    QSignalSpy changes(dock.get(), &QuickDockStore::itemsChanged);

    dock->remove(QStringLiteral("/a"));
    EXPECT_EQ(paths(dock->items()), QStringList{"/b"});
    EXPECT_EQ(read(dock->fileURL()), QByteArray(R"([{"path":"\/b"}])"));

    QFile::remove(dock->fileURL() + QStringLiteral(".bak"));
    dock->remove(QStringLiteral("/nowhere"));
    EXPECT_EQ(changes.count(), 2) << "published as changed even when nothing went";
    EXPECT_EQ(read(dock->fileURL()), QByteArray(R"([{"path":"\/b"}])"));
    EXPECT_EQ(read(dock->fileURL() + QStringLiteral(".bak")), QByteArray(R"([{"path":"\/b"}])")) << "rewritten";
}

TEST_F(QuickDockStoreTest, MovePutsTheDraggedItemJustBeforeItsTarget)
{
    struct Case {
        const char *dragged;
        const char *target;
        const char *order; // nullptr: no change and no write
    };
    const Case cases[] = {
        {"A", "C", "BACD"}, {"D", "B", "ADBC"}, {"A", "B", "ABCD"}, {"B", "A", "BACD"}, {"A", "D", "BCAD"},
        {"C", "A", "CABD"}, {"D", "A", "DABC"}, {"B", "D", "ACBD"}, {"A", "X", "BCDA"}, {"D", "X", "ABCD"},
        {"A", "A", nullptr}, {"X", "A", nullptr},
    };
    for (const Case &item : cases) {
        const QString file = QuickDockStore::dataFile(QuickDockKind::apps);
        write(file, R"([{"path":"A"},{"path":"B"},{"path":"C"},{"path":"D"}])");
        QFile::remove(file + QStringLiteral(".bak"));
        auto dock = store();
        QSignalSpy changes(dock.get(), &QuickDockStore::itemsChanged);
        dock->move(QString::fromLatin1(item.dragged), QString::fromLatin1(item.target));

        const QString expected = QString::fromLatin1(item.order ? item.order : "ABCD");
        QString order;
        for (const QString &path : paths(dock->items()))
            order += path;
        EXPECT_EQ(order, expected) << item.dragged << " before " << item.target;
        EXPECT_EQ(changes.count(), item.order ? 1 : 0) << item.dragged << " before " << item.target;
        EXPECT_EQ(QFile::exists(file + QStringLiteral(".bak")), item.order != nullptr) << "written";
        QString written;
        for (const QString &path : paths(*QuickDockDocument::decode(read(file))))
            written += path;
        EXPECT_EQ(written, expected);
    }
}

TEST_F(QuickDockStoreTest, AnUnusableFileGivesAnEmptyDock)
{
    const QString file = QuickDockStore::dataFile(QuickDockKind::apps);
    write(file, "[]");
    EXPECT_TRUE(store()->items().isEmpty());

    write(file, R"([{"name":"/a"}])");
    EXPECT_TRUE(store()->items().isEmpty());
    EXPECT_FALSE(QFile::exists(file)) << "moved aside as the stores do";
    EXPECT_EQ(QDir(TestHome::dataFolder()).entryList({QStringLiteral("app-dock.json.corrupt-*")}).size(), 1);
}

TEST_F(QuickDockStoreTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    // A folder where the document should be: it exists but does not read as a file.
    const QString file = QuickDockStore::dataFile(QuickDockKind::apps);
    ASSERT_TRUE(QDir().mkpath(file));
    write(file + QStringLiteral("/keep.txt"), "the user's bytes");

    auto dock = store();
    EXPECT_TRUE(dock->items().isEmpty());
    EXPECT_TRUE(QFileInfo(file).isDir()) << "loading leaves it alone";
    EXPECT_TRUE(log.errors().contains(QStringLiteral("store: app-dock.json present but unreadable — not reseeding")));

    dock->add(QStringLiteral("/opt/a.desktop"));
    EXPECT_EQ(read(file), QByteArray(R"([{"path":"\/opt\/a.desktop"}])"));
    const QStringList kept = QDir(TestHome::dataFolder()).entryList({QStringLiteral("app-dock.json.corrupt-*")});
    ASSERT_EQ(kept.size(), 1) << "the unreadable document is kept aside";
    EXPECT_EQ(read(TestHome::dataFolder() + QLatin1Char('/') + kept.front() + QStringLiteral("/keep.txt")),
              QByteArray("the user's bytes"));
}

TEST_F(QuickDockStoreTest, AnUnreadableFileWithABackupServesTheBackup)
{
    const QString file = QuickDockStore::dataFile(QuickDockKind::folders);
    ASSERT_TRUE(QDir().mkpath(file));
    write(file + QStringLiteral(".bak"), R"([{"path":"/srv"}])");
    auto dock = store(QuickDockKind::folders);
    EXPECT_EQ(paths(dock->items()), QStringList{"/srv"});
    EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST_F(QuickDockStoreTest, OpeningFollowsTheKindAndNeverToggles)
{
    const QString entry = TestHome::path() + QStringLiteral("/Calc.desktop");
    workspace.entries[entry] = {QStringLiteral("Calc"), entry, QStringLiteral("Calc"), {}};

    auto apps = store(QuickDockKind::apps);
    apps->open(QuickDockItem{entry});
    workspace.running = {RunningApplication{77, QStringLiteral("Calc"), {}, {}, {}, true}};
    apps->open(QuickDockItem{entry});
    apps->open(QuickDockItem{TestHome::path()}); // whatever is there, the application dock launches it

    auto folders = store(QuickDockKind::folders);
    folders->open(QuickDockItem{QStringLiteral("/srv/share")});
    workspace.fileManagerError = QStringLiteral("no file manager");
    folders->open(QuickDockItem{QStringLiteral("/srv/share")});

    EXPECT_EQ(workspace.journal, (QStringList{QStringLiteral("launch ") + entry, QStringLiteral("activate 77"),
                                              QStringLiteral("launch ") + TestHome::path(), QStringLiteral("show folder /srv/share"),
                                              QStringLiteral("show folder /srv/share"), QStringLiteral("open /srv/share")}));
    EXPECT_TRUE(log.entries().empty()) << "opening logs nothing";
}
