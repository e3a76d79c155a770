#include "DAVev/Core/FileList.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using tavrix::FileList;
using tavrix::test::FakePasteboard;

TEST(FileList, ReadsTheUrlsOfAUriList)
{
    struct Case {
        QByteArray list;
        QList<QUrl> expected;
    };
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"));
    const QUrl b(QStringLiteral("https://example.com/x?y=1"));
    const Case cases[] = {
        {a.toEncoded() + "\r\n" + b.toEncoded() + "\r\n", {a, b}},
        {"# a comment\n\n" + a.toEncoded(), {a}},
        {"  " + b.toEncoded() + "  \n", {b}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileList::fromUriList(c.list), c.expected) << c.list.toStdString();
}

TEST(FileList, ReadsThePasteboardOnlyWhenItOffersAUriList)
{
    FakePasteboard pasteboard;
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    pasteboard.copy({{FileList::uriListFormat, file.toEncoded()}, {FakePasteboard::plainText, "a.txt"}});
    EXPECT_EQ(FileList::read(pasteboard.readAtOnce(FileList::formats())), QList<QUrl>{file});

    pasteboard.copyText(file.toString());
    EXPECT_TRUE(FileList::read(pasteboard.readAtOnce(FileList::formats())).isEmpty());
}

TEST(FileList, FallsBackToTheFileManagersListWithoutItsOperation)
{
    struct Case {
        QByteArray list;
        QList<QUrl> expected;
    };
    const QUrl spaced = QUrl::fromLocalFile(QStringLiteral("/tmp/a b"));
    const Case cases[] = {
        {"copy\nfile:///tmp/a%20b", {spaced}},
        {"cut\nfile:///tmp/a%20b\nfile:///tmp/c", {spaced, QUrl::fromLocalFile(QStringLiteral("/tmp/c"))}},
        {"file:///tmp/a%20b", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        FakePasteboard pasteboard;
        pasteboard.copy({{FileList::gnomeCopiedFilesFormat, c.list}});
        EXPECT_EQ(FileList::read(pasteboard.readAtOnce(FileList::formats())), c.expected) << c.list.toStdString();
    }
}

TEST(FileList, OffersBothFormatsAndReadsBackWhatItOffers)
{
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b c"))};
    const auto items = FileList::offerItems(urls);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, QStringLiteral("text/uri-list"));
    EXPECT_EQ(items[0].second, "file:///tmp/a.txt\r\nfile:///tmp/b%20c\r\n");
    EXPECT_EQ(items[1].first, QStringLiteral("x-special/gnome-copied-files"));
    EXPECT_EQ(items[1].second, "copy\nfile:///tmp/a.txt\nfile:///tmp/b%20c");
    EXPECT_EQ(FileList::fromUriList(items[0].second), urls);
}
