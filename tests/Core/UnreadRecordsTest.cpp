#include "DAVev/Core/UnreadRecords.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

using tavrix::JsonReader;
using tavrix::UnreadRecords;

namespace {

int readNumber(const JsonReader &reader)
{
    return int(reader.integer("n"));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(UnreadRecords, EachRecordThatDoesNotDecodeIsSetAsideAndTheRestRead)
{
    struct Case {
        const char *list;
        std::vector<int> read;
        std::vector<const char *> setAside;
    };
    const Case cases[] = {
        {R"([{"n":1},{"n":2}])", {1, 2}, {}},
        {R"([{"n":1},{"n":"two"},{"n":3}])", {1, 3}, {R"({"n":"two"})"}},
        {R"([{"m":1},7,null,{"n":4}])", {4}, {R"({"m":1})", "7", "null"}},
        {R"([])", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        const nlohmann::json list = nlohmann::json::parse(c.list);
        UnreadRecords unread;
        EXPECT_EQ(unread.readEach(JsonReader(list), readNumber), c.read);
        std::vector<nlohmann::json> expected;
        for (const char *record : c.setAside)
            expected.push_back(nlohmann::json::parse(record));
        EXPECT_EQ(unread.records(), expected);
        EXPECT_EQ(unread.reasons().size(), qsizetype(expected.size()));

        nlohmann::json written = nlohmann::json::array();
        for (const int n : c.read)
            written.push_back({{"n", n}});
        unread.appendTo(written);
        UnreadRecords again;
        EXPECT_EQ(again.readEach(JsonReader(written), readNumber), c.read) << "a written list reads the same";
        EXPECT_EQ(again, unread);
    }
    UnreadRecords unread;
    EXPECT_THROW(unread.readEach(JsonReader(nlohmann::json::parse(R"({"n":1})")), readNumber), JsonReader::Error)
        << "a list that is no list is no record's fault";
}

TEST(UnreadRecords, TwoCopiesUniteWithoutDoubles)
{
    UnreadRecords mine;
    UnreadRecords theirs;
    mine.readEach(JsonReader(nlohmann::json::parse(R"([{"a":1},{"b":2}])")), readNumber);
    theirs.readEach(JsonReader(nlohmann::json::parse(R"([{"b":2},{"c":3}])")), readNumber);
    mine.unite(theirs);
    EXPECT_EQ(mine.records(), (std::vector<nlohmann::json>{{{"a", 1}}, {{"b", 2}}, {{"c", 3}}}));
    EXPECT_EQ(mine.reasons().size(), 3);
}

// The copy beside the store is the user's alone; the log names each record's place and reason,
// never what it holds (a record may hold a secret).
TEST(UnreadRecords, KeptBesideTheStoreOwnerOnlyAndLoggedByPlaceNotContent)
{
    const QString store = tavrix::test::TestHome::path() + "/data/list.json";
    UnreadRecords unread;
    unread.readEach(JsonReader(nlohmann::json::parse(R"([{"n":1},{"n":"hunter2"}])")), readNumber);
    tavrix::test::LogCapture log;
    ASSERT_TRUE(unread.keepBeside(store, "test"));
    EXPECT_EQ(unread.keptIn(), "list.json.set-aside");
    EXPECT_EQ(QFile::permissions(store + ".set-aside"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(nlohmann::json::parse(readAll(store + ".set-aside").toStdString()), nlohmann::json::parse(R"([{"n":"hunter2"}])"));
    ASSERT_EQ(log.errors().size(), 1);
    const QString line = log.errors().front();
    EXPECT_TRUE(line.startsWith("test: list.json: 1 record(s) set aside, the rest loaded; a copy is in list.json.set-aside"))
        << line.toStdString();
    EXPECT_TRUE(line.contains("[1].n")) << line.toStdString();
    EXPECT_FALSE(line.contains("hunter2"));
    const UnreadRecords::Notice notice = unread.notice(store);
    EXPECT_EQ(notice.file, "list.json");
    EXPECT_EQ(notice.count, 1);
    EXPECT_TRUE(notice.text().contains("list.json.set-aside")) << notice.text().toStdString();

    // Where the copy cannot be made, the store still holds the records and the notice says so.
    const QString blocked = tavrix::test::TestHome::path() + "/data/file-not-folder";
    ASSERT_TRUE(QFile(blocked).open(QIODevice::WriteOnly));
    EXPECT_FALSE(unread.keepBeside(blocked + "/list.json", "test"));
    EXPECT_TRUE(unread.keptIn().isEmpty());
    EXPECT_FALSE(unread.notice(blocked + "/list.json").text().contains(".set-aside"));
}
