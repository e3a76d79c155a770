#include "DAVev/AirDrop/NearbyDevicePicker.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/App/TavrixAppX11Helpers.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Screenshot/ScrollingPage.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/TestWindow.h"

#include <cerrno>
#include <cstring>

TEST_F(TavrixAppX11, AltAFreezesTheScreenForARegionAndEscapeGivesItBack)
{
    freezeDragAndEscape();
}

TEST_F(TavrixAppX11, ARegionGetsTheToolbarAndIsDrawnOnThroughIt)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(200, 200, 200, 100);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), kRed));
    ASSERT_NO_FATAL_FAILURE(freezeWithAltA(front, picture, area, QPoint(700, 600), screen));
    const auto drag = [&](QPoint from, QPoint to) {
        m_display.movePointer(from);
        m_display.press();
        m_display.movePointer((from + to) / 2);
        m_display.movePointer(to);
        m_display.release();
    };
    drag(QPoint(300, 150), QPoint(700, 450));

    // The toolbar: an unmanaged window of ours 10 below the region, centred, above the overlay.
    std::optional<unsigned long> toolbar;
    ASSERT_TRUE(waitUntil([&] {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.geometry(window) != screen)
                toolbar = window;
        return toolbar.has_value();
    })) << "no toolbar";
    const QRect bar = m_display.geometry(*toolbar);
    EXPECT_EQ(bar.y(), 460);
    EXPECT_NEAR(bar.center().x(), 500, 1);
    EXPECT_TRUE(isOverrideRedirect(*toolbar));
    const std::optional<unsigned long> overlay = windowCovering(screen);
    ASSERT_TRUE(overlay);
    const std::vector<xcb_window_t> stack = stackingOrder();
    const auto place = [&](unsigned long window) { return std::find(stack.begin(), stack.end(), window) - stack.begin(); };
    EXPECT_GT(place(*toolbar), place(*overlay)) << "the toolbar is under the overlay";
    // Without a compositing manager the toolbar is cut to its card: the frozen screen shows around it.
    const QRegion shape = m_display.shape(*toolbar);
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "the card's corner is not cut";
    EXPECT_FALSE(shape.contains(QPoint(bar.width() / 2, bar.height() - 1))) << "the padding below the card is not cut";
    EXPECT_TRUE(shape.contains(QPoint(bar.width() / 2, 20)));
    const QPoint below = bar.topLeft() + QPoint(bar.width() / 2, bar.height() - 1);
    EXPECT_TRUE(waitUntil([&] {
        return PaintedWindow::rootPixels(m_display.get(), QRect(below, QSize(1, 1))).pixel(0, 0) == m_display.image(*overlay).pixel(below);
    })) << "the padding below the card hides the frozen screen";

    // Buttons of the main row: frames 36 wide, 4 apart, 8 in; the divider takes the place of one gap.
    const auto button = [&](int index, int dividers) {
        return QPoint(bar.x() + 8 + 40 * index + 5 * dividers + 18, bar.y() + 8 + 16);
    };
    const QImage clean = PaintedWindow::rootPixels(m_display.get(), screen);
    m_display.clickAt(button(1, 0));
    ASSERT_TRUE(waitUntil([&] { return m_display.geometry(*toolbar).height() > bar.height(); }))
        << "the rectangle tool brings no option row";
    drag(QPoint(400, 250), QPoint(600, 400));
    const QRgb blue = qRgb(0, 140, 255);
    const std::vector<QPoint> edges{{400, 325}, {599, 325}, {500, 250}, {500, 399}};
    const auto edgeColour = [&](QPoint edge) { return PaintedWindow::rootPixels(m_display.get(), QRect(edge, QSize(1, 1))).pixel(0, 0); };
    // The drag's middle point draws a smaller rectangle first: wait for the one the release leaves.
    ASSERT_TRUE(waitUntil([&] { return std::all_of(edges.begin(), edges.end(), [&](QPoint edge) { return edgeColour(edge) == blue; }); }))
        << "no rectangle drawn: its right edge is " << std::hex << edgeColour(edges[1]) << ", its bottom " << edgeColour(edges[3]);
    m_display.clickAt(button(12, 1));
    ASSERT_TRUE(waitUntil([&] {
        return PaintedWindow::rootPixels(m_display.get(), QRect(400, 325, 1, 1)).pixel(0, 0) == clean.pixel(400, 325);
    })) << "undo left the rectangle";

    // Text: a click, the typed word, Escape: ink in the box, and the move tool again.
    m_display.clickAt(button(5, 0));
    m_display.clickAt(QPoint(450, 300));
    const QRect box(450 + 8, 300 + 8, 220 - 16, 60 - 16);
    // Typing before the box is there would go nowhere: its handles show it is.
    const QRect handles = box.adjusted(-16, -16, 16, 16);
    ASSERT_TRUE(waitUntil([&] { return PaintedWindow::rootPixels(m_display.get(), handles) != clean.copy(handles); }))
        << "the click made no text box";
    QStringList keys{"down:Shift_L", "down:t", "up:t", "up:Shift_L"};
    for (const char *letter : {"a", "v", "r", "i", "x"})
        keys << QStringLiteral("down:") + letter << QStringLiteral("up:") + letter;
    ASSERT_TRUE(XDisplay::postKeys(keys));
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return m_display.geometry(*toolbar).height() == bar.height(); }))
        << "the toolbar did not shrink back to its main row";
    // The committed text is painted after the toolbar has shrunk: on a loaded machine, later.
    const auto ink = [&] {
        const QImage typed = PaintedWindow::rootPixels(m_display.get(), box);
        int changed = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x)
                changed += typed.pixel(x, y) != clean.pixel(box.x() + x, box.y() + y);
        return changed;
    };
    EXPECT_TRUE(waitUntil([&] { return ink() > 50; })) << "no text in the box: " << ink() << " changed pixels";
    EXPECT_TRUE(windowCovering(screen).has_value()) << "the first Escape only ends the typing";

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen) && !m_display.isViewable(*toolbar); }))
        << "Escape left the overlay or the toolbar up";
    EXPECT_TRUE(AppProcess::waitForLogLine("[capture] close"));
}

TEST_F(TavrixAppX11, ADoubleClickCopiesTheRegionToTheClipboardAndTheDesktop)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(200, 200, 200, 100);
    const QImage still = PaintedWindow::halfAndChecker(area.size(), kRed);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), still);
    ASSERT_NO_FATAL_FAILURE(freezeWithAltA(front, picture, area, QPoint(700, 600), screen));
    const QRect region(250, 210, 120, 80); // across the red half and the checker
    m_display.dragOut(region);
    ASSERT_TRUE(waitUntil([&] { return qRed(PaintedWindow::rootPixels(m_display.get(), area).pixel(10, 10)) == 140; }))
        << "no region";
    m_display.movePointer(region.center());
    ASSERT_TRUE(m_display.doubleClick()) << "the first click was never delivered";

    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const auto shots = [&] { return QDir(desktop).entryList({QStringLiteral("tavrix_*.png")}, QDir::Files); };
    ASSERT_TRUE(waitUntil([&] { return shots().size() == 1; })) << "no file on the Desktop";
    ASSERT_TRUE(AppProcess::waitForLogLine("[capture] close"));
    const QString file = QDir(desktop).filePath(shots().first());
    const QImage expected = pixelsOf(still.copy(region.translated(-area.topLeft())));
    EXPECT_EQ(tavrix::test::modeOf(file), 0600u);
    // The file shows only once the picture is in it whole.
    QImage written;
    ASSERT_TRUE(waitUntil([&] { return !(written = QImage(file)).isNull(); })) << "the file never held a picture";
    EXPECT_EQ(pixelsOf(written), expected);
    std::optional<QByteArray> png;
    ASSERT_TRUE(waitUntil([&] { return (png = ClipboardOwner::read(QStringLiteral("image/png"))).has_value(); }))
        << "the clipboard offers no image/png";
    EXPECT_EQ(pixelsOf(QImage::fromData(*png)), expected);
    EXPECT_TRUE(waitUntil([&] { return !windowCovering(screen); })) << "the copy left the overlay up";

    // A capture left with Escape writes nothing.
    ASSERT_TRUE(pressUntilTaken(front, "AC01"));
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); }));
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen); }));
    EXPECT_EQ(shots().size(), 1);
}

TEST_F(TavrixAppX11, CopySaveAndRecogniseAfterAnArrowCloseTheCaptureWithItsResult)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(200, 200, 200, 100);
    const QRect region(250, 210, 120, 80);
    const QImage still = PaintedWindow::halfAndChecker(area.size(), kRed);
    const QRgb blue = qRgb(0, 140, 255);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), still);
    ASSERT_TRUE(waitForHotkeys());
    const auto drag = [&](QPoint from, QPoint to) {
        m_display.movePointer(from);
        m_display.press();
        m_display.movePointer((from + to) / 2);
        m_display.movePointer(to);
        m_display.release();
    };
    // A level arrow across the region's middle: its blue all along the shaft.
    const auto hasArrow = [&](const QImage &pixels) {
        for (int x = 30; x <= 80; ++x) {
            bool inked = false;
            for (int y = 36; y <= 44; ++y)
                inked = inked || pixels.pixel(x, y) == blue;
            if (!inked)
                return false;
        }
        return true;
    };
    // The region with the arrow: the still everywhere well away from the arrow.
    const auto holdsRegionWithArrow = [&](const QImage &result) {
        const QImage plain = pixelsOf(still.copy(region.translated(-area.topLeft())));
        const QImage pixels = pixelsOf(result);
        if (pixels.size() != region.size() || !hasArrow(pixels))
            return false;
        for (int y = 0; y < region.height(); ++y)
            for (int x = 0; x < region.width(); ++x)
                if (std::abs(y - 40) > 20 && pixels.pixel(x, y) != plain.pixel(x, y))
                    return false;
        return true;
    };
    const auto newShot = [&](const QStringList &before) -> QImage {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        for (const QString &name : desktopShots())
            if (!before.contains(name))
                return QImage(QDir(desktop).filePath(name));
        return {};
    };

    struct Case {
        const char *name;
        int index;
        int dividers;
    };
    // Buttons of the main row: the ten tools, a divider, Recognise, Undo, Clear, a divider, Copy, Save.
    for (const Case &c : {Case{"Copy", 13, 2}, Case{"Save", 14, 2}, Case{"Recognise", 10, 1}}) {
        SCOPED_TRACE(c.name);
        const QStringList shotsBefore = desktopShots();
        // The picture does not repaint what the last overlay covered: paint it once more.
        picture.paint(still);
        m_display.movePointer(QPoint(700, 600));
        ASSERT_TRUE(pressUntilTaken(front, "AC01")) << "the application never took Alt+A";
        ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "no overlay over the screen";
        drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
        // The toolbar: 10 below the region.
        std::optional<unsigned long> toolbar;
        ASSERT_TRUE(waitUntil([&] {
            return (toolbar = shownWindowWhere([&](unsigned long window) {
                        return m_display.geometry(window).y() == region.y() + region.height() + 10;
                    })).has_value();
        })) << "no toolbar";
        const auto button = [&](int index, int dividers) {
            const QRect bar = m_display.geometry(*toolbar);
            return QPoint(bar.x() + 8 + 40 * index + 5 * dividers + 18, bar.y() + 8 + 16);
        };
        // A click that comes while the toolbar is still being placed is lost: click again.
        const int mainRowHeight = m_display.geometry(*toolbar).height();
        bool grew = false;
        for (int attempt = 0; attempt < 5 && !grew; ++attempt) {
            m_display.clickAt(button(3, 0));
            grew = QTest::qWaitFor([&] { return m_display.geometry(*toolbar).height() > mainRowHeight; }, 2000);
        }
        ASSERT_TRUE(grew) << "the arrow tool brings no option row";
        drag(QPoint(region.x() + 20, region.y() + 40), QPoint(region.x() + 100, region.y() + 40));
        ASSERT_TRUE(waitUntil([&] { return hasArrow(pixelsOf(PaintedWindow::rootPixels(m_display.get(), region))); }))
            << "no arrow drawn";

        ASSERT_TRUE(placedGeometry(*toolbar)) << "the toolbar kept moving";
        m_display.clickAt(button(c.index, c.dividers));
        ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen) && !m_display.isViewable(*toolbar); }))
            << "the overlay or the toolbar stayed up";
        ASSERT_EQ(m_first.state(), QProcess::Running) << "the application ended";
        if (c.index == 10) {
            ASSERT_TRUE(AppProcess::waitForLogLine("[capture] ocr"));
            std::optional<unsigned long> panel;
            EXPECT_TRUE(waitUntil([&] { return (panel = shownWindowWhere([](unsigned long) { return true; })).has_value(); }))
                << "no recognised text panel";
            // The panel shows at once and fills in once the text is read.
            EXPECT_TRUE(AppProcess::waitForLogLine("translate.ocr ended: completed")) << "the text was never read";
            if (panel && !restingLauncherImage(*panel, false).isNull())
                Snapshot::keep(PaintedWindow::rootPixels(m_display.get(), m_display.geometry(*panel)), QStringLiteral("app-recognised-text"));
        } else {
            ASSERT_TRUE(waitUntil([&] { return holdsRegionWithArrow(newShot(shotsBefore)); }))
                << "no file with the region and the arrow";
            EXPECT_EQ(desktopShots().size(), shotsBefore.size() + 1);
        }
        if (c.index == 13) {
            std::optional<QByteArray> png;
            ASSERT_TRUE(waitUntil([&] { return (png = ClipboardOwner::read(QStringLiteral("image/png"))).has_value(); }))
                << "the clipboard offers no image/png";
            EXPECT_TRUE(holdsRegionWithArrow(QImage::fromData(*png)));
        }
        EXPECT_EQ(m_first.state(), QProcess::Running) << "the application ended";
    }
}

TEST_F(TavrixAppX11, ASaveTheDesktopRefusesKeepsTheCaptureOpenAndSaysWhyThenSavesOnceItCan)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(200, 200, 200, 100);
    const QRect region(250, 210, 120, 80);
    // White where the toast comes: the overlay shows it dimmed to a light grey there.
    FocusedTestWindow front(screen, 0xFFFFFF);
    PaintedWindow picture(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), kRed));
    // A file where the Desktop folder should be: no write gets in, whoever runs the test.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QDir(desktop).removeRecursively();
    QFile blocker(desktop);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(waitForHotkeys());
    m_display.movePointer(QPoint(700, 600));
    ASSERT_TRUE(pressUntilTaken(front, "AC01")) << "the application never took Alt+A";
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "no overlay over the screen";
    m_display.movePointer(region.topLeft());
    m_display.press();
    m_display.movePointer(region.center());
    m_display.movePointer(region.bottomRight() + QPoint(1, 1));
    m_display.release();
    std::optional<unsigned long> toolbar;
    ASSERT_TRUE(waitUntil([&] {
        return (toolbar = shownWindowWhere([&](unsigned long window) {
                    return m_display.geometry(window).y() == region.y() + region.height() + 10;
                })).has_value();
    })) << "no toolbar";
    ASSERT_TRUE(placedGeometry(*toolbar)) << "the toolbar kept moving";
    const QRect bar = m_display.geometry(*toolbar);
    const QPoint save(bar.x() + 8 + 40 * 14 + 5 * 2 + 18, bar.y() + 8 + 16);

    m_display.clickAt(save);
    ASSERT_TRUE(AppProcess::waitForLogLine("[capture] save failed: ")) << "the save did not fail";
    const QByteArray log = AppProcess::log();
    const QByteArray failure = log.mid(log.indexOf("[capture] save failed: "));
    EXPECT_TRUE(failure.left(failure.indexOf('\n')).contains(std::strerror(EEXIST)) ||
                failure.left(failure.indexOf('\n')).contains(std::strerror(ENOTDIR)))
        << failure.left(failure.indexOf('\n')).toStdString();
    std::optional<unsigned long> toast;
    ASSERT_TRUE(waitUntil([&] {
        return (toast = shownWindowWhere([&](unsigned long window) {
                    return window != *toolbar && m_display.geometry(window) != screen;
                })).has_value();
    })) << "no toast was mapped";
    const std::optional<unsigned long> overlay = windowCovering(screen);
    ASSERT_TRUE(overlay.has_value()) << "the overlay went with the failed save";
    // The reason shows over the capture: the toast is above the overlay, and the screen holds
    // its dark capsule where it sits, not the dimmed white of the still under it. The toast
    // lasts under two seconds, so it is looked at while it is up, which on a loaded machine may
    // be before it is first painted.
    EXPECT_GT(stackPlace(*toast), stackPlace(*overlay)) << "the toast is under the capture's overlay";
    const QRect place = m_display.geometry(*toast);
    const QRect capsuleEnd(place.x() + 6, place.y() + place.height() / 2 - 2, 6, 4);
    QImage seen;
    const auto capsuleShown = [&] {
        seen = PaintedWindow::rootPixels(m_display.get(), capsuleEnd);
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                if (QColor(seen.pixel(x, y)).lightness() > 60)
                    return false;
        return true;
    };
    bool dark = false;
    waitUntil([&] { return (dark = capsuleShown()) || !m_display.isViewable(*toast); });
    Snapshot::keep(PaintedWindow::rootPixels(m_display.get(), place.adjusted(-20, -20, 20, 20)), QStringLiteral("capture-save-failed-toast"));
    EXPECT_TRUE(dark) << "the screen shows " << QColor(seen.pixel(0, 0)).name().toStdString()
                      << " where the toast's capsule should be";
    EXPECT_TRUE(m_display.isViewable(*toolbar)) << "the toolbar went with the failed save";
    EXPECT_EQ(logCount("[capture] close"), 0);

    ASSERT_TRUE(QFile::remove(desktop));
    m_display.clickAt(save);
    ASSERT_TRUE(waitUntil([&] { return desktopShots().size() == 1; })) << "the second save wrote nothing";
    EXPECT_TRUE(waitUntil([&] { return !windowCovering(screen) && !m_display.isViewable(*toolbar); }))
        << "the overlay or the toolbar stayed up after the save";
    const QImage written(QDir(desktop).filePath(desktopShots().first()));
    EXPECT_EQ(written.size(), region.size());
    EXPECT_EQ(m_first.state(), QProcess::Running) << "the application ended";
}

TEST_F(TavrixAppX11, ALongCaptureStitchesWhatTheWheelScrollsAndReopensItForACopy)
{
    const QRect area(300, 100, 400, 500);
    const QImage page = tavrix::test::scrollingPage(area.width(), 2000);
    FocusedTestWindow front;
    ScrollingWindow scrolling(area, page);
    const QRect region(340, 150, 300, 200);
    ASSERT_NO_FATAL_FAILURE(startLongCapture(front, region));

    const std::optional<int> top = scrollUntilStitched(region, scrolling, 4);
    ASSERT_TRUE(top) << "nothing stitched";
    EXPECT_EQ(logCount("[long] stitched offset="), 4);
    EXPECT_EQ(scrolling.offset, *top + 4 * ScrollingWindow::notch);
    std::optional<unsigned long> bar;
    ASSERT_TRUE(waitUntil([&] {
        return (bar = shownWindowWhere([&](unsigned long window) { return m_display.geometry(window).height() < 100; }))
            .has_value();
    })) << "no control bar";
    const std::optional<QPoint> done = restingAccentButton(m_display.geometry(*bar));
    ASSERT_TRUE(done) << "no Done button";
    m_display.clickAt(*done);
    ASSERT_TRUE(AppProcess::waitForLogLine("[long] finish"));

    std::optional<unsigned long> editor;
    ASSERT_TRUE(waitUntil([&] {
        return (editor = shownWindowWhere([](unsigned long window) { return !isOverrideRedirect(window); })).has_value();
    })) << "the stitched page was not reopened";
    const std::optional<QRect> placed = placedGeometry(*editor);
    ASSERT_TRUE(placed) << "the editor kept moving";
    const QRect shown = *placed;
    m_display.movePointer(shown.center());
    ASSERT_TRUE(waitUntil([&] { return !isOneColour(PaintedWindow::rootPixels(m_display.get(), shown)); }))
        << "the editor shows nothing";
    ASSERT_TRUE(m_display.doubleClick()) << "the first click was never delivered";
    ASSERT_TRUE(waitUntil([&] { return desktopShots().size() == 1; })) << "no file on the Desktop";
    const QString file =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).filePath(desktopShots().first());
    QImage written;
    ASSERT_TRUE(waitUntil([&] { return !(written = QImage(file)).isNull(); }));
    EXPECT_GT(written.height(), region.height());
    const QRect rows(region.x() - area.x(), region.y() - area.y() + *top, region.width(),
                     region.height() + 4 * ScrollingWindow::notch);
    EXPECT_EQ(pixelsOf(written), pixelsOf(page.copy(rows)));
}

TEST_F(TavrixAppX11, EscapeWhileScrollingCancelsTheLongCaptureWithoutAFileOrAToast)
{
    const QRect area(300, 100, 400, 500);
    FocusedTestWindow front;
    ScrollingWindow scrolling(area, tavrix::test::scrollingPage(area.width(), 2000));
    const QRect region(340, 150, 300, 200);
    ASSERT_NO_FATAL_FAILURE(startLongCapture(front, region));
    ASSERT_TRUE(scrollUntilStitched(region, scrolling, 1)) << "nothing stitched";

    std::vector<unsigned long> outlineAndBar;
    for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
        if (m_display.isViewable(window))
            outlineAndBar.push_back(window);
    front.takeKeyPresses();
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(AppProcess::waitForLogLine("[long] cancel"));
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(outlineAndBar.begin(), outlineAndBar.end(), [&](unsigned long window) { return m_display.isViewable(window); });
    })) << "the outline or the bar stayed up";
    // A toast would have been mapped as they went.
    EXPECT_FALSE(shownWindowWhere([](unsigned long) { return true; })) << "a window of the application is on screen";
    EXPECT_FALSE(front.takeKeyPresses().contains(QStringLiteral("Escape"))) << "Escape reached the focused window";
    EXPECT_EQ(logCount("[long] finish"), 0);
    EXPECT_TRUE(desktopShots().isEmpty());
}

namespace {

// The 1440x900 screen shown as two monitors side by side before the application starts.
class TavrixAppSplitScreenX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_TRUE(tavrix::test::splitScreenIntoTwoMonitors());
        TavrixAppX11::SetUp();
    }
};

// The application told to draw everything twice as large.
class TavrixAppScaledX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        m_extraEnvironment = {{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}};
        TavrixAppX11::SetUp();
    }
};

} // namespace

TEST_F(TavrixAppSplitScreenX11, AltAFreezesOnlyTheMonitorUnderThePointer)
{
    const QRect right(720, 0, 720, 900);
    const QRect area(900, 200, 200, 100);
    const QRect leftArea(100, 400, 100, 50);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), kRed));
    PaintedWindow leftPicture(leftArea.topLeft(), PaintedWindow::halfAndChecker(leftArea.size(), kRed));
    ASSERT_NO_FATAL_FAILURE(freezeWithAltA(front, picture, area, QPoint(1000, 500), right));

    leftPicture.paint(PaintedWindow::halfAndChecker(leftArea.size(), kGreen));
    EXPECT_EQ(PaintedWindow::rootPixels(m_display.get(), leftArea).pixel(10, 10), kGreen) << "the left monitor froze too";

    escapeGivesTheScreenBack(front, picture, area, right);
}

TEST_F(TavrixAppScaledX11, AtScaleTwoTheOverlayKeepsEveryDevicePixel)
{
    freezeDragAndEscape();
}
