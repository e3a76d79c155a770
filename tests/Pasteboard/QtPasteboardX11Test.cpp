#include "Platform/Pasteboard/QtPasteboard.h"
#include "tests/Support/Patience.h"
#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/QtPrinters.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using tavrix::platform::Pasteboard;
using tavrix::platform::QtPasteboard;
using tavrix::test::ClipboardOwner;

namespace {

using tavrix::test::patienceMs;

using Outcome = Pasteboard::Reading::Outcome;

Pasteboard::Reading readNow(QtPasteboard &pasteboard, const QStringList &formats,
                            Pasteboard::Selection selection = Pasteboard::Selection::clipboard)
{
    std::optional<Pasteboard::Reading> answered;
    const QObject context;
    pasteboard.read({selection, formats}, &context, [&](const Pasteboard::Reading &reading) { answered = reading; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, patienceMs)) << "the read never answered";
    return answered.value_or(Pasteboard::Reading{});
}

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

    const Pasteboard::Reading hint = readNow(pasteboard, {QStringLiteral("x-kde-passwordManagerHint")});
    EXPECT_EQ(hint.outcome, Outcome::held);
    const QStringList &formats = hint.contents.formats;
    EXPECT_TRUE(formats.contains(QStringLiteral("text/plain"))) << formats.join(' ').toStdString();
    EXPECT_TRUE(formats.contains(QStringLiteral("x-kde-passwordManagerHint"))) << formats.join(' ').toStdString();
    EXPECT_FALSE(formats.contains(QStringLiteral("TARGETS")));
    EXPECT_EQ(hint.contents.data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    ASSERT_TRUE(owner.waitUntilServed(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_FALSE(owner.served().contains(QStringLiteral("UTF8_STRING"))) << "the text is fetched only when asked for";
    EXPECT_EQ(readNow(pasteboard, {Pasteboard::plainText}).contents.text(), QStringLiteral("hunter2"));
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

TEST(QtPasteboardX11, ACopyInOurOwnTextFieldAfterOurWriteCountsOnce)
{
    QtPasteboard pasteboard;
    Barrier notices;
    pasteboard.write({QStringLiteral("put back from the history"), {}, std::nullopt});
    ASSERT_TRUE(notices.settle());
    const int before = pasteboard.changeCount();

    // What a text field's Ctrl+C does: Qt offers it from the same window as our writes.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied in a field"));
    ASSERT_TRUE(countMoves(pasteboard, before)) << "a copy made in our own field was not counted";
    ASSERT_TRUE(notices.settle());
    EXPECT_EQ(pasteboard.changeCount(), before + 1) << "the server's notices after the field's copy counted again";
    EXPECT_EQ(readNow(pasteboard, {Pasteboard::plainText}).contents.text(), QStringLiteral("copied in a field"));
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
    EXPECT_EQ(readNow(pasteboard, {Pasteboard::plainText}).contents.text(), QStringLiteral("after"));
    EXPECT_EQ(readNow(pasteboard, {Pasteboard::plainText}, Pasteboard::Selection::primary).contents.text(), QStringLiteral("selected"));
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

    const std::optional<QImage> read = readNow(pasteboard, {Pasteboard::anyImage}).contents.image();
    ASSERT_TRUE(read) << "our own copy of an image reads as no image";
    EXPECT_EQ(read->size(), QSize(24, 16));
    EXPECT_EQ(read->pixelColor(5, 5), QColor(200, 30, 40));
    EXPECT_EQ(ClipboardOwner::read(Pasteboard::png), png) << "other clients read the same PNG";

    pasteboard.write({QStringLiteral("just text"), {}, std::nullopt});
    EXPECT_FALSE(readNow(pasteboard, {Pasteboard::anyImage}).contents.image());
}

// What we offer ourselves is read from memory: through the display server it would wait on this
// very thread to serve it, a long text in pieces. The answer is posted before the read returns,
// so it comes without a turn of the event loop, in which Qt would serve a request.
TEST(QtPasteboardX11, OurOwnOfferIsReadWithoutTheDisplayServer)
{
    QtPasteboard pasteboard;
    struct Case {
        const char *name;
        std::function<void()> offer;
        Pasteboard::Selection selection;
        QString text;
    };
    const Case cases[] = {
        {"a write", [&] { pasteboard.write({QStringLiteral("written"), {}, std::nullopt}); }, Pasteboard::Selection::clipboard,
         QStringLiteral("written")},
        {"a text field's copy", [] { QGuiApplication::clipboard()->setText(QStringLiteral("copied")); },
         Pasteboard::Selection::clipboard, QStringLiteral("copied")},
        {"a text field's selection", [] { QGuiApplication::clipboard()->setText(QStringLiteral("selected"), QClipboard::Selection); },
         Pasteboard::Selection::primary, QStringLiteral("selected")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.offer();
        std::optional<Pasteboard::Reading> answered;
        const QObject context;
        pasteboard.read({c.selection, {Pasteboard::plainText}}, &context, [&](const Pasteboard::Reading &reading) { answered = reading; });
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(answered) << "our own offer was asked of the display server";
        EXPECT_EQ(answered->outcome, Outcome::held);
        EXPECT_EQ(answered->contents.text(), c.text);
    }
    ClipboardOwner other({QStringLiteral("UTF8_STRING=theirs")});
    ASSERT_TRUE(other.owns());
    ASSERT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }, patienceMs));
    EXPECT_EQ(readNow(pasteboard, {Pasteboard::plainText}).contents.text(), QStringLiteral("theirs")) << "another client's offer";
}

// A read never holds the event loop, whoever owns the selection; one whose owner never answers
// ends as such within the bound, for the clipboard and the text selection alike.
TEST(QtPasteboardX11, AnOwnerThatNeverAnswersHoldsNothingAndIsGivenUpWithinTheBound)
{
    QtPasteboard pasteboard;
    const auto owner = ClipboardOwner::silent();
    ASSERT_TRUE(owner->owns());
    for (const auto selection : {Pasteboard::Selection::clipboard, Pasteboard::Selection::primary}) {
        std::optional<Pasteboard::Reading> answered;
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(50);
        QElapsedTimer clock;
        clock.start();
        pasteboard.read({selection, {Pasteboard::plainText, Pasteboard::anyImage}}, &tick,
                        [&](const Pasteboard::Reading &reading) { answered = reading; });
        EXPECT_LT(clock.elapsed(), 100) << "asking waited";
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, patienceMs));
        const qint64 took = clock.elapsed();
        EXPECT_EQ(answered->outcome, Outcome::noAnswer);
        EXPECT_GE(took, Pasteboard::answerBoundMs - 100);
        EXPECT_LT(took, Pasteboard::answerBoundMs + 1000) << "the bound holds for the whole read";
        EXPECT_GE(ticks, int(took / 50) / 2) << "the event loop stood still while the owner was asked";
    }
}

// An owner that refuses even its list of targets, as a program tearing its offer down may,
// holds nothing to read, and the read says so at once.
TEST(QtPasteboardX11, AnOwnerThatRefusesItsTargetsHoldsNothing)
{
    QtPasteboard pasteboard;
    const auto owner = ClipboardOwner::refusing();
    ASSERT_TRUE(owner->owns());
    const Pasteboard::Reading reading = readNow(pasteboard, {Pasteboard::plainText, Pasteboard::anyImage});
    EXPECT_EQ(reading.outcome, Outcome::held);
    EXPECT_TRUE(reading.contents.formats.isEmpty()) << reading.contents.formats.join(' ').toStdString();
    EXPECT_FALSE(reading.contents.text().has_value());
}

TEST(QtPasteboardX11, AQuitDoesNotWaitOnAReadUnderWay)
{
    auto pasteboard = std::make_unique<QtPasteboard>();
    const auto owner = ClipboardOwner::silent();
    ASSERT_TRUE(owner->owns());
    bool answered = false;
    const QObject context;
    pasteboard->read({Pasteboard::Selection::clipboard, {Pasteboard::plainText}}, &context,
                     [&](const Pasteboard::Reading &) { answered = true; });
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    pasteboard.reset();
    EXPECT_LT(clock.elapsed(), 300);
    QTest::qWait(50);
    EXPECT_FALSE(answered);
}

// Megabytes come whole, from another client and from our own offer (which Qt serves in pieces).
TEST(QtPasteboardX11, AMultiMegabyteTextComesWhole)
{
    QtPasteboard pasteboard;
    QString text(6 * 1024 * 1024, u'x');
    text[0] = u'\u00e9';
    text.back() = u'!';
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(text.toUtf8());
    file.flush();
    {
        ClipboardOwner owner({QStringLiteral("UTF8_STRING=@") + file.fileName()});
        ASSERT_TRUE(owner.owns());
        const Pasteboard::Reading reading = readNow(pasteboard, {Pasteboard::plainText});
        EXPECT_EQ(reading.outcome, Outcome::held);
        EXPECT_TRUE(reading.contents.text() == text) << reading.contents.text().value_or(QString()).size();
    }
    pasteboard.write({text, {}, std::nullopt});
    const Pasteboard::Reading own = readNow(pasteboard, {Pasteboard::plainText});
    EXPECT_TRUE(own.contents.text() == text) << own.contents.text().value_or(QString()).size();
}

// An owner that answers one request and leaves is not waited on to the bound.
TEST(QtPasteboardX11, AnOwnerThatServesOnceIsNotWaitedOn)
{
    QtPasteboard pasteboard;
    ClipboardOwner owner({QStringLiteral("UTF8_STRING=once")}, false, 1);
    ASSERT_TRUE(owner.owns());
    QElapsedTimer clock;
    clock.start();
    const Pasteboard::Reading reading = readNow(pasteboard, {Pasteboard::plainText});
    EXPECT_LT(clock.elapsed(), Pasteboard::answerBoundMs / 2);
    EXPECT_NE(reading.outcome, Outcome::noAnswer);
    EXPECT_FALSE(reading.contents.text());
}
