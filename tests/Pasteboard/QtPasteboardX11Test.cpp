#include "Platform/Pasteboard/QtPasteboard.h"
#include "tests/Support/Patience.h"
#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/QtPrinters.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using tavrix::platform::Pasteboard;
using tavrix::platform::QtPasteboard;
using tavrix::test::ClipboardOwner;

namespace {

using tavrix::test::patienceMs;

bool countMoves(const QtPasteboard &pasteboard, int from)
{
    return QTest::qWaitFor([&] { return pasteboard.changeCount() > from; }, patienceMs);
}

// The server's notices reach us in order: once Qt has reported that a fresh client took
// PRIMARY, every CLIPBOARD notice sent before has been handled too. Each barrier takes PRIMARY
// from the one before, so that none leaves a notice of its exit behind.
class Barrier {
public:
    bool settle()
    {
        bool reported = false;
        const QMetaObject::Connection watch = QObject::connect(
            QGuiApplication::clipboard(), &QClipboard::changed,
            [&](QClipboard::Mode mode) { reported = reported || mode == QClipboard::Selection; });
        auto next = std::make_unique<ClipboardOwner>(QStringList{QStringLiteral("UTF8_STRING=barrier")}, true);
        const bool settled = next->owns() && QTest::qWaitFor([&] { return reported; }, patienceMs);
        QObject::disconnect(watch);
        m_owner = std::move(next);
        return settled;
    }

private:
    std::unique_ptr<ClipboardOwner> m_owner;
};

} // namespace

TEST(QtPasteboardX11, AnotherClientsCopyMovesTheCountAndItsOfferCanBeRead)
{
    QtPasteboard pasteboard;
    QSignalSpy changes(&pasteboard, &Pasteboard::changed);
    const int before = pasteboard.changeCount();
    ClipboardOwner owner({QStringLiteral("UTF8_STRING=hunter2"), QStringLiteral("x-kde-passwordManagerHint=secret")});
    ASSERT_TRUE(owner.owns());
    ASSERT_TRUE(countMoves(pasteboard, before)) << "no change was reported for the other client's copy";
    EXPECT_GE(changes.count(), 1);

    const QStringList formats = pasteboard.formats();
    EXPECT_TRUE(formats.contains(QStringLiteral("text/plain"))) << formats.join(' ').toStdString();
    EXPECT_TRUE(formats.contains(QStringLiteral("x-kde-passwordManagerHint"))) << formats.join(' ').toStdString();
    EXPECT_EQ(pasteboard.data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    ASSERT_TRUE(owner.waitUntilServed(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_FALSE(owner.served().contains(QStringLiteral("UTF8_STRING"))) << "the text is fetched only when asked for";
    EXPECT_EQ(pasteboard.text(), QStringLiteral("hunter2"));
}

TEST(QtPasteboardX11, OurOwnWriteAndClearMoveTheCountOnceBeforeTheyReturn)
{
    QtPasteboard pasteboard;
    Barrier notices;
    // An owner that quits just before our write is reported only after it: no change of content.
    auto earlier = std::make_unique<ClipboardOwner>(QStringList{QStringLiteral("UTF8_STRING=earlier")});
    ASSERT_TRUE(countMoves(pasteboard, 0));
    ASSERT_TRUE(notices.settle());
    const int before = pasteboard.changeCount();

    earlier.reset();
    pasteboard.write({QStringLiteral("mine"), {{QStringLiteral("org.nspasteboard.ConcealedType"), {}}}, std::nullopt});
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    EXPECT_EQ(ClipboardOwner::read(), QByteArray("mine")) << "other clients read our offer";
    EXPECT_EQ(ClipboardOwner::read(QStringLiteral("org.nspasteboard.ConcealedType")), QByteArray());
    ASSERT_TRUE(notices.settle());
    EXPECT_EQ(pasteboard.changeCount(), before + 1) << "the server's notices after our write counted again";

    pasteboard.clear();
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
    ASSERT_TRUE(notices.settle());
    EXPECT_EQ(pasteboard.changeCount(), before + 2) << "the server's notice of our clear counted again";
    EXPECT_EQ(ClipboardOwner::read(), std::nullopt);

    ClipboardOwner after({QStringLiteral("UTF8_STRING=after")});
    ASSERT_TRUE(notices.settle());
    EXPECT_EQ(pasteboard.changeCount(), before + 3) << "another client's copy after ours counts once";
}

TEST(QtPasteboardX11, APrimarySelectionChangeDoesNotMoveTheCount)
{
    QtPasteboard pasteboard;
    ClipboardOwner clipboard({QStringLiteral("UTF8_STRING=copied")});
    ASSERT_TRUE(countMoves(pasteboard, 0));
    const int settled = pasteboard.changeCount();
    ClipboardOwner selection({QStringLiteral("UTF8_STRING=selected")}, true);
    ASSERT_TRUE(selection.owns());
    ClipboardOwner marker({QStringLiteral("UTF8_STRING=after")});
    ASSERT_TRUE(countMoves(pasteboard, settled));
    EXPECT_EQ(pasteboard.changeCount(), settled + 1) << "only the CLIPBOARD copy after the selection counted";
    EXPECT_EQ(pasteboard.text(), QStringLiteral("after"));
}

TEST(QtPasteboardX11, AnImageWeCopiedReadsBackAsTheImage)
{
    QtPasteboard pasteboard;
    QImage picture(24, 16, QImage::Format_ARGB32);
    picture.fill(QColor(200, 30, 40));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    pasteboard.write({std::nullopt, {}, png});

    const std::optional<QImage> read = pasteboard.image();
    ASSERT_TRUE(read) << "our own copy of an image reads as no image";
    EXPECT_EQ(read->size(), QSize(24, 16));
    EXPECT_EQ(read->pixelColor(5, 5), QColor(200, 30, 40));
    EXPECT_EQ(ClipboardOwner::read(Pasteboard::png), png) << "other clients read the same PNG";

    pasteboard.write({QStringLiteral("just text"), {}, std::nullopt});
    EXPECT_FALSE(pasteboard.image());
}
