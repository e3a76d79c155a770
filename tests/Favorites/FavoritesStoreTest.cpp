#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/SafeStore.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace tavrix;

namespace {

class FavoritesStoreTest : public ::testing::Test {
protected:
    static QString path() { return AppPaths::favoritesStoreFile(); }
    static void put(const QString &name, const QByteArray &bytes)
    {
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    static nlohmann::json stored()
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return nlohmann::json::parse(file.readAll().toStdString());
    }
    static QStringList urls(const FavoritesStore &store)
    {
        QStringList out;
        for (const Favorite &favorite : store.favorites())
            out << favorite.url;
        return out;
    }
    static QByteArray documentWith(const char *favoriteJson)
    {
        return QByteArray(R"({"favorites":[)") + favoriteJson + R"(],"groups":["Work"]})";
    }
    static constexpr const char *complete =
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","url":"https://a.example","title":"A","group":"Work","pinned":true,"createdAt":12.5})";
};

TEST(FavoritesNormalizedURL, KeepsPathQueryAndUserAndLowersOnlySchemeAndHost)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {" HTTPS://Example.COM/Path/ ", "https://example.com/Path"},
        {"MyHost/Page/", "myhost/page"},
        {"mailto:A@B.org", "mailto:a@b.org"},
        {"file:///Home/X/", "file:///Home/X"},
        {"https://Ex.com/a b", "https://ex.com/a b"},
        {"HTTPS://Example.COM", "https://example.com"},
        {"HTTPS://Example.COM/", "https://example.com"},
        {"HTTPS://Example.COM//", "https://example.com"},
        {"https://User:PW@Host.COM:8080/A?Q=B#F", "https://User:PW@host.com:8080/A?Q=B#F"},
        {"//Host.COM/A", "//host.com/A"},
        {"https://[FE80::1]:443/P", "https://[fe80::1]:443/P"},
        {"https://Host.com/%7Euser/%C3%A9", "https://host.com/%7Euser/%C3%A9"},
        {"https://Host.com/%zz/A", "https://host.com/%zz/a"},
        {"https://Host.com:80x/A", "https://host.com:80x/a"},
        {"https://H\u00d6ST.com/A", "https://h\u00f6st.com/a"},
        {"1ab://Host/A", "1ab://host/a"},
        {"\t\n", ""},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(FavoritesStore::normalizedURL(QString::fromUtf8(entry.in)), QString::fromUtf8(entry.out)) << entry.in;
}

TEST_F(FavoritesStoreTest, AddTrimsRefusesBlankAndDuplicatesAndPutsTheNewestFirst)
{
    FavoritesStore store;
    EXPECT_EQ(store.add("   ", "t", ""), BookmarkAddResult::empty);
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(store.add("  https://Example.com/Path  ", "  Title  ", "Work"), BookmarkAddResult::added);
    const struct {
        const char *url;
        BookmarkAddResult result;
    } attempts[] = {
        {"HTTPS://EXAMPLE.COM/Path", BookmarkAddResult::duplicate},
        {"https://example.com/Path///", BookmarkAddResult::duplicate},
        {" https://example.com/Path ", BookmarkAddResult::duplicate},
        {"https://example.com/path", BookmarkAddResult::added},
        {"MyHost/A", BookmarkAddResult::added},
        {"MYHOST/a", BookmarkAddResult::duplicate},
    };
    for (const auto &attempt : attempts)
        EXPECT_EQ(store.add(attempt.url, "", ""), attempt.result) << attempt.url;
    EXPECT_EQ(urls(store), (QStringList{"MyHost/A", "https://example.com/path", "https://Example.com/Path"}));
    const Favorite &first = store.favorites().back();
    EXPECT_EQ(first.title, "Title");
    EXPECT_EQ(first.group, "Work");
    EXPECT_FALSE(first.pinned);
    EXPECT_FALSE(first.cloudId);
    EXPECT_EQ(store.groups(), QStringList{"Work"});
    EXPECT_TRUE(store.contains(" https://EXAMPLE.com/Path/ "));
}

TEST_F(FavoritesStoreTest, EachChangeIsAnnouncedOncePerList)
{
    FavoritesStore store(FavoritesStore::Storage::inMemory);
    QSignalSpy favorites(&store, &FavoritesStore::favoritesChanged);
    QSignalSpy groups(&store, &FavoritesStore::groupsChanged);
    store.add("a.example", "", "Work");
    EXPECT_EQ(favorites.count(), 1);
    EXPECT_EQ(groups.count(), 1);
    store.add("b.example", "", "Work");
    EXPECT_EQ(favorites.count(), 2);
    EXPECT_EQ(groups.count(), 1);
    store.importing({{"c.example", "", "New"}, {"d.example", "", "Other"}});
    EXPECT_EQ(favorites.count(), 3);
    EXPECT_EQ(groups.count(), 2);
    store.togglePin(QUuid::createUuid());
    store.importing({{"c.example", "", ""}});
    EXPECT_EQ(favorites.count(), 3);
    store.replace({}, {});
    EXPECT_EQ(favorites.count(), 4);
    EXPECT_EQ(groups.count(), 3);
}

TEST_F(FavoritesStoreTest, GroupsAreExactNamesAndEditsFollowTheRules)
{
    FavoritesStore store(FavoritesStore::Storage::inMemory);
    EXPECT_FALSE(store.createGroup("  "));
    EXPECT_TRUE(store.createGroup(" Work "));
    EXPECT_FALSE(store.createGroup("Work"));
    EXPECT_TRUE(store.createGroup("Home"));
    store.add("a.example", "", "Work");
    store.add("b.example", "", "Work");
    store.add("c.example", "", "");
    store.renameGroup("Work", " Home ");
    EXPECT_EQ(store.groups(), (QStringList{"Work", "Home"}));
    store.renameGroup("Work", " Office ");
    EXPECT_EQ(store.groups(), (QStringList{"Office", "Home"}));
    EXPECT_EQ(store.favorites().at(1).group, "Office");
    EXPECT_EQ(store.favorites().at(2).group, "Office");

    store.deleteGroup("Office");
    EXPECT_EQ(store.groups(), QStringList{"Home"});
    EXPECT_EQ(urls(store).size(), 3);
    EXPECT_EQ(store.favorites().at(2).group, "");

    store.move(store.favorites().at(0).id, "Gone");
    store.move(store.favorites().at(1).id, "Gone");
    EXPECT_EQ(store.groups(), (QStringList{"Home", "Gone"}));
    store.deleteGroupAndBookmarks("Gone");
    EXPECT_EQ(urls(store), QStringList{"a.example"});
    EXPECT_EQ(store.groups(), QStringList{"Home"});
    EXPECT_FALSE(store.contains("b.example"));
}

TEST_F(FavoritesStoreTest, PinUpdateAndRemoveTouchOnlyTheirFavourite)
{
    FavoritesStore store(FavoritesStore::Storage::inMemory);
    store.add("a.example", "A", "");
    store.add("b.example", "B", "");
    const QUuid b = store.favorites().at(0).id;
    store.togglePin(b);
    EXPECT_TRUE(store.favorites().at(0).pinned);
    store.update(b, "   ", "ignored");
    EXPECT_EQ(store.favorites().at(0).url, "b.example");
    store.update(b, " a.example/ ", " A2 ");
    EXPECT_EQ(store.favorites().at(0).url, "a.example/");
    EXPECT_EQ(store.favorites().at(0).title, "A2");
    EXPECT_EQ(store.add("c.example", "", ""), BookmarkAddResult::added);
    EXPECT_FALSE(store.contains("b.example"));
    store.remove(b);
    EXPECT_EQ(urls(store), (QStringList{"c.example", "a.example"}));
    EXPECT_TRUE(store.contains("A.example"));
    store.clearAll();
    EXPECT_TRUE(store.favorites().isEmpty());
    EXPECT_TRUE(store.groups().isEmpty());
}

TEST_F(FavoritesStoreTest, ImportAddsInReverseSkipsRepeatsAndWritesOnlyWhenItAdded)
{
    FavoritesStore store;
    store.add("https://keep.example/", "", "");
    const auto counts = store.importing({{" https://a.example ", " A ", "News"},
                                         {"https://B.example", "B", ""},
                                         {"https://a.example/", "again", "Other"},
                                         {"HTTPS://KEEP.example", "", ""},
                                         {"  ", "", ""},
                                         {"https://c.example", "C", "News"}});
    EXPECT_EQ(counts, (FavoritesStore::ImportCounts{3, 3}));
    EXPECT_EQ(urls(store), (QStringList{"https://c.example", "https://B.example", "https://a.example", "https://keep.example/"}));
    EXPECT_EQ(store.favorites().at(2).title, "A");
    EXPECT_EQ(store.groups(), QStringList{"News"});

    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    EXPECT_EQ(store.importing({{"https://c.example/", "", ""}, {"", "", ""}}), (FavoritesStore::ImportCounts{0, 2}));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// An import adds only what the store can read back: within the count and the lengths, and
// never so much that the saved document passes the read limit (a 116 MB file of imported
// titles was set aside at the next start, with every favourite in it). Script addresses, which
// never open, are skipped and counted.
TEST_F(FavoritesStoreTest, AnImportAddsOnlyWhatTheStoreCanReadBack)
{
    const auto many = [](int count, const QString &title, const QString &tail = {}) {
        QList<ImportedBookmark> bookmarks;
        for (int i = 0; i < count; ++i)
            bookmarks.append({QStringLiteral("https://h%1.example/").arg(i) + tail, title, ""});
        return bookmarks;
    };
    struct Case {
        const char *name;
        QList<ImportedBookmark> bookmarks;
        int added;
        int refused;
        int scripts;
    };
    const Case cases[] = {
        {"a title too long", {{"https://a.example", QString(FavoritesStore::maxImportedTitleLength + 1, u't'), ""}, {"https://b.example", "B", ""}}, 1, 1, 0},
        {"an address too long", {{"https://a.example/" + QString(FavoritesStore::maxImportedAddressLength, u'p'), "", ""}, {"https://b.example", "", ""}}, 1, 1, 0},
        {"script addresses", {{"javascript:alert(1)", "Bookmarklet", ""}, {" JavaScript:void(0)", "", ""}, {"https://b.example", "", ""}}, 1, 0, 2},
        {"more than the store keeps", many(int(FavoritesStore::maxImportedFavorites) + 2, "t"), int(FavoritesStore::maxImportedFavorites), 2, 0},
        // Each title of control characters is written six bytes a character: some 6 KB a favourite.
        {"more than the file holds", many(12'000, QString(FavoritesStore::maxImportedTitleLength, QChar(1))), -1, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        QFile::remove(SafeStore::backupPath(path()));
        qsizetype kept = 0;
        {
            FavoritesStore store;
            const FavoritesStore::ImportCounts counts = store.importing(c.bookmarks);
            if (c.added >= 0) {
                EXPECT_EQ(counts.added, c.added);
                EXPECT_EQ(counts.refused, c.refused);
            } else {
                EXPECT_GT(counts.added, 10'000);
                EXPECT_GT(counts.refused, 0);
            }
            EXPECT_EQ(counts.scripts, c.scripts);
            EXPECT_EQ(counts.added + counts.skipped + counts.refused, c.bookmarks.size());
            kept = store.favorites().size();
        }
        EXPECT_LE(QFileInfo(path()).size(), FavoritesStore::maxFileBytes);
        EXPECT_EQ(FavoritesStore().favorites().size(), kept) << "the next start reads every favourite back";
    }
}

TEST_F(FavoritesStoreTest, ImportListsNewGroupsOnceInFirstSeenOrderAndKeepsEachAddressWithItsFavourite)
{
    FavoritesStore store(FavoritesStore::Storage::inMemory);
    store.add("https://keep.example", "", "Work");
    store.importing({{"https://a.example", "", "Work"},
                     {"https://b.example", "", "Zeta"},
                     {"https://c.example", "", "Alpha"},
                     {"https://D.example/", "", "Zeta"}});
    EXPECT_EQ(store.groups(), (QStringList{"Work", "Zeta", "Alpha"}));
    EXPECT_EQ(urls(store), (QStringList{"https://D.example/", "https://c.example", "https://b.example", "https://a.example", "https://keep.example"}));

    store.update(store.favorites().at(0).id, "https://e.example", "");
    store.update(store.favorites().at(3).id, "https://f.example", "");
    for (const char *kept : {"https://e.example", "https://c.example", "https://b.example", "https://f.example", "https://keep.example"})
        EXPECT_TRUE(store.contains(kept)) << kept;
    EXPECT_FALSE(store.contains("https://d.example"));
    EXPECT_FALSE(store.contains("https://a.example"));
}

TEST_F(FavoritesStoreTest, DocumentIsCompactUpperCaseOwnerOnlyAndReadsBack)
{
    {
        FavoritesStore store;
        store.add("https://a.example", "A", "Work");
        store.replace({Favorite{QUuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"), QString("srv-1"), "u", "t", "", true, 0.25},
                       store.favorites().at(0)},
                      {"Work", "Empty"});
    }
    QFile raw(path());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_TRUE(bytes.contains(R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF")")) << bytes.toStdString();
    const nlohmann::json document = stored();
    EXPECT_EQ(document["favorites"][0]["cloudId"], "srv-1");
    EXPECT_EQ(document["favorites"][0]["createdAt"], 0.25);
    EXPECT_FALSE(document["favorites"][1].contains("cloudId"));
    EXPECT_EQ(test::modeOf(path()), 0600u);
    EXPECT_EQ(test::modeOf(AppPaths::supportDirectory()), 0700u);

    FavoritesStore again;
    ASSERT_EQ(again.favorites().size(), 2);
    EXPECT_EQ(again.favorites().at(0).cloudId, QString("srv-1"));
    EXPECT_EQ(again.favorites().at(0).createdAt, 0.25);
    EXPECT_TRUE(again.favorites().at(0).pinned);
    EXPECT_FALSE(again.favorites().at(1).cloudId);
    EXPECT_EQ(again.groups(), (QStringList{"Work", "Empty"}));
    EXPECT_TRUE(again.contains("HTTPS://A.example/"));
}

TEST_F(FavoritesStoreTest, ReadingIsStrictAboutKeysTypesAndIds)
{
    const struct {
        QByteArray document;
        bool loads;
    } cases[] = {
        {documentWith(complete), true},
        {documentWith(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","url":"u","title":"","group":"","pinned":false,"createdAt":0,"cloudId":null,"extra":[1]})"), true},
        {documentWith(R"({"id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","url":"u","title":"","group":"","pinned":false,"createdAt":0})"), false},
        {documentWith(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","url":"u","title":"","group":"","createdAt":0})"), false},
        {documentWith(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","url":"u","title":"","group":"","pinned":"yes","createdAt":0})"), false},
        {documentWith(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","url":"u","title":"","group":"","pinned":false,"createdAt":"0"})"), false},
        {documentWith(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","url":"u","title":"","group":"","pinned":false,"createdAt":0,"cloudId":5})"), false},
        {R"({"favorites":[]})", false},
        {R"({"favorites":[],"groups":[1]})", false},
        {R"([])", false},
    };
    for (const auto &entry : cases) {
        QDir(AppPaths::supportDirectory()).removeRecursively();
        put(path(), entry.document);
        FavoritesStore store;
        EXPECT_EQ(!store.favorites().isEmpty(), entry.loads) << entry.document.toStdString();
    }
    put(path(), documentWith(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","url":"u","title":"","group":"","pinned":false,"createdAt":0})"));
    FavoritesStore store;
    EXPECT_EQ(store.favorites().at(0).id, QUuid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    EXPECT_FALSE(store.favorites().at(0).cloudId);
    EXPECT_EQ(store.favorites().at(0).createdAt, 0.0);
}

TEST_F(FavoritesStoreTest, UndecodableDocumentIsQuarantinedAndTheBackupServed)
{
    put(SafeStore::backupPath(path()), documentWith(complete));
    put(path(), R"({"favorites":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"},"groups":[]})");
    test::LogCapture log;
    FavoritesStore store;
    ASSERT_EQ(store.favorites().size(), 1);
    EXPECT_EQ(store.favorites().at(0).url, "https://a.example");
    EXPECT_EQ(QDir(AppPaths::supportDirectory()).entryList({"favorites.json.corrupt-*"}).size(), 1);
    EXPECT_EQ(stored()["favorites"][0]["url"], "https://a.example");
    EXPECT_FALSE(log.errors().isEmpty());
}

// A favourite or a group this version cannot read costs only itself: the rest loads, it is set
// aside in a file beside the store, and every later write keeps it.
TEST_F(FavoritesStoreTest, AFavouriteOrGroupThatDoesNotDecodeIsSetAsideAndKeptByEveryWrite)
{
    const QByteArray unreadable = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FE","url":"u","title":"","group":"","createdAt":0})";
    put(path(), QByteArray(R"({"favorites":[)") + complete + "," + unreadable + R"(],"groups":["Work",7]})");
    test::LogCapture log;
    FavoritesStore store;
    EXPECT_EQ(urls(store), QStringList{"https://a.example"});
    EXPECT_EQ(store.groups(), QStringList{"Work"});
    EXPECT_EQ(store.setAside().count, 2);
    EXPECT_EQ(store.setAside().keptIn, "favorites.json.set-aside");
    EXPECT_TRUE(QDir(AppPaths::supportDirectory()).entryList({"favorites.json.corrupt-*"}).isEmpty());
    QFile aside(path() + ".set-aside");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(nlohmann::json::parse(aside.readAll().toStdString()),
              nlohmann::json::parse(QByteArray(R"({"favorites":[)") + unreadable + R"(],"groups":[7]})"));
    EXPECT_EQ(log.errors().filter("favorites.json: 1 record(s) set aside").size(), 2) << "each list names its own";

    ASSERT_EQ(store.add("https://b.example", "B", "Work"), BookmarkAddResult::added);
    EXPECT_EQ(stored()["favorites"].size(), 3u);
    EXPECT_EQ(stored()["favorites"][2], nlohmann::json::parse(unreadable.toStdString()));
    EXPECT_EQ(stored()["groups"], nlohmann::json::parse(R"(["Work",7])"));
}

TEST_F(FavoritesStoreTest, UnreadableDocumentIsSetAsideBeforeTheFirstWrite)
{
    ASSERT_TRUE(QDir().mkpath(path()));
    put(path() + "/inside", "user data");
    put(SafeStore::backupPath(path()), documentWith(complete));
    FavoritesStore store;
    EXPECT_EQ(store.favorites().size(), 1);
    store.add("https://b.example", "", "");
    EXPECT_EQ(stored()["favorites"].size(), 2u);
    const QStringList aside = QDir(AppPaths::supportDirectory()).entryList({"favorites.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    const QString kept = AppPaths::supportDirectory() + "/" + aside.front();
    EXPECT_TRUE(QFileInfo(kept).isDir());
    QFile inside(kept + "/inside");
    ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
    EXPECT_EQ(inside.readAll(), "user data");
}

TEST_F(FavoritesStoreTest, FailedSaveIsRecordedAndTheChangeKept)
{
    FavoritesStore store;
    const QString file = path();
    {
        test::BlockedDataFolder blocked;
        EXPECT_EQ(store.add("https://a.example", "", ""), BookmarkAddResult::added);
    }
    EXPECT_TRUE(store.saveState().reason().contains("Not a directory")) << store.saveState().reason().toStdString();
    EXPECT_EQ(store.favorites().size(), 1);
    store.add("https://b.example", "", "");
    EXPECT_EQ(stored()["favorites"].size(), 2u);
    EXPECT_EQ(file, path());
}

TEST_F(FavoritesStoreTest, AFailedSaveIsAnnouncedOnceAndWrittenAgainWhenRetried)
{
    FavoritesStore store;
    int announced = 0;
    QObject::connect(&store.saveState(), &platform::SaveState::failed, [&] { ++announced; });
    {
        test::BlockedDataFolder blocked;
        store.add("https://a.example", "", "");
        store.add("https://b.example", "", "");
        store.saveState().writeAgain();
        EXPECT_TRUE(store.saveState().failing());
    }
    EXPECT_EQ(announced, 1) << "once until a save succeeds";
    store.saveState().writeAgain();
    EXPECT_FALSE(store.saveState().failing());
    EXPECT_EQ(stored()["favorites"].size(), 2u);
    {
        test::BlockedDataFolder blocked;
        store.remove(store.favorites().front().id);
    }
    EXPECT_EQ(announced, 2) << "a new failure after a success is said again";
    store.saveState().finish();
    EXPECT_EQ(stored()["favorites"].size(), 1u);
}

TEST_F(FavoritesStoreTest, InMemoryStoreNeverTouchesTheFile)
{
    FavoritesStore store(FavoritesStore::Storage::inMemory);
    store.add("https://a.example", "", "Work");
    store.clearAll();
    EXPECT_FALSE(QFileInfo::exists(path()));
    put(path(), documentWith(complete));
    EXPECT_TRUE(FavoritesStore(FavoritesStore::Storage::inMemory).favorites().isEmpty());
}

} // namespace
