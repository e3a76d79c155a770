#include "DAVev/Pin/PinManager.h"
#include "DAVev/Pin/PinView.h"
#include "DAVev/Pin/PinnedImageWindow.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/QtPrinters.h"

#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::FakePasteboard;
using tavrix::test::FakeScreens;

namespace {

const QRect visibleFrame(0, 0, 1440, 900);

QImage picture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(qRgb(200, 40, 40));
    return image;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Pins {
    FakeScreens screens;
    FakePasteboard pasteboard;
    std::optional<QString> chosen;
    PinManager manager{{pasteboard, screens, [this] { return chosen; }}};

    Pins()
    {
        screens.all = {{visibleFrame, visibleFrame}};
        screens.main = screens.all.front();
    }

    PinnedImageWindow &last() const { return *manager.windows().back(); }

    // Where a pin's centre sits against the frame's centre.
    static QPoint offsetOf(const PinnedImageWindow &window)
    {
        return window.geometry().center() - visibleFrame.center();
    }
};

} // namespace

TEST(PinnedImageWindow, FitsSixtyPercentOfTheFrameAndNeverEnlarges)
{
    struct Case {
        QSize image;
        QSize window;
    };
    const Case cases[] = {
        {{100, 50}, {100, 60}},  {{4000, 1000}, {864, 216}}, {{5000, 100}, {864, 60}},
        {{400, 300}, {400, 300}}, {{800, 600}, {720, 540}},  {{0, 0}, {320, 240}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PinnedImageWindow::contentSize(c.image, visibleFrame), c.window) << c.image.width() << "x" << c.image.height();
    EXPECT_EQ(PinnedImageWindow::contentSize({2000, 2000}, PinnedImageWindow::fallbackFrame), QSize(480, 480));
}

TEST(PinManager, PinsFloatWithTheFocusAndSizeAgainst1280By800WithoutAMainScreen)
{
    Pins p;
    p.manager.pin(picture({4000, 1000}));
    ASSERT_EQ(p.manager.windows().size(), 1u);
    const PinnedImageWindow &pin = p.last();
    EXPECT_TRUE(pin.isVisible());
    EXPECT_EQ(pin.size(), QSize(864, 216));
    EXPECT_EQ(pin.behaviour().level, platform::FloatingWindow::Level::floating);
    EXPECT_TRUE(pin.behaviour().acceptsFocus);
    EXPECT_TRUE(pin.behaviour().movableByBackground);

    p.screens.main.reset();
    p.manager.pin(picture({2000, 2000}));
    EXPECT_EQ(p.last().size(), QSize(480, 480));
}

TEST(PinManager, PinsCascadeAndClosingNeverResetsTheCount)
{
    Pins p;
    for (int n = 1; n <= 3; ++n) {
        p.manager.pin(picture({200, 100}));
        EXPECT_EQ(Pins::offsetOf(p.last()), QPoint(28 * n, 28 * n)) << "pin " << n;
    }
    p.manager.closeAll();
    EXPECT_TRUE(p.manager.windows().empty());
    EXPECT_EQ(p.manager.counter(), 3);
    for (int n = 4; n <= 8; ++n)
        p.manager.pin(picture({200, 100}));
    EXPECT_EQ(Pins::offsetOf(p.last()), QPoint(0, 0)) << "the eighth is centred";
    EXPECT_EQ(Pins::offsetOf(*p.manager.windows().front()), QPoint(4 * 28, 4 * 28));
}

TEST(PinManager, TheCloseControlRemovesOnlyItsOwnPin)
{
    Pins p;
    p.manager.closeAll();
    EXPECT_EQ(p.manager.counter(), 0);
    p.manager.pin(picture({200, 100}));
    p.manager.pin(picture({300, 100}));
    PinnedImageWindow *first = p.manager.windows().front();
    QPointer<PinnedImageWindow> watched(first);
    auto *close = first->view()->controlBar()->findChildren<QAbstractButton *>().front();
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close pin"));
    close->click();
    EXPECT_FALSE(first->isVisible());
    ASSERT_EQ(p.manager.windows().size(), 1u);
    EXPECT_EQ(p.manager.windows().front()->image().size(), QSize(300, 100));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "nothing else holds a closed pin";
}

TEST(PinManager, TheControlsShowOnlyWhileThePointerIsOverThePin)
{
    Pins p;
    p.manager.pin(picture({400, 300}));
    PinView *view = p.last().view();
    EXPECT_FALSE(view->controlBar()->isVisible());
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(view->controlBar()->isVisible());
    EXPECT_EQ(view->controlBar()->y(), 6);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(view->controlBar()->isVisible());

    EXPECT_EQ(view->slider()->width(), 70);
    view->slider()->setValue(view->slider()->minimum());
    EXPECT_DOUBLE_EQ(view->opacity(), 0.25);
    view->slider()->setValue(view->slider()->maximum());
    EXPECT_DOUBLE_EQ(view->opacity(), 1.0);
}

TEST(PinManager, CopyLeavesTheImageAsTheClipboardsOnlyOffer)
{
    Pins p;
    p.pasteboard.copyText(QStringLiteral("before"));
    const QImage image = picture({40, 30});
    p.manager.pin(image);
    auto *copy = p.last().view()->controlBar()->findChildren<QAbstractButton *>().at(1);
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copy"));
    copy->click();
    EXPECT_EQ(p.pasteboard.content(), (FakePasteboard::Content{{platform::Pasteboard::png, pngOf(image)}}));
}

TEST(PinManager, PinsFromTheClipboardOrAFileOnlyWhenThereIsAnImage)
{
    Pins p;
    std::optional<bool> pinned;
    p.pasteboard.copyText(QStringLiteral("no picture"));
    p.manager.pinFromClipboard([&](bool done) { pinned = done; });
    EXPECT_EQ(pinned, false);
    EXPECT_TRUE(p.manager.windows().empty());
    p.pasteboard.copy({{platform::Pasteboard::png, pngOf(picture({120, 90}))}});
    p.manager.pinFromClipboard([&](bool done) { pinned = done; });
    EXPECT_EQ(pinned, true);
    ASSERT_EQ(p.manager.windows().size(), 1u);
    EXPECT_EQ(p.last().image().size(), QSize(120, 90));

    p.manager.pinFromFile();
    QTemporaryDir folder;
    const QString unreadable = folder.filePath(QStringLiteral("notes.png"));
    QFile file(unreadable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    p.chosen = unreadable;
    p.manager.pinFromFile();
    EXPECT_EQ(p.manager.windows().size(), 1u) << "a cancelled or unreadable file pins nothing";

    const QString readable = folder.filePath(QStringLiteral("shot.png"));
    ASSERT_TRUE(picture({64, 48}).save(readable));
    p.chosen = readable;
    p.manager.pinFromFile();
    ASSERT_EQ(p.manager.windows().size(), 2u);
    EXPECT_EQ(p.last().size(), QSize(80, 60));
}
