#pragma once

#include "Platform/Runtime/Preferences.h"
#include "tests/App/EditorWindow.h"
#include "tests/Support/AppProcess.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/XDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

namespace tavrix::test {

// The window in front: one colour, which the server paints again wherever a window of ours was.
constexpr QRgb paintedColour = qRgb(200, 0, 30);
inline const QRect paintedArea(200, 120, 600, 500);
inline const QRect wholeScreen(0, 0, 1440, 900);
// The painted colour as a movie's compression gives it back.
inline bool isPaintedColour(QRgb pixel)
{
    return std::abs(qRed(pixel) - qRed(paintedColour)) < 40 && qGreen(pixel) < 60 && std::abs(qBlue(pixel) - qBlue(paintedColour)) < 40;
}

// The built application with the private sound server of the media launcher, which plays the
// system tone into its default sink: the test's display, bus, HOME and runtime folder. The
// preferences start every take at once (countdown 0).
class TavrixRecordingMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        platform::Preferences preferences(platform::Preferences::defaultPath());
        storePreferences(preferences);
        AppProcess::start(m_app, test::tavrixExecutable(), environment());
    }

    virtual void storePreferences(platform::Preferences &preferences) const
    {
        preferences.set(QStringLiteral("recordCountdownSecs"), qint64(0));
    }

    void TearDown() override
    {
        if (HasFailure())
            AppProcess::printLog();
        if (m_app.state() != QProcess::NotRunning) {
            EXPECT_EQ(AppProcess::terminate(m_app), 0) << "the application ends cleanly on SIGTERM";
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = AppProcess::sessionEnvironment(m_runtime.path(), m_bus.address());
        // The sound server lives in the launcher's runtime folder, not in the application's.
        environment.insert("PULSE_SERVER", "unix:" + qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native");
        return environment;
    }

    static bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, patienceMs); }

    // When the application logged its first line holding `text`, in seconds since the epoch.
    static double loggedAt(const QByteArray &text)
    {
        const QByteArray log = AppProcess::log();
        const qsizetype at = log.indexOf(text);
        if (at < 0)
            return NAN;
        const qsizetype line = log.lastIndexOf('\n', at) + 1;
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(log.mid(line, 23)), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return double(time.toMSecsSinceEpoch()) / 1000;
    }

    static QString desktop() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }
    static QStringList desktopMovies() { return QDir(desktop()).entryList({QStringLiteral("tavrix_*.mov")}, QDir::Files); }
    static QStringList temporaryTakes()
    {
        return QDir(TestHome::path() + QStringLiteral("/.cache/Tavrix/recordings")).entryList(QDir::Files);
    }

    std::optional<unsigned long> shownWindowWhere(const std::function<bool(unsigned long)> &accept) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (m_display.isViewable(window) && accept(window))
                return window;
        return std::nullopt;
    }
    bool overlayShown() const
    {
        return shownWindowWhere([&](unsigned long window) { return m_display.geometry(window) == wholeScreen; }).has_value();
    }

    std::optional<QRect> placedGeometry(unsigned long window) const { return m_display.placedGeometry(window, patienceMs); }

    // The box of the pixels in `area` that `matches` takes, once two looks a quarter second apart agree.
    std::optional<QRect> restingBox(const QRect &area, const std::function<bool(QRgb)> &matches) const
    {
        QRect previous;
        QRect current;
        const bool rested = waitUntil([&] {
            const QImage pixels = PaintedWindow::rootPixels(m_display.get(), area);
            current = QRect();
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    if (matches(pixels.pixel(x, y)))
                        current |= QRect(x, y, 1, 1);
            const bool same = !current.isEmpty() && current == previous;
            previous = current;
            QTest::qWait(250);
            return same;
        });
        return rested ? std::optional(current.translated(area.topLeft())) : std::nullopt;
    }
    static bool accent(QRgb pixel) { return qBlue(pixel) > 200 && qBlue(pixel) - qRed(pixel) > 80; }
    static bool stopRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 110 && qBlue(pixel) < 110; }

    // Alt+S until the overlay is up.
    void freeze(FocusedTestWindow &front)
    {
        ASSERT_TRUE(AppProcess::waitForLogLine("[hotkey] event tap installed"));
        m_display.movePointer(QPoint(1000, 700));
        const QString s = QStringLiteral("#%1").arg(m_display.keycodeAt("AC02"));
        bool taken = false;
        for (int attempt = 0; attempt < 5 && !taken; ++attempt) {
            ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:" + s, "up:" + s, "up:Alt_L"}));
            taken = front.waitForKeyPresses(2, 2000).size() < 2;
        }
        ASSERT_TRUE(taken) << "the application never took Alt+S";
        ASSERT_TRUE(waitUntil([&] { return overlayShown(); })) << "no overlay over the screen";
    }

    // A drag over `region`, or a click when it is a point; the start bar's rectangle.
    void select(const QRect &region, QRect &startBar)
    {
        if (region.size() == QSize(1, 1)) {
            m_display.movePointer(region.topLeft() + QPoint(5, 5));
            m_display.movePointer(region.topLeft());
            m_display.clickAt(region.topLeft());
        } else {
            m_display.dragOut(region);
        }
        std::optional<unsigned long> window;
        ASSERT_TRUE(waitUntil([&] {
            return (window = shownWindowWhere([&](unsigned long w) { return m_display.geometry(w) != wholeScreen; })).has_value();
        })) << "no start bar";
        const std::optional<QRect> placed = placedGeometry(*window);
        ASSERT_TRUE(placed);
        startBar = *placed;
    }

    // Start, found by its accent fill at the end of the start bar; the take is running.
    void start(const QRect &startBar, const QByteArray &started)
    {
        ASSERT_NO_FATAL_FAILURE(pressStart(startBar));
        ASSERT_TRUE(AppProcess::waitForLogLine(started)) << "the take did not start";
    }
    void pressStart(const QRect &startBar)
    {
        const std::optional<QRect> button = restingBox(QRect(startBar.right() - 160, startBar.y(), 160, startBar.height()), accent);
        ASSERT_TRUE(button) << "no Start button";
        m_display.clickAt(button->center());
    }

    // Stop's box on the control bar, found by its red fill.
    std::optional<QRect> stopButton() const
    {
        std::optional<unsigned long> bar;
        waitUntil([&] {
            return (bar = shownWindowWhere([&](unsigned long w) {
                        const QRect area = m_display.geometry(w);
                        return area != wholeScreen && area.height() < 80 && area.width() > 100;
                    }))
                .has_value();
        });
        if (!bar)
            return std::nullopt;
        const std::optional<QRect> area = placedGeometry(*bar);
        if (!area)
            return std::nullopt;
        // The recording dot is red too: Stop is in the right half.
        return restingBox(QRect(area->center().x(), area->y(), area->width() / 2, area->height()), stopRed);
    }

    QString theMovie() const { return desktop() + "/" + desktopMovies().value(0); }

    // Stop on the control bar, and Return in the editor: the take is on the Desktop.
    void stopAndSave()
    {
        const std::optional<QRect> stop = stopButton();
        ASSERT_TRUE(stop) << "no Stop button";
        m_display.clickAt(stop->center());
        ASSERT_TRUE(test::saveTakeInEditor(m_display, m_app.processId()));
        ASSERT_TRUE(waitUntil([&] { return desktopMovies().size() == 1; })) << "no movie on the Desktop";
        ASSERT_TRUE(AppProcess::waitForLogLine("capture.record ended: completed"));
    }

    // The trim bar in the editor's picture, spanned by its two handles: the only accent columns
    // as tall as the bar.
    std::optional<QRect> trimBar(unsigned long editor) const
    {
        const QRect window = m_display.geometry(editor);
        const QRect controls(window.left(), window.bottom() - 220, window.width(), 220);
        std::optional<QRect> bar;
        waitUntil([&] {
            const QImage pixels = PaintedWindow::rootPixels(m_display.get(), controls);
            QRect tall;
            for (int x = 0; x < pixels.width(); ++x) {
                int run = 0;
                for (int y = 0; y < pixels.height(); ++y) {
                    run = accent(pixels.pixel(x, y)) ? run + 1 : 0;
                    if (run >= 40)
                        tall |= QRect(x, y - run + 1, 1, run);
                }
            }
            if (tall.width() < 200)
                return false;
            bar = tall.translated(controls.topLeft());
            return true;
        });
        return bar;
    }

    // Alt+S, the region dragged out and Start: the take runs.
    void startRegionTake(FocusedTestWindow &front)
    {
        ASSERT_NO_FATAL_FAILURE(freeze(front));
        QRect startBar;
        ASSERT_NO_FATAL_FAILURE(select(QRect(320, 220, 301, 201), startBar));
        ASSERT_NO_FATAL_FAILURE(start(startBar, "[record] started region"));
    }

    XDisplay m_display;
    QTemporaryDir m_runtime;
    test::PrivateBus m_bus;
    QProcess m_app;
};

} // namespace tavrix::test
