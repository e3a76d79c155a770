#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/SafeStore.h"
#include "Platform/Files/FileQuarantine.h"
#include "tests/Support/KilledWriter.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrix;

namespace {

int lstatMode(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

void writeStored(const QString &path, const QByteArray &bytes, int mode = 0644)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

QByteArray readStored(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<nlohmann::json> decodeJson(const QByteArray &bytes)
{
    auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<nlohmann::json> load(const QString &path, qint64 maxBytes = 1024)
{
    return SafeStore::load(path, maxBytes, decodeJson);
}

QStringList entriesStartingWith(const QString &path)
{
    const QFileInfo info(path);
    return QDir(info.path()).entryList({info.fileName() + "*"}, QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

class SafeStoreTest : public ::testing::Test {
protected:
    QString doc = AppPaths::bindingsFile();
    QString bak = doc + ".bak";
    test::LogCapture log;
};

} // namespace

TEST_F(SafeStoreTest, FirstWriteCreatesOwnerOnlyDocumentWithoutBackup)
{
    SafeStore::write("[1]", doc);
    EXPECT_EQ(readStored(doc), QByteArray("[1]"));
    EXPECT_EQ(lstatMode(doc), 0600);
    EXPECT_FALSE(QFileInfo::exists(bak));
}

TEST_F(SafeStoreTest, WriteKeepsThePreviousVersionAsBackupFromTwoBytes)
{
    struct Case {
        QByteArray current;
        QByteArray expectedBackup;
    };
    const Case cases[] = {{"", "old-backup"}, {"[", "old-backup"}, {"[]", "[]"}, {"[1,2]", "[1,2]"}};
    for (const Case &c : cases) {
        writeStored(doc, c.current);
        writeStored(bak, "old-backup", 0644);
        SafeStore::write("{\"v\":2}", doc);
        EXPECT_EQ(readStored(doc), QByteArray("{\"v\":2}"));
        EXPECT_EQ(readStored(bak), c.expectedBackup) << c.current.toStdString();
        if (c.current.size() >= 2) {
            EXPECT_EQ(lstatMode(bak), 0600);
        }
    }
}

TEST_F(SafeStoreTest, LoadGoodDocumentReprotectsAndLogsNothing)
{
    writeStored(doc, "{\"a\":1}", 0644);
    writeStored(bak, "{\"a\":0}", 0664);
    EXPECT_EQ(load(doc), nlohmann::json({{"a", 1}}));
    EXPECT_EQ(lstatMode(doc), 0600);
    EXPECT_EQ(lstatMode(bak), 0600);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(SafeStoreTest, NothingStoredAtAll)
{
    EXPECT_EQ(load(doc), std::nullopt);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_FALSE(SafeStore::hasPersisted(doc));
}

TEST_F(SafeStoreTest, MissingDocumentIsRecoveredFromBackup)
{
    writeStored(bak, "[7]");
    EXPECT_EQ(load(doc), nlohmann::json({7}));
    EXPECT_EQ(log.errors(), QStringList{QString::fromUtf8("store: bindings.json missing \u2192 recovered from .bak")});
    EXPECT_EQ(readStored(doc), QByteArray("[7]"));
    EXPECT_EQ(lstatMode(doc), 0600);
}

TEST_F(SafeStoreTest, MissingDocumentWithBadBackupGivesNothingQuietly)
{
    writeStored(bak, "{nope");
    EXPECT_EQ(load(doc), std::nullopt);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(SafeStore::hasPersisted(doc));
}

TEST_F(SafeStoreTest, UndecodableDocumentIsQuarantinedAndRestoredFromBackup)
{
    writeStored(doc, "{broken");
    writeStored(bak, "[1]");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(load(doc), nlohmann::json({1}));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QStringList quarantined = entriesStartingWith(doc + ".corrupt-");
    ASSERT_EQ(quarantined.size(), 1);
    const qint64 seconds = quarantined.front().section('-', -1).toLongLong();
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    EXPECT_EQ(readStored(QFileInfo(doc).path() + "/" + quarantined.front()), QByteArray("{broken"));
    EXPECT_EQ(log.errors(), (QStringList{QString::fromUtf8("store: undecodable bindings.json \u2192 quarantined ") + quarantined.front(),
                                         "store: recovered bindings.json from .bak"}));
    EXPECT_EQ(readStored(doc), QByteArray("[1]"));
    EXPECT_EQ(lstatMode(doc), 0600);
}

TEST_F(SafeStoreTest, UndecodableDocumentAndBackupAreBothSetAside)
{
    writeStored(doc, "{broken");
    writeStored(bak, "also broken");
    EXPECT_EQ(load(doc), std::nullopt);
    EXPECT_EQ(entriesStartingWith(doc + ".corrupt-").size(), 1);
    EXPECT_EQ(entriesStartingWith(bak + ".corrupt-").size(), 1);
    EXPECT_EQ(log.errors().size(), 1);
    EXPECT_FALSE(SafeStore::hasPersisted(doc));
}

TEST_F(SafeStoreTest, UndecodableDocumentWithoutBackup)
{
    writeStored(doc, "{broken");
    EXPECT_EQ(load(doc), std::nullopt);
    EXPECT_EQ(entriesStartingWith(doc + ".corrupt-").size(), 1);
    EXPECT_FALSE(SafeStore::hasPersisted(doc));
}

TEST_F(SafeStoreTest, QuarantineNeverReplacesAnEarlierCopy)
{
    // Occupy the names of this second and the next few, whichever the rename lands on.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (qint64 s = now; s < now + 3; ++s)
        writeStored(doc + ".corrupt-" + QString::number(s), "earlier " + QByteArray::number(s));
    writeStored(doc, "{broken");
    EXPECT_EQ(load(doc), std::nullopt);
    const QStringList quarantined = entriesStartingWith(doc + ".corrupt-");
    ASSERT_EQ(quarantined.size(), 4);
    for (qint64 s = now; s < now + 3; ++s)
        EXPECT_EQ(readStored(doc + ".corrupt-" + QString::number(s)), "earlier " + QByteArray::number(s));
    const auto fresh = std::find_if(quarantined.begin(), quarantined.end(), [](const QString &n) { return n.count('-') == 2; });
    ASSERT_NE(fresh, quarantined.end());
    EXPECT_EQ(readStored(QFileInfo(doc).path() + "/" + *fresh), QByteArray("{broken"));
    EXPECT_TRUE(log.errors().front().endsWith(*fresh));
}

TEST_F(SafeStoreTest, UnreadableDocumentIsServedFromBackupAndLeftAlone)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission; the folder case below covers it";
    writeStored(doc, "[1]", 0000);
    writeStored(bak, "[2]");
    EXPECT_EQ(load(doc), nlohmann::json({2}));
    EXPECT_EQ(log.errors(), (QStringList{QString::fromUtf8("store: bindings.json present but unreadable \u2014 not reseeding"),
                                         QString::fromUtf8("store: bindings.json unreadable \u2192 served from .bak")}));
    ::chmod(QFile::encodeName(doc).constData(), 0600);
    EXPECT_EQ(readStored(doc), QByteArray("[1]"));
    EXPECT_TRUE(SafeStore::hasPersisted(doc));
}

TEST_F(SafeStoreTest, DocumentThatIsAFolderCountsAsUnreadable)
{
    ASSERT_TRUE(QDir().mkpath(doc));
    writeStored(bak, "[2]");
    EXPECT_EQ(load(doc), nlohmann::json({2}));
    EXPECT_EQ(log.errors().size(), 2);
    EXPECT_TRUE(QFileInfo(doc).isDir());
    log.clear();
    QFile::remove(bak);
    EXPECT_EQ(load(doc), std::nullopt);
    EXPECT_EQ(log.errors(), QStringList{QString::fromUtf8("store: bindings.json present but unreadable \u2014 not reseeding")});
    EXPECT_TRUE(SafeStore::hasPersisted(doc));
}

TEST_F(SafeStoreTest, WritingOverAnUnreadableDocumentKeepsItAside)
{
    ASSERT_TRUE(QDir().mkpath(doc));
    writeStored(doc + "/inside", "user data");
    writeStored(bak, "[2]");
    SafeStore::write("[3]", doc);
    EXPECT_EQ(readStored(doc), QByteArray("[3]"));
    EXPECT_EQ(readStored(bak), QByteArray("[2]"));
    const QStringList kept = entriesStartingWith(doc + ".corrupt-");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readStored(QFileInfo(doc).path() + "/" + kept.front() + "/inside"), QByteArray("user data"));
}

TEST_F(SafeStoreTest, WriteThatCannotReplaceThrows)
{
    const QString notAFolder = AppPaths::supportDirectory() + "/plain";
    writeStored(notAFolder, "x");
    try {
        SafeStore::write("[1]", notAFolder + "/doc.json");
        FAIL() << "no error";
    } catch (const SafeStore::WriteError &error) {
        EXPECT_TRUE(error.message().contains(notAFolder)) << error.message().toStdString();
    }
}

TEST_F(SafeStoreTest, DeletedDataFolderComesBackOwnerOnly)
{
    ASSERT_TRUE(QDir(AppPaths::supportDirectory()).removeRecursively());
    const QString again = AppPaths::appDockFile();
    EXPECT_EQ(lstatMode(QFileInfo(again).path()), 0700);
    SafeStore::write("[]", again);
    EXPECT_EQ(lstatMode(again), 0600);
}

// A writer killed at any moment leaves the old or the new document, never a torn one.
// Only the store's own partial writes go: the hidden names its writes use, regular files only.
TEST_F(SafeStoreTest, PartialWritesOfKilledWritersAreSweptAtTheNextLoad)
{
    SafeStore::write("{\"version\":0}", doc);
    SafeStore::write("{\"version\":1}", doc);
    for (int round = 0; round < 6; ++round)
        ASSERT_TRUE(test::killWriterAfter(0, [&](int n) {
            SafeStore::write(QByteArray::fromStdString(nlohmann::json({{"version", n}, {"padding", std::string(4'000'000, 'x')}}).dump()), doc);
            return true;
        }));
    const QString folder = QFileInfo(doc).path();
    const QString name = QFileInfo(doc).fileName();
    writeStored(folder + "/." + name + ".tmp-Ab12Cd", "partial");
    writeStored(folder + "/." + name + ".bak.tmp-xY34zQ", "partial backup");
    const QString outside = test::TestHome::path() + "/outside";
    writeStored(outside, "not ours");
    // Look-alikes: other lengths, other characters, another case, no dot, another name, names
    // of the same length the writer never makes.
    const QStringList kept = {"." + name + ".tmp-Ab12C",      "." + name + ".tmp-Ab12Cd7",       "." + name + ".tmp-Ab-2Cd",
                              name + ".tmp-Ab12Cd",           "." + name + "x.tmp-Ab12Cd",       "." + name.toUpper() + ".TMP-QwErTy",
                              "." + name + ".backup",         "." + name + ".QwErTy",            "." + name + ".Lk12Cd",
                              "." + name + ".tmp-Lk12Cd",     "." + name + ".tmp-Dr12Cd"};
    for (const QString &other : kept.mid(0, 9))
        writeStored(folder + "/" + other, "someone else's");
    ASSERT_TRUE(QFile::link(outside, folder + "/" + kept[9]));
    ASSERT_TRUE(QDir(folder).mkdir(kept[10]));

    ASSERT_TRUE(load(doc, 10'000'000).has_value());
    QStringList left = entriesStartingWith(folder + "/." + name);
    left += entriesStartingWith(doc);
    left.sort();
    QStringList expected = kept + QStringList{name, name + ".bak"};
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readStored(outside), "not ours") << "a link is left alone, never followed";
    EXPECT_TRUE(log.events().filter("partial file").size() == 1) << log.events().join('\n').toStdString();
}

TEST_F(SafeStoreTest, KilledWriterNeverLeavesATornDocument)
{
    const auto version = [](int n) {
        nlohmann::json doc = {{"version", n}, {"padding", std::string(200'000 + n, char('a' + n % 26))}};
        return QByteArray::fromStdString(doc.dump());
    };
    SafeStore::write(version(0), doc);
    int lastSeen = 0;
    for (int round = 0; round < 40; ++round) {
        // Let the child finish a varying number of writes, then kill it in the middle of the next.
        ASSERT_TRUE(test::killWriterAfter(round % 3, [&](int n) {
            SafeStore::write(version(lastSeen + n), doc);
            return true;
        }));

        const auto loaded = decodeJson(readStored(doc));
        ASSERT_TRUE(loaded.has_value()) << "torn document in round " << round;
        const int n = (*loaded)["version"].get<int>();
        EXPECT_GE(n, lastSeen);
        EXPECT_EQ(readStored(doc), version(n));
        if (QFileInfo::exists(bak)) {
            EXPECT_TRUE(decodeJson(readStored(bak)).has_value()) << "torn backup in round " << round;
        }
        lastSeen = n;
    }
}

namespace {

int failWith(int error)
{
    errno = error;
    return -1;
}

// A file system without a no-replace rename, as NFS, 9p and ecryptfs are.
int renameUnsupported(const char *, const char *)
{
    return failWith(EINVAL);
}

int linkRefused(const char *, const char *)
{
    return failWith(EPERM);
}

// Stands in for the file system's calls while it lives.
class FileSystemCalls {
public:
    explicit FileSystemCalls(platform::FileQuarantine::Calls calls) : m_previous(platform::FileQuarantine::replaceCalls(calls)) {}
    ~FileSystemCalls() { platform::FileQuarantine::restore(m_previous); }

private:
    platform::FileQuarantine::Calls m_previous;
};

} // namespace

TEST_F(SafeStoreTest, WithoutANoReplaceRenameAnUndecodableDocumentIsStillMovedAsideByALink)
{
    writeStored(doc, "{broken");
    writeStored(bak, "[2]");
    const FileSystemCalls nfs({renameUnsupported, platform::FileQuarantine::systemCalls().link});
    EXPECT_EQ(load(doc), nlohmann::json({2}));
    const QStringList quarantined = entriesStartingWith(doc + ".corrupt-");
    ASSERT_EQ(quarantined.size(), 1);
    EXPECT_EQ(readStored(QFileInfo(doc).path() + "/" + quarantined.front()), QByteArray("{broken"));
    EXPECT_EQ(log.errors(), (QStringList{QString::fromUtf8("store: undecodable bindings.json \u2192 quarantined ") + quarantined.front(),
                                         QString::fromUtf8("store: recovered bindings.json from .bak")}));
    EXPECT_EQ(readStored(doc), QByteArray("[2]"));
}

TEST_F(SafeStoreTest, AnUndecodableDocumentThatCannotBeMovedIsNeverWrittenOver)
{
    writeStored(doc, "{broken");
    writeStored(bak, "[2]");
    const FileSystemCalls stuck({renameUnsupported, linkRefused});
    EXPECT_EQ(load(doc), nlohmann::json({2}));
    EXPECT_EQ(readStored(doc), QByteArray("{broken"));
    EXPECT_EQ(readStored(bak), QByteArray("[2]"));
    EXPECT_TRUE(entriesStartingWith(doc + ".corrupt-").isEmpty());
    EXPECT_EQ(log.errors(), (QStringList{QString::fromUtf8("store: undecodable bindings.json could not be moved aside "
                                                           "(Operation not permitted) \u2014 left in place"),
                                         QString::fromUtf8("store: bindings.json undecodable \u2192 served from .bak")}));

    log.clear();
    QFile::remove(bak);
    EXPECT_EQ(load(doc), std::nullopt);
    EXPECT_EQ(readStored(doc), QByteArray("{broken"));
    EXPECT_TRUE(SafeStore::hasPersisted(doc)) << "the store then works in memory and does not save";
}

namespace {

// The ways something other than a readable document can sit at its path.
struct Stray {
    const char *kind;
    std::function<void(const QString &path)> make;
};

const Stray strays[] = {
    {"a FIFO", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
    {"a link", [](const QString &path) {
         const QString target = path + "-target";
         writeStored(target, "[9]");
         ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
     }},
};

bool isFifo(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

} // namespace

// A stray huge file would keep the start busy; a FIFO would block it; a link leads elsewhere.
TEST_F(SafeStoreTest, ADocumentOverItsLimitOrNotARegularFileIsSetAsideUnreadAndTheBackupServes)
{
    writeStored(doc, "[1,2,3,4,5,6,7,8]");
    writeStored(bak, "[2]");
    EXPECT_EQ(load(doc, 8), nlohmann::json({2}));
    QStringList aside = entriesStartingWith(doc + ".corrupt-");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(log.errors(), (QStringList{QString::fromUtf8("store: bindings.json too large (17 bytes, limit 8 bytes) \u2192 quarantined ")
                                             + aside.front(),
                                         "store: recovered bindings.json from .bak"}));
    EXPECT_EQ(readStored(QFileInfo(doc).path() + "/" + aside.front()), QByteArray("[1,2,3,4,5,6,7,8]"));

    for (const Stray &stray : strays) {
        SCOPED_TRACE(stray.kind);
        log.clear();
        for (const QString &name : entriesStartingWith(doc))
            ASSERT_TRUE(QFile::remove(QFileInfo(doc).path() + "/" + name));
        stray.make(doc);
        writeStored(bak, "[2]");
        EXPECT_EQ(load(doc), nlohmann::json({2}));
        aside = entriesStartingWith(doc + ".corrupt-");
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(log.errors(), (QStringList{QString::fromUtf8("store: bindings.json not a regular file (") + stray.kind
                                                 + QString::fromUtf8(") \u2192 quarantined ") + aside.front(),
                                             "store: recovered bindings.json from .bak"}));
        EXPECT_EQ(readStored(doc), QByteArray("[2]"));
    }
    EXPECT_EQ(readStored(doc + "-target"), QByteArray("[9]")) << "what the link led to is left alone";
}

TEST_F(SafeStoreTest, AFifoIsNeverOpenedToBeReadNeitherAsBackupNorWhenWrittenOver)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(bak).constData(), 0600), 0);
    EXPECT_EQ(load(doc), std::nullopt) << "a missing document and a FIFO for backup";
    EXPECT_TRUE(isFifo(bak));

    ASSERT_TRUE(QFile::remove(bak));
    ASSERT_EQ(::mkfifo(QFile::encodeName(doc).constData(), 0600), 0);
    SafeStore::write("[3]", doc);
    EXPECT_EQ(readStored(doc), QByteArray("[3]"));
    const QStringList aside = entriesStartingWith(doc + ".corrupt-");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(isFifo(QFileInfo(doc).path() + "/" + aside.front()));
}

TEST_F(SafeStoreTest, EveryCopyOfADocumentIsReadDamagedAndSetAsideOnesIncluded)
{
    writeStored(doc, "[1]");
    writeStored(bak, "[0]");
    writeStored(doc + ".corrupt-100", "[broken");
    writeStored(bak + ".corrupt-100", "[also");
    writeStored(doc + ".corrupt-101", "too large for the limit");
    writeStored(doc + "-other", "not a copy");
    QStringList names;
    QList<std::optional<QByteArray>> bytes;
    for (const SafeStore::Copy &copy : SafeStore::everyCopy(doc, 8)) {
        names << copy.name;
        bytes << copy.bytes;
    }
    EXPECT_EQ(names, (QStringList{"bindings.json", "bindings.json.bak", "bindings.json.bak.corrupt-100",
                                  "bindings.json.corrupt-100", "bindings.json.corrupt-101"}));
    EXPECT_EQ(bytes, (QList<std::optional<QByteArray>>{"[1]", "[0]", "[also", "[broken", std::nullopt}));
}
