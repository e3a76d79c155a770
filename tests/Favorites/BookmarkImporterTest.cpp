#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/BookmarkFile.h"
#include "DAVev/Favorites/BookmarkImporter.h"
#include "DAVev/Favorites/BookmarkLimits.h"
#include "DAVev/Favorites/BookmarkReadBudget.h"
#include "DAVev/Favorites/ChromeBookmarks.h"
#include "DAVev/Favorites/FavoritesHub.h"
#include "DAVev/Favorites/FirefoxPlaces.h"
#include "DAVev/Favorites/FirefoxProfile.h"
#include "DAVev/Favorites/HtmlBookmarks.h"
#include "tests/Favorites/FirefoxPlacesFixture.h"
#include "tests/Support/HeapPeak.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <sys/stat.h>

using namespace tavrix;
using ImportResult = std::variant<QList<ImportedBookmark>, BookmarkImportError>;

void PrintTo(const ImportedBookmark &bookmark, std::ostream *out)
{
    *out << '{' << bookmark.url.toStdString() << " | " << bookmark.title.toStdString() << " | " << bookmark.group.toStdString() << '}';
}

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

QString firefoxRoot()
{
    return QDir::homePath() + "/.mozilla/firefox";
}

QList<ImportedBookmark> bookmarksOf(const ImportResult &result)
{
    EXPECT_TRUE(std::holds_alternative<QList<ImportedBookmark>>(result));
    return std::holds_alternative<QList<ImportedBookmark>>(result) ? std::get<QList<ImportedBookmark>>(result) : QList<ImportedBookmark>{};
}

std::optional<BookmarkImportError> errorOf(const ImportResult &result)
{
    if (const auto *error = std::get_if<BookmarkImportError>(&result))
        return *error;
    return std::nullopt;
}

// A profile "p" under Firefox's own root, named by a one-profile list.
QString oneProfile()
{
    write(firefoxRoot() + "/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=p\nDefault=1\n");
    const QString folder = firefoxRoot() + "/p";
    QDir().mkpath(folder);
    return folder;
}

TEST(BookmarkImporterFirefox, ReadsAWalDatabaseLockedByARunningFirefoxWithoutTouchingIt)
{
    const QString places = oneProfile() + "/places.sqlite";
    test::FirefoxPlacesFixture firefox(places);
    firefox.bookmark(test::FirefoxPlacesFixture::menu, 0, "In menu", "https://menu.example/");
    const qint64 work = firefox.folder(test::FirefoxPlacesFixture::menu, 1, "Work");
    const qint64 news = firefox.folder(work, 0, "News");
    firefox.bookmark(news, 1, "Second", "https://news.example/2");
    firefox.bookmark(news, 0, "First", "https://news.example/1?a=1&b=2");
    firefox.bookmark(work, 1, nullptr, "https://work.example");
    firefox.separator(test::FirefoxPlacesFixture::toolbar, 1);
    firefox.bookmark(test::FirefoxPlacesFixture::toolbar, 2, "Query", "place:sort=8&maxResults=10");
    firefox.bookmark(test::FirefoxPlacesFixture::toolbar, 0, "On the bar", "https://bar.example");
    const qint64 tag = firefox.folder(test::FirefoxPlacesFixture::tags, 0, "tagged");
    firefox.bookmark(tag, 0, nullptr, "https://tagged.example");
    firefox.checkpoint();
    firefox.bookmark(test::FirefoxPlacesFixture::unfiled, 0, "Only in the log", "https://wal.example");
    firefox.bookmark(test::FirefoxPlacesFixture::mobile, 0, "Phone", "https://phone.example");
    firefox.holdExclusive();
    ASSERT_TRUE(QFileInfo::exists(places + "-wal"));
    const QByteArray before = readAll(places);
    const QByteArray walBefore = readAll(places + "-wal");
    const QDateTime modified = QFileInfo(places).lastModified();

    const QList<ImportedBookmark> expected = {
        {"https://bar.example", "On the bar", ""},
        {"https://menu.example/", "In menu", ""},
        {"https://news.example/1?a=1&b=2", "First", "News"},
        {"https://news.example/2", "Second", "News"},
        {"https://work.example", "", "Work"},
        {"https://wal.example", "Only in the log", ""},
        {"https://phone.example", "Phone", ""},
    };
    EXPECT_EQ(bookmarksOf(BookmarkImporter::read(BookmarkBrowser::firefox)), expected);
    EXPECT_EQ(readAll(places), before);
    EXPECT_EQ(readAll(places + "-wal"), walBefore);
    EXPECT_EQ(QFileInfo(places).lastModified(), modified);
    EXPECT_EQ(QDir(FirefoxPlaces::cacheFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(QFileInfo(FirefoxPlaces::cacheFolder()).permissions() & 0x0077, 0);
}

TEST(BookmarkImporterFirefox, AParentLoopIsCutAndAFolderWithoutTitleKeepsItsGroup)
{
    const QString places = oneProfile() + "/places.sqlite";
    test::FirefoxPlacesFixture firefox(places);
    const qint64 outer = firefox.folder(test::FirefoxPlacesFixture::menu, 0, "Outer");
    firefox.bookmark(outer, 0, "Looped", "https://looped.example");
    // The menu root made a child of its own folder: the walk must come back out.
    firefox.run("UPDATE moz_bookmarks SET parent = (SELECT id FROM moz_bookmarks WHERE title = 'Outer') WHERE guid = 'menu________';");
    firefox.bookmark(test::FirefoxPlacesFixture::menu, 2, "Kept", "https://kept.example");
    const qint64 plain = firefox.folder(test::FirefoxPlacesFixture::menu, 3, "Plain");
    const qint64 inner = firefox.folder(plain, 0, nullptr);
    firefox.bookmark(inner, 0, "Inner", "https://inner.example");
    EXPECT_EQ(bookmarksOf(BookmarkImporter::read(BookmarkBrowser::firefox)),
              (QList<ImportedBookmark>{{"https://looped.example", "Looped", "Outer"},
                                       {"https://kept.example", "Kept", ""},
                                       {"https://inner.example", "Inner", "Plain"}}));
}

TEST(BookmarkImporterFirefox, AMissingCacheFolderIsMadePrivate)
{
    test::FirefoxPlacesFixture firefox(oneProfile() + "/places.sqlite");
    firefox.bookmark(test::FirefoxPlacesFixture::toolbar, 0, "A", "https://a.example");
    const QByteArray kept = qgetenv("XDG_CACHE_HOME");
    const QString fresh = QDir::homePath() + "/fresh-account/.cache";
    qputenv("XDG_CACHE_HOME", QFile::encodeName(fresh));
    const ImportResult result = BookmarkImporter::read(BookmarkBrowser::firefox);
    qputenv("XDG_CACHE_HOME", kept);
    EXPECT_EQ(bookmarksOf(result), (QList<ImportedBookmark>{{"https://a.example", "A", ""}}));
    EXPECT_EQ(QFileInfo(fresh).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(fresh + "/Tavrix").permissions() & 0x0077, 0);
}

TEST(BookmarkImporterFirefox, TheInstallDefaultBeatsTheProfileMarkedDefault)
{
    write(firefoxRoot() + "/profiles.ini", "[Profile1]\nName=old\nIsRelative=1\nPath=old\nDefault=1\n\n"
                                           "[Profile0]\nName=new\nIsRelative=1\nPath=new\n\n"
                                           "[Install4F96D1932A9F858E]\nDefault=new\nLocked=1\n");
    for (const char *name : {"old", "new"}) {
        QDir().mkpath(firefoxRoot() + "/" + name);
        test::FirefoxPlacesFixture firefox(firefoxRoot() + "/" + name + "/places.sqlite");
        firefox.bookmark(test::FirefoxPlacesFixture::toolbar, 0, name, "https://example.com");
    }
    const QList<ImportedBookmark> read = bookmarksOf(BookmarkImporter::read(BookmarkBrowser::firefox));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.front().title, "new");
}

TEST(BookmarkImporterFirefox, ALaterRootServesWhenTheFirstNamesNoProfile)
{
    write(firefoxRoot() + "/profiles.ini", "[General]\nStartWithLastProfile=1\n");
    const QString config = QDir::homePath() + "/snap/firefox/common/.mozilla/firefox";
    write(config + "/profiles.ini", "[Profile0]\nPath=snapped\n");
    QDir().mkpath(config + "/snapped");
    test::FirefoxPlacesFixture firefox(config + "/snapped/places.sqlite");
    firefox.bookmark(test::FirefoxPlacesFixture::toolbar, 0, "Snap", "https://snap.example");
    EXPECT_EQ(bookmarksOf(BookmarkImporter::read(BookmarkBrowser::firefox)).size(), 1);
}

TEST(BookmarkImporterFirefox, ProfilesOutsideTheirFolderOrLinkedDatabasesAreRefused)
{
    const QString outside = QDir::homePath() + "/../outside-home";
    QDir().mkpath(outside);
    test::FirefoxPlacesFixture stray(outside + "/places.sqlite");
    QDir().mkpath(QDir::homePath() + "/etc");
    const struct {
        QByteArray ini;
        bool linkedDatabase;
    } cases[] = {
        {"[Profile0]\nIsRelative=1\nPath=../../etc\n", false},
        {"[Profile0]\nIsRelative=1\nPath=../../../outside-home\n", false},
        {"[Profile0]\nIsRelative=0\nPath=" + QFileInfo(outside).canonicalFilePath().toUtf8() + "\n", false},
        {"[Profile0]\nIsRelative=1\nPath=linked\n", true},
    };
    for (const auto &entry : cases) {
        QDir(firefoxRoot()).removeRecursively();
        write(firefoxRoot() + "/profiles.ini", entry.ini);
        if (entry.linkedDatabase) {
            QDir().mkpath(firefoxRoot() + "/linked");
            ASSERT_TRUE(QFile::link(outside + "/places.sqlite", firefoxRoot() + "/linked/places.sqlite"));
        }
        test::LogCapture log;
        EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::firefox)),
                  entry.linkedDatabase ? BookmarkImportError::link : BookmarkImportError::notInstalled)
            << entry.ini.toStdString();
        ASSERT_EQ(log.errors().size(), 1) << entry.ini.toStdString();
        EXPECT_TRUE(log.errors().front().startsWith("bookmark: ")) << log.errors().front().toStdString();
    }
    QDir(QFileInfo(outside).canonicalFilePath()).removeRecursively();
}

TEST(BookmarkImporterFirefox, MissingOrForeignDatabasesAreReported)
{
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::firefox)), BookmarkImportError::notInstalled);
    const QString folder = oneProfile();
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::firefox)), BookmarkImportError::notInstalled);
    write(folder + "/places.sqlite", "this is not a database, only text that is long enough to look like a header\n");
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::firefox)), BookmarkImportError::parseFailed);
    QFile::remove(folder + "/places.sqlite");
    QDir().mkpath(folder + "/places.sqlite");
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::firefox)), BookmarkImportError::notInstalled);
    EXPECT_EQ(QDir(FirefoxPlaces::cacheFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Only plain tables are read, and no further than the limits: a view or a virtual table of
// either name could run any query (an endless recursive one grew to gigabytes), a generated
// column runs its expression for every row (one of 10,000 replace() calls took 2.6 s a row),
// and a file past a limit stops the import.
TEST(BookmarkImporterFirefox, ViewsAndDatabasesPastTheLimitsAreRefused)
{
    const QByteArray longText(BookmarkLimits::maxValueBytes + 1, 'x');
    struct Case {
        const char *name;
        std::function<void(test::FirefoxPlacesFixture &)> make;
        BookmarkImportError error;
    };
    const Case cases[] = {
        {"bookmarks as a recursive view",
         [](test::FirefoxPlacesFixture &places) {
             places.run("ALTER TABLE moz_bookmarks RENAME TO real_bookmarks;"
                        "CREATE VIEW moz_bookmarks AS WITH RECURSIVE r(n) AS (SELECT 7 UNION ALL SELECT n + 1 FROM r LIMIT 50)"
                        " SELECT n AS id, 1 AS type, 999 AS fk, 3 AS parent, n AS position, 'spam' AS title, 'g' || n AS guid FROM r"
                        " UNION ALL SELECT id, type, fk, parent, position, title, guid FROM real_bookmarks;"
                        "INSERT INTO moz_places (id, url) VALUES (999, 'https://spam.example');");
         },
         BookmarkImportError::parseFailed},
        {"places as a view",
         [](test::FirefoxPlacesFixture &places) {
             places.run("DROP TABLE moz_places; CREATE VIEW moz_places AS SELECT 1 AS id, 'https://v.example' AS url;");
         },
         BookmarkImportError::parseFailed},
        {"a generated column in the bookmarks",
         [](test::FirefoxPlacesFixture &places) {
             places.run("ALTER TABLE moz_bookmarks ADD COLUMN spelled AS (replace(replace(title, 'a', 'b'), 'b', 'c'));");
         },
         BookmarkImportError::parseFailed},
        {"a stored generated column in the places",
         [](test::FirefoxPlacesFixture &places) {
             places.run("CREATE TABLE generated (id INTEGER PRIMARY KEY, url LONGVARCHAR, host AS (substr(url, 9)) STORED);"
                        "INSERT INTO generated (id, url) SELECT id, url FROM moz_places;"
                        "DROP TABLE moz_places; ALTER TABLE generated RENAME TO moz_places;");
         },
         BookmarkImportError::parseFailed},
        {"places as a virtual table",
         [](test::FirefoxPlacesFixture &places) {
             places.run("DROP TABLE moz_places; CREATE VIRTUAL TABLE moz_places USING fts5(id, url);"
                        "INSERT INTO moz_places (id, url) VALUES (1, 'https://v.example');");
         },
         BookmarkImportError::parseFailed},
        {"a title past the limit",
         [&](test::FirefoxPlacesFixture &places) { places.bookmark(test::FirefoxPlacesFixture::toolbar, 0, longText.constData(), "https://t.example"); },
         BookmarkImportError::tooLarge},
        {"an address past the limit",
         [&](test::FirefoxPlacesFixture &places) {
             places.bookmark(test::FirefoxPlacesFixture::toolbar, 0, "A", "https://a.example/" + QString::fromLatin1(longText));
         },
         BookmarkImportError::tooLarge},
        {"more rows than the limit",
         [](test::FirefoxPlacesFixture &places) {
             places.run(QStringLiteral("INSERT INTO moz_bookmarks (type, parent, position, title, guid)"
                                       " WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT %1)"
                                       " SELECT 2, 5, n, 'f', 'r' || n FROM r;")
                            .arg(BookmarkLimits::maxRows)
                            .toUtf8()
                            .constData());
         },
         BookmarkImportError::tooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir profile;
        {
            test::FirefoxPlacesFixture places(profile.filePath("places.sqlite"));
            places.bookmark(test::FirefoxPlacesFixture::toolbar, 9, "Real", "https://real.example");
            c.make(places);
            places.checkpoint();
        }
        EXPECT_EQ(errorOf(FirefoxPlaces::read(profile.path())), c.error);
    }
    const QString said = FavoritesHub::importFailureText(BookmarkImportError::tooLarge, BookmarkBrowser::firefox);
    for (const QString &cap : {QStringLiteral("entries"), QStringLiteral("64 KB"), QStringLiteral("64 MB")})
        EXPECT_TRUE(said.contains(cap)) << said.toStdString();
}

// A read that SQLite makes slow (here a join planned as a scan of every place for every
// bookmark) stops at the end of its time, and at once when it is stopped from outside, as the
// quit does. The budget's clock is virtual: each reading moves it on by a second.
TEST(BookmarkImporterFirefox, AReadStopsPastItsTimeOrWhenStoppedFromOutside)
{
    QTemporaryDir profile;
    {
        test::FirefoxPlacesFixture places(profile.filePath("places.sqlite"));
        places.bookmark(test::FirefoxPlacesFixture::toolbar, 0, "Real", "https://real.example");
        places.run(test::FirefoxPlacesFixture::slowJoin(1500).constData());
        places.checkpoint();
    }
    std::chrono::steady_clock::time_point now;
    int readings = 0;
    const BookmarkReadBudget::Clock still = [&] {
        ++readings;
        return now;
    };
    const BookmarkReadBudget::Clock ticking = [&] { return now += std::chrono::seconds(1); };

    const QList<ImportedBookmark> all = bookmarksOf(FirefoxPlaces::read(profile.path(), BookmarkReadBudget({}, still)));
    EXPECT_EQ(all.size(), 1501);
    EXPECT_GT(readings, BookmarkReadBudget::allowed.count() * 10) << "the read seldom asked its budget";

    test::LogCapture log;
    EXPECT_EQ(errorOf(FirefoxPlaces::read(profile.path(), BookmarkReadBudget({}, ticking))), BookmarkImportError::stopped);
    const auto stopped = std::make_shared<std::atomic_bool>(true);
    EXPECT_EQ(errorOf(FirefoxPlaces::read(profile.path(), BookmarkReadBudget(stopped, still))), BookmarkImportError::stopped);
    EXPECT_EQ(log.errors(), (QStringList{"bookmark: firefox: reading places.sqlite took over 30 s and was stopped",
                                         "bookmark: firefox: the read of places.sqlite was stopped at quit"}));
    EXPECT_EQ(QDir(FirefoxPlaces::cacheFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    const QString said = FavoritesHub::importFailureText(BookmarkImportError::stopped, BookmarkBrowser::firefox);
    EXPECT_TRUE(said.contains(QStringLiteral("30"))) << said.toStdString();
}

TEST(BookmarkImporterFiles, ReadErrorsMapToPermissionOrAbsence)
{
    const struct {
        int errorNumber;
        BookmarkImportError error;
    } cases[] = {
        {EACCES, BookmarkImportError::permissionDenied},
        {EPERM, BookmarkImportError::permissionDenied},
        {ENOENT, BookmarkImportError::notInstalled},
        {EISDIR, BookmarkImportError::notInstalled},
        {EIO, BookmarkImportError::notInstalled},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(BookmarkFile::errorFor(entry.errorNumber), entry.error) << entry.errorNumber;
}

// The kernel copies within one file system; from shared memory to the disk it cannot, and the
// read loop must give the same file.
TEST(BookmarkImporterFiles, CopiesAreWholeAndPrivateWithinAndAcrossFileSystems)
{
    QByteArray bytes(300 * 1024, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    QTemporaryDir target;
    QTemporaryDir sameSystem;
    QTemporaryDir shared(QStringLiteral("/dev/shm/tavrix-test-XXXXXX"));
    ASSERT_TRUE(target.isValid() && sameSystem.isValid());
    QList<QString> sources{sameSystem.filePath("places.sqlite")};
    if (shared.isValid())
        sources << shared.filePath("places.sqlite");
    for (const QString &source : sources) {
        write(source, bytes);
        const QString copy = target.filePath(QString::number(qHash(source)));
        EXPECT_TRUE(std::holds_alternative<std::monostate>(BookmarkFile::copy(source, bytes.size(), copy))) << source.toStdString();
        EXPECT_EQ(readAll(copy), bytes) << source.toStdString();
        EXPECT_EQ(QFileInfo(copy).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

        const auto tooLarge = BookmarkFile::copy(source, bytes.size() - 1, copy + ".small");
        EXPECT_EQ(std::get_if<BookmarkImportError>(&tooLarge) ? int(std::get<BookmarkImportError>(tooLarge)) : -1,
                  int(BookmarkImportError::tooLarge))
            << source.toStdString();
    }
}

QByteArray chromeDocument(const QByteArray &barName)
{
    return R"({"roots":{"other":{"children":[{"type":"url","url":"https://other.example","name":"Other"}],"type":"folder"},)"
           R"("synced":{"children":[{"type":"url","url":"https://synced.example"}],"type":"folder"},)"
           R"("bookmark_bar":{"children":[{"type":"url","url":"https://)"
        + barName
        + R"(.example","name":"Bar"},)"
          R"({"type":"folder","name":"Work","children":[{"type":"folder","name":"News","children":[{"type":"url","url":"https://news.example","name":"N"}]},)"
          R"({"type":"folder","name":"","children":[{"type":"url","url":"https://unnamed.example","name":"U"}]},)"
          R"({"type":"folder","name":"Mixed","children":[{"type":"url","url":"https://mixed.example"},3]}]}],"type":"folder"}},"version":1})";
}

TEST(BookmarkImporterChrome, GoogleChromeWinsAndRootsComeInOrder)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::chrome)), BookmarkImportError::notInstalled);
    write(config + "/chromium/Default/Bookmarks", chromeDocument("chromium"));
    EXPECT_EQ(bookmarksOf(BookmarkImporter::read(BookmarkBrowser::chrome)).front().url, "https://chromium.example");
    write(config + "/google-chrome/Default/Bookmarks", chromeDocument("chrome"));
    const QList<ImportedBookmark> expected = {
        {"https://chrome.example", "Bar", ""},     {"https://news.example", "N", "News"}, {"https://unnamed.example", "U", ""},
        {"https://other.example", "Other", ""}, {"https://synced.example", "", ""},
    };
    EXPECT_EQ(bookmarksOf(BookmarkImporter::read(BookmarkBrowser::chrome)), expected);
    write(config + "/google-chrome/Default/Bookmarks", R"({"version":1})");
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::chrome)), BookmarkImportError::parseFailed);
}

QByteArray nestedChrome(int depth)
{
    QByteArray document = R"({"roots":{"bookmark_bar":{"type":"folder","children":[)";
    for (int i = 0; i < depth; ++i)
        document += R"({"type":"folder","name":"f","children":[)";
    document += R"({"type":"url","url":"https://deep.example","name":"Deep"})";
    for (int i = 0; i < depth; ++i)
        document += "]}";
    return document + "]}}}";
}

// A file past what the reader takes says so, and so does a link, which is not followed; neither
// is "no bookmarks found".
TEST(BookmarkImporterChrome, AFileTooLargeOrALinkIsSaidToBeSo)
{
    const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/google-chrome/Default/Bookmarks";
    write(file, chromeDocument("chrome"));
    ASSERT_TRUE(QFile::resize(file, BookmarkImporter::maxChromeBytes + 1));
    test::LogCapture log;
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::chrome)), BookmarkImportError::tooLarge);
    const QString real = test::TestHome::path() + "/Bookmarks-elsewhere";
    ASSERT_TRUE(QFile::rename(file, real) && QFile::resize(real, 100) && QFile::link(real, file));
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::chrome)), BookmarkImportError::link);
    EXPECT_EQ(log.errors(), (QStringList{QStringLiteral("bookmark: %1: larger than %2 bytes, not read").arg(file).arg(BookmarkImporter::maxChromeBytes),
                                         QStringLiteral("bookmark: %1: is a link, not read").arg(file)}));
    const QString tooLarge = FavoritesHub::importFailureText(BookmarkImportError::tooLarge, BookmarkBrowser::chrome);
    EXPECT_TRUE(tooLarge.contains(QStringLiteral("%1 MB").arg(BookmarkImporter::maxChromeBytes / (1024 * 1024)))) << "the refusal names the size refused";
    const QString notFound = FavoritesHub::importFailureText(BookmarkImportError::notInstalled, BookmarkBrowser::chrome);
    for (const BookmarkImportError error : {BookmarkImportError::tooLarge, BookmarkImportError::link}) {
        const QString said = FavoritesHub::importFailureText(error, BookmarkBrowser::chrome);
        EXPECT_NE(said, notFound);
        EXPECT_NE(said, L10n::string(QStringLiteral("bookmark.import.failed")));
    }
}

// A long document stops at the end of its time, and at once when stopped from outside, as the
// quit does. The budget's clock is virtual: each reading moves it on by a second.
TEST(BookmarkImporterChrome, AReadStopsPastItsTimeOrWhenStoppedFromOutside)
{
    QByteArray children;
    for (int index = 0; index < 30'000; ++index)
        children += (index ? "," : "") + QByteArray(R"({"type":"url","url":"https://h)") + QByteArray::number(index) + R"(.example","name":"N"})";
    const QByteArray document = R"({"roots":{"bookmark_bar":{"type":"folder","children":[)" + children + "]}}}";
    write(qEnvironmentVariable("XDG_CONFIG_HOME") + "/google-chrome/Default/Bookmarks", document);
    std::chrono::steady_clock::time_point now;
    const BookmarkReadBudget::Clock still = [&] { return now; };
    const BookmarkReadBudget::Clock ticking = [&] { return now += std::chrono::seconds(1); };
    EXPECT_EQ(bookmarksOf(BookmarkImporter::read(BookmarkBrowser::chrome, BookmarkReadBudget({}, still))).size(), 30'000);

    test::LogCapture log;
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::chrome, BookmarkReadBudget({}, ticking))), BookmarkImportError::stopped);
    const auto stopped = std::make_shared<std::atomic_bool>(true);
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::chrome, BookmarkReadBudget(stopped, still))), BookmarkImportError::stopped);
    ASSERT_EQ(log.errors().size(), 2);
    EXPECT_TRUE(log.errors().at(0).endsWith("took over 30 s and was stopped")) << log.errors().at(0).toStdString();
    EXPECT_TRUE(log.errors().at(1).endsWith("was stopped at quit")) << log.errors().at(1).toStdString();
}

QByteArray nestedHtml(int depth)
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
    for (int i = 0; i < depth; ++i)
        html += "<DL><p><DT><H3>f</H3>\n";
    html += R"(<DT><A HREF="https://deep.example" ADD_DATE="1">Deep</A>)";
    for (int i = 0; i < depth; ++i)
        html += "</DL><p>\n";
    return html;
}

TEST(BookmarkImporterChrome, FoldersAHundredThousandDeepRead)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    write(config + "/google-chrome/Default/Bookmarks", nestedChrome(100'000));
    EXPECT_EQ(bookmarksOf(BookmarkImporter::read(BookmarkBrowser::chrome)), (QList<ImportedBookmark>{{"https://deep.example", "Deep", "f"}}));
    const QString html = test::TestHome::path() + "/deep.html";
    write(html, nestedHtml(100'000));
    const auto parsed = BookmarkImporter::parse(html);
    ASSERT_TRUE(std::holds_alternative<QList<ImportedBookmark>>(parsed));
    EXPECT_EQ(std::get<QList<ImportedBookmark>>(parsed), (QList<ImportedBookmark>{{"https://deep.example", "Deep", ""}}));
}

// What the reader ignores is counted, not kept, however deep it nests (60 MB of "[" once grew
// to 7 GB), and folders past the depth it follows stop the read with a message of their own.
TEST(BookmarkImporterChrome, DeepNestingCostsNoMemoryAndFoldersPastTheDepthAreRefused)
{
    const QByteArray link = R"({"roots":{"other":{"children":[{"type":"url","url":"https://a.example"}]}},"x":)";
    struct Case {
        const char *name;
        QByteArray document;
        ImportResult expected;
        // At most this much heap, or twice the document's size when 0 (the parser keeps the
        // brackets of a run without text or numbers).
        std::size_t heap;
    };
    const Case cases[] = {
        {"ignored arrays two million deep", link + QByteArray(2'000'000, '[') + QByteArray(2'000'000, ']') + "}",
         QList<ImportedBookmark>{{"https://a.example", "", ""}}, 0},
        {"ignored objects left open", link + QByteArray(R"({"a":)").repeated(400'000), BookmarkImportError::parseFailed, 0},
        {"folders one deeper than followed", nestedChrome(ChromeBookmarks::maxFolderDepth + 1), BookmarkImportError::tooDeep, 64 << 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::HeapPeak peak;
        EXPECT_EQ(ChromeBookmarks::read(c.document), c.expected);
        if (test::HeapPeak::available()) {
            EXPECT_LT(peak.bytes(), c.heap ? c.heap : 2 * std::size_t(c.document.size())) << "the read's heap grew by " << peak.bytes() / 1024 << " KB";
        }
    }
    test::LogCapture log;
    write(qEnvironmentVariable("XDG_CONFIG_HOME") + "/google-chrome/Default/Bookmarks", nestedChrome(ChromeBookmarks::maxFolderDepth + 1));
    EXPECT_EQ(errorOf(BookmarkImporter::read(BookmarkBrowser::chrome)), BookmarkImportError::tooDeep);
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors().front().endsWith("nests folders deeper than 100000 levels")) << log.errors().front().toStdString();
    const QString said = FavoritesHub::importFailureText(BookmarkImportError::tooDeep, BookmarkBrowser::chrome);
    EXPECT_TRUE(said.contains(QStringLiteral("100000"))) << said.toStdString();
}

// The reader takes the document as it is parsed: keys in any order, the last of a repeated key
// counting, and only well-formed JSON with a "roots" object read at all.
TEST(BookmarkImporterChrome, KeysInAnyOrderAndTheLastOfARepeatedKeyCount)
{
    const QByteArray link = R"({"type":"url","url":"https://a.example","name":"A"})";
    struct Case {
        const char *name;
        QByteArray document;
        std::optional<QList<ImportedBookmark>> expected;
    };
    const auto bar = [](const QByteArray &children) { return R"({"roots":{"bookmark_bar":{"children":[)" + children + "]}}}"; };
    const Case cases[] = {
        {"children before the folder's name and type", bar(R"({"children":[)" + link + R"(],"name":"Late","type":"folder"})"),
         QList<ImportedBookmark>{{"https://a.example", "A", "Late"}}},
        {"a link's own children are not read",
         bar(R"({"children":[)" + link + R"(],"type":"url","url":"https://b.example"})"), QList<ImportedBookmark>{{"https://b.example", "", ""}}},
        {"a folder without a text name keeps the outer group",
         bar(R"({"type":"folder","name":"Out","children":[{"type":"folder","name":7,"children":[)" + link + "]}]}"),
         QList<ImportedBookmark>{{"https://a.example", "A", "Out"}}},
        {"a repeated type", bar(R"({"type":"url","url":"https://b.example","type":"folder","children":[)" + link + "]}"),
         QList<ImportedBookmark>{{"https://a.example", "A", ""}}},
        {"a repeated children", bar(R"({"type":"folder","children":[)" + link + R"(],"children":[]})"), QList<ImportedBookmark>{}},
        {"children that are no array", bar(R"({"type":"folder","children":[)" + link + R"(],"children":{"0":1}})"), QList<ImportedBookmark>{}},
        {"a type that is no text", bar(R"({"type":["url"],"url":"https://b.example"})"), QList<ImportedBookmark>{}},
        {"a root given twice", R"({"roots":{"other":{"children":[)" + link + R"(]},"other":[]}})", QList<ImportedBookmark>{}},
        {"roots given twice", R"({"roots":{"other":{"children":[)" + link + R"(]}},"roots":{}})", QList<ImportedBookmark>{}},
        {"roots that are no object", R"({"roots":{"other":{"children":[)" + link + R"(]}},"roots":[]})", std::nullopt},
        {"links outside the roots", R"({"other":{"children":[)" + link + R"(]},"roots":{"x":{"children":[)" + link + "]}}}",
         QList<ImportedBookmark>{}},
        {"a byte order mark", "\xEF\xBB\xBF" + bar(link), QList<ImportedBookmark>{{"https://a.example", "A", ""}}},
        {"an array at the top", "[" + bar(link) + "]", std::nullopt},
        {"text after the document", bar(link) + "x", std::nullopt},
        {"a number beyond a double", bar(R"({"type":"url","url":"https://b.example","id":1e999})"), std::nullopt},
        {"invalid UTF-8", bar(R"({"type":"url","url":"https://b.example","name":"\xC3("})"), std::nullopt},
        {"a cut document", bar(link).chopped(2), std::nullopt},
    };
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(config + "/google-chrome/Default/Bookmarks", c.document);
        const ImportResult read = BookmarkImporter::read(BookmarkBrowser::chrome);
        if (c.expected)
            EXPECT_EQ(bookmarksOf(read), *c.expected);
        else
            EXPECT_EQ(errorOf(read), BookmarkImportError::parseFailed);
    }
}

// A "VmHWM:" or "VmRSS:" line of /proc/self/status, in bytes.
qint64 statusBytes(const char *field)
{
    const QByteArray status = readAll("/proc/self/status");
    const qsizetype at = status.indexOf(field);
    return at < 0 ? -1 : status.mid(at + qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
}

// The read keeps what it needs as it parses, never the document's whole tree: a file of 4 MB
// whose bookmarks carry long lists of dates (as synced ones carry their metadata) reads within
// a little more than its own size.
TEST(BookmarkImporterChrome, AReadHoldsLittleMoreThanTheFile)
{
    QByteArray document = R"({"roots":{"bookmark_bar":{"type":"folder","children":[)";
    const QByteArray dates = "[" + QByteArray("0,").repeated(999) + "0]";
    for (int index = 0; index < 2000; ++index)
        document += QByteArray(index ? "," : "") + R"({"type":"url","url":"https://)" + QByteArray::number(index) + R"(.example","dates":)" + dates + "}";
    document += "]}}}";
    write(qEnvironmentVariable("XDG_CONFIG_HOME") + "/google-chrome/Default/Bookmarks", document);
    QFile peak("/proc/self/clear_refs");
    // "5" sets the peak back to the resident size of this moment.
    ASSERT_TRUE(peak.open(QIODevice::WriteOnly) && peak.write("5") == 1);
    peak.close();
    const qint64 before = statusBytes("VmHWM:");
    const ImportResult read = BookmarkImporter::read(BookmarkBrowser::chrome);
    const qint64 growth = statusBytes("VmHWM:") - before;
    EXPECT_EQ(bookmarksOf(read).size(), 2000);
    EXPECT_LT(growth, 3 * document.size()) << "the read's peak grew by " << growth / 1024 << " KB";
}

QList<ImportedBookmark> parsed(const QString &name, const QByteArray &bytes)
{
    const QString path = test::TestHome::path() + "/" + name;
    write(path, bytes);
    const auto result = BookmarkImporter::parse(path);
    EXPECT_TRUE(std::holds_alternative<QList<ImportedBookmark>>(result)) << name.toStdString();
    return std::holds_alternative<QList<ImportedBookmark>>(result) ? std::get<QList<ImportedBookmark>>(result) : QList<ImportedBookmark>{};
}

TEST(BookmarkImporterFiles, HtmlExportsDecodeTheirAddressesAndTitles)
{
    const QByteArray html = "<DL><p>\n"
                            R"(<DT><A HREF="https://a.example/?x=1&amp;y=2" ADD_DATE="1">Tom &amp; Jerry &amp;lt; &#39;q&#39; &quot;x&quot;</A>)"
                            "\n"
                            R"(<DT><a class="x" href="HTTP://upper.example">Upper</a>)"
                            "\n"
                            R"(<DT><A HREF="ftp://files.example">Files</A>)"
                            "\n"
                            R"(<DT><A HREF="https://b.example">Two)"
                            "\nlines <b>bold</b></A>\n";
    const QList<ImportedBookmark> expected = {
        {"https://a.example/?x=1&y=2", "Tom & Jerry &lt; 'q' \"x\"", ""},
        {"https://b.example", "Two\nlines <b>bold</b>", ""},
    };
    EXPECT_EQ(parsed("bookmarks.HTM", html), expected);
    EXPECT_EQ(parsed("bookmarks.txt", html), expected);
    EXPECT_EQ(parsed("latin1.html", "<a href=\"https://x.example\">caf\xe9</a>"), QList<ImportedBookmark>{});
    EXPECT_EQ(parsed("unknown.bin", "\x01\x02 nothing"), QList<ImportedBookmark>{});
    EXPECT_EQ(HtmlBookmarks::decodeReferences("&amp;amp;&lt&gt;"), "&amp;&lt>");
    const auto missing = BookmarkImporter::parse(test::TestHome::path() + "/missing.html");
    EXPECT_TRUE(std::holds_alternative<QString>(missing));
}

TEST(BookmarkImporterFiles, JsonFilesOfOtherChromiumBrowsersRead)
{
    EXPECT_EQ(parsed("Bookmarks", chromeDocument("edge")).front().url, "https://edge.example");
}

// A Safari property list: the bar and the menu give no group, folders their title, the
// Reading List nothing.
QByteArray safariList(bool binary, const QByteArray &barTitle = "Bar")
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>WebBookmarkType</key><string>WebBookmarkTypeList</string>
<key>Children</key><array>
 <dict><key>Title</key><string>BookmarksBar</string><key>WebBookmarkType</key><string>WebBookmarkTypeList</string><key>Children</key><array>
  <dict><key>WebBookmarkType</key><string>WebBookmarkTypeLeaf</string><key>URLString</key><string>https://bar.example</string>
   <key>URIDictionary</key><dict><key>title</key><string>Bar</string></dict></dict>
  <dict><key>WebBookmarkType</key><string>WebBookmarkTypeLeaf</string><key>URIDictionary</key><dict><key>title</key><string>No address</string></dict></dict>
 </array></dict>
 <dict><key>Title</key><string>BookmarksMenu</string><key>Children</key><array>
  <dict><key>Title</key><string>Work</string><key>Children</key><array>
   <dict><key>Title</key><string>News</string><key>Children</key><array>
    <dict><key>WebBookmarkType</key><string>WebBookmarkTypeLeaf</string><key>URLString</key><string>https://news.example</string></dict>
   </array></dict>
  </array></dict>
 </array></dict>
 <dict><key>Title</key><string>com.apple.ReadingList</string><key>Children</key><array>
  <dict><key>WebBookmarkType</key><string>WebBookmarkTypeLeaf</string><key>URLString</key><string>https://later.example</string></dict>
 </array></dict>
</array></dict></plist>)";
    xml.replace("<string>Bar</string>", "<string>" + barTitle + "</string>");
    if (!binary)
        return xml;
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    const QByteArray out(bytes, length);
    free(bytes);
    plist_free(root);
    return out;
}

TEST(BookmarkImporterFiles, SafariPropertyListsReadInBothForms)
{
    const QList<ImportedBookmark> expected = {{"https://bar.example", "Bar", ""}, {"https://news.example", "", "News"}};
    EXPECT_EQ(parsed("Bookmarks.plist", safariList(false)), expected);
    EXPECT_EQ(parsed("Bookmarks.bplist", safariList(true)), expected);
}

// Hostile files read at once and whole: a string holding a NUL (which aborted the Safari
// reader) and 400 KB of links left open (which took the HTML reader over two minutes).
TEST(BookmarkImporterFiles, HostileFilesReadQuicklyWithoutAborting)
{
    // A binary list writes a title of other than ASCII as UTF-16: one that holds a NUL there.
    QByteArray nul = safariList(true, "B\xC3\xA4r#x");
    const qsizetype at = nul.indexOf(QByteArray("\x00#\x00x", 4));
    ASSERT_GT(at, 0);
    nul[at + 1] = '\0';
    struct Case {
        const char *name;
        QString file;
        QByteArray bytes;
        QList<ImportedBookmark> expected;
    };
    const Case cases[] = {
        {"a NUL in a Safari string", "Bookmarks.bplist", nul,
         {{"https://bar.example", QStringLiteral("B\u00e4r") + QChar(0) + QStringLiteral("x"), ""}, {"https://news.example", "", "News"}}},
        {"unclosed links", "open.html", QByteArray("<a href=\"https://x.example/\">").repeated(13'000), {}},
        {"unclosed tags", "tags.html", QByteArray("<a href=\"https://x.example/\" ").repeated(13'000), {}},
        {"tags without an address", "bare.html", QByteArray("<a name=x>").repeated(40'000) + "<a href=\"https://y.example\">Y</a>",
         {{"https://y.example", "Y", ""}}},
        {"an address never closed", "quote.html", "<a href=\"https://z.example" + QByteArray("<a href=\"x").repeated(30'000), {}},
        {"links after open ones", "mixed.html",
         QByteArray("<a href=\"https://o.example\">").repeated(10'000) + "</a><a href=\"https://k.example\">K</a>",
         {{"https://o.example", QString("<a href=\"https://o.example\">").repeated(9'999), ""}, {"https://k.example", "K", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(parsed(c.file, c.bytes), c.expected);
        EXPECT_LT(timer.elapsed(), 5'000);
    }
}

} // namespace

// What an import says stands as sentences: the count of favourites added ends before what was
// left out is said.
TEST(BookmarkImportToast, TheCountEndsItsSentenceBeforeWhatWasLeftOut)
{
    const struct {
        FavoritesStore::ImportCounts counts;
        QString said;
    } cases[] = {
        {{3, 0, 0, 0}, "Imported 3 favourites"},
        {{3, 1, 0, 1}, "Imported 3 favourites. 1 script address (javascript:) was skipped: it cannot open as a favourite."},
        {{1, 2, 0, 2}, "Imported 1 favourite. 2 script addresses (javascript:) were skipped: they cannot open as favourites."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FavoritesHub::importDoneText(c.counts), c.said);
    const QString both = FavoritesHub::importDoneText({0, 1, 4, 1});
    EXPECT_TRUE(both.startsWith(QStringLiteral("Imported 0 favourites. 4 more were left out: "))) << both.toStdString();
    EXPECT_TRUE(both.endsWith(QStringLiteral(" MB. 1 script address (javascript:) was skipped: it cannot open as a favourite.")))
        << both.toStdString();
}
