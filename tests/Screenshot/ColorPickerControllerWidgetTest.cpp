#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Panel/GlassContrast.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Screenshot/ColorHUD.h"
#include "DAVev/Screenshot/ColorPickerController.h"
#include "DAVev/UI/ToastController.h"
#include "DAVev/UI/ToastView.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "tests/Support/FakeColorSampler.h"
#include "tests/Support/FakeGlobalEventSource.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::FakeColorSampler;
using tavrix::test::FakeGlobalEventSource;
using tavrix::test::FakePasteboard;
using tavrix::test::FakeScreens;
using tavrix::test::LogCapture;
using tavrix::test::ManualScheduler;

namespace {

const QColor dodgerBlue(30, 144, 255);

struct Picker {
    ManualScheduler scheduler;
    FakeScreens screens;
    FakePasteboard pasteboard;
    FakeColorSampler sampler;
    FakeGlobalEventSource global;
    ToastController toast{scheduler, screens};
    ColorPickerController picker{{sampler, pasteboard, scheduler, screens, toast}};

    Picker()
    {
        const QRect frame(0, 0, 1440, 900);
        screens.all = {{frame, frame}};
        screens.main = screens.all.front();
        screens.pointerAt = QPoint(700, 400);
    }

    void pickBlue()
    {
        picker.pick();
        sampler.answer(dodgerBlue);
    }

    bool hudShown() const { return picker.window() && picker.window()->isVisible(); }

    static std::optional<DiagnosticInteractionSnapshot> interaction(const QString &id)
    {
        for (const auto &interaction : DiagnosticsCenter::shared().snapshot(false).interactions)
            if (interaction.id == id)
                return interaction;
        return std::nullopt;
    }

    int hudResources()
    {
        const auto hud = interaction(QStringLiteral("color.hud"));
        return hud ? hud->resourceCount : -1;
    }

    int deliverPress(Qt::MouseButton button)
    {
        const QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
        return global.deliver(press);
    }

    void clickHUD(const QRectF &area)
    {
        QTest::mouseClick(picker.hud(), Qt::LeftButton, Qt::NoModifier, area.center().toPoint());
    }
};

} // namespace

TEST(ColorPickerController, ACancelledPickChangesNothing)
{
    Picker p;
    p.pasteboard.copyText(QStringLiteral("before"));
    LogCapture log;
    p.picker.pick();
    const auto sampling = Picker::interaction(QStringLiteral("color.sampler"));
    ASSERT_TRUE(sampling.has_value());
    EXPECT_EQ(sampling->phase, QStringLiteral("sampling"));
    EXPECT_EQ(p.sampler.requests, 1);
    EXPECT_EQ(log.events(), (QStringList{"color: sampler open"}));

    log.clear();
    p.sampler.answer(platform::ColorSampleCancelled{});
    EXPECT_FALSE(p.picker.sampleLifecycle().isActive());
    EXPECT_EQ(log.events(), (QStringList{"lifecycle: color.sampler ended: cancelled"}));
    EXPECT_EQ(p.pasteboard.text(), QStringLiteral("before"));
    EXPECT_EQ(p.pasteboard.writes, 0);
    EXPECT_EQ(p.picker.window(), nullptr);
    EXPECT_EQ(p.scheduler.pendingCount(), 0u);
}

TEST(ColorPickerController, APickedColourGoesToTheClipboardAndTheDisplay)
{
    Picker p;
    LogCapture log;
    p.pickBlue();
    EXPECT_TRUE(log.events().contains("lifecycle: color.sampler ended: completed"));
    EXPECT_TRUE(log.events().contains("color: pick #1E90FF"));
    EXPECT_EQ(p.pasteboard.content(), (FakePasteboard::Content{{platform::Pasteboard::plainText, "#1E90FF"}}));
    ASSERT_TRUE(p.hudShown());
    EXPECT_EQ(Picker::interaction(QStringLiteral("color.hud")).value().phase, QStringLiteral("visible"));
    EXPECT_EQ(p.picker.hud()->info(), ColorInfo::from(dodgerBlue));
    const auto &behaviour = p.picker.window()->behaviour();
    EXPECT_EQ(behaviour.level, platform::FloatingWindow::Level::floating);
    EXPECT_FALSE(behaviour.acceptsFocus);
    EXPECT_FALSE(behaviour.ignoresMouse);
    EXPECT_EQ(p.picker.window()->windowOpacity(), 0);
    p.scheduler.advance(ColorPickerController::fadeInDuration);
    EXPECT_EQ(p.picker.window()->windowOpacity(), 1);

    // Centred across the visible frame, the lower edge a fifth of the way up.
    const QRect frame = p.picker.window()->geometry();
    EXPECT_EQ(frame.width(), 268);
    EXPECT_EQ(frame.x(), qRound((1440 - frame.width()) / 2.0));
    EXPECT_EQ(frame.y() + frame.height(), 720);
    const QRegion shape = p.picker.window()->mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "a corner left in the window";
    EXPECT_TRUE(shape.contains(QPoint(frame.width() / 2, 0)));
    EXPECT_TRUE(shape.contains(QPoint(frame.width() - 1, frame.height() / 2)));
    const QImage face = tavrix::test::Snapshot::of(*p.picker.hud(), QStringLiteral("ColorHUD"));
    EXPECT_EQ(face.pixel(16 + 28, 16 + 28), dodgerBlue.rgba()) << "the swatch";
    EXPECT_EQ(qAlpha(face.pixel(0, 0)), 0) << "the rounded corner";
}

TEST(ColorPickerController, ASamplerThatFailsSaysSoInAToast)
{
    Picker p;
    LogCapture log;
    p.picker.pick();
    p.sampler.answer(platform::ColorSampleFailure{QStringLiteral("the pointer is grabbed by another program")});
    EXPECT_TRUE(log.events().contains("lifecycle: color.sampler ended: failed"));
    EXPECT_EQ(log.errors(), (QStringList{"color: sampler failed: the pointer is grabbed by another program"}));
    ASSERT_NE(p.toast.view(), nullptr);
    EXPECT_EQ(p.toast.view()->text(), QStringLiteral("Could not read the screen's colours. Try again, or check that this is an X11 session."));
    EXPECT_EQ(p.toast.view()->systemImage(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(p.pasteboard.writes, 0);
    EXPECT_EQ(p.picker.window(), nullptr);
}

TEST(ColorPickerController, ASecondPickRestartsTheSamplingAndTheFirstAnswerIsIgnored)
{
    Picker p;
    LogCapture log;
    p.picker.pick();
    p.picker.pick();
    EXPECT_TRUE(log.events().contains("lifecycle: color.sampler ended: restarted"));
    p.sampler.answerSuperseded(QColor(Qt::red));
    EXPECT_EQ(p.pasteboard.writes, 0);
    EXPECT_EQ(p.picker.window(), nullptr);
    EXPECT_TRUE(p.picker.sampleLifecycle().isActive());
    p.sampler.answer(dodgerBlue);
    EXPECT_EQ(p.pasteboard.text(), QStringLiteral("#1E90FF"));
}

TEST(ColorPickerController, CopyingARowConfirmsItAndRestartsTheClock)
{
    Picker p;
    p.pickBlue();
    ColorHUD *hud = p.picker.hud();
    EXPECT_EQ(hud->confirmation(), QStringLiteral("Copied #1E90FF"));
    EXPECT_EQ(p.hudResources(), 4) << "three monitors and the timer";

    p.scheduler.advance(5);
    p.clickHUD(hud->rowRect(0));
    EXPECT_EQ(hud->copied(), QStringLiteral("rgb(30, 144, 255)"));
    EXPECT_EQ(hud->confirmation(), QStringLiteral("Copied rgb(30, 144, 255)"));
    EXPECT_EQ(p.pasteboard.content(), (FakePasteboard::Content{{platform::Pasteboard::plainText, "rgb(30, 144, 255)"}}));
    EXPECT_EQ(p.hudResources(), 4) << "the earlier timer is released, not kept beside the new one";

    p.scheduler.advance(7.9);
    EXPECT_TRUE(p.picker.hudLifecycle().isActive()) << "the copy at 5 s moved the end to 13 s";
    p.scheduler.advance(0.1);
    EXPECT_FALSE(p.picker.hudLifecycle().isActive());
    p.clickHUD(hud->headerRect());
    EXPECT_EQ(p.pasteboard.text(), QStringLiteral("#1E90FF"));
    EXPECT_FALSE(p.picker.hudLifecycle().isActive()) << "a copy while fading keeps no timer";
}

TEST(ColorPickerController, TheDisplayGoesAfterEightSecondsAndLeavesNothingRunning)
{
    Picker p;
    p.pickBlue();
    p.scheduler.advance(7.99);
    EXPECT_TRUE(p.picker.hudLifecycle().isActive());
    p.scheduler.advance(0.01);
    EXPECT_FALSE(p.picker.hudLifecycle().isActive());
    EXPECT_TRUE(p.hudShown()) << "still fading";
    p.scheduler.advance(ColorPickerController::fadeOutDuration);
    EXPECT_FALSE(p.hudShown());
    EXPECT_EQ(p.scheduler.pendingCount(), 0u);
    EXPECT_EQ(p.deliverPress(Qt::LeftButton), 0) << "no global monitor is left";
}

TEST(ColorPickerController, PressesElsewhereAndEscapeDismissButAClickOnTheDisplayDoesNot)
{
    struct Cause {
        const char *name;
        std::function<void(Picker &)> act;
        bool swallowed;
    };
    const Cause causes[] = {
        {"left press elsewhere", [](Picker &p) { p.deliverPress(Qt::LeftButton); }, false},
        {"right press elsewhere", [](Picker &p) { p.deliverPress(Qt::RightButton); }, false},
        {"Escape in another application",
         [](Picker &p) { p.global.deliver(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier)); }, false},
    };
    for (const Cause &cause : causes) {
        SCOPED_TRACE(cause.name);
        Picker p;
        p.pickBlue();
        p.clickHUD(p.picker.hud()->rowRect(1));
        EXPECT_TRUE(p.picker.hudLifecycle().isActive()) << "a click on the display";
        p.deliverPress(Qt::MiddleButton);
        p.global.deliver(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
        EXPECT_TRUE(p.picker.hudLifecycle().isActive()) << "another button or key";
        cause.act(p);
        EXPECT_FALSE(p.picker.hudLifecycle().isActive());
        p.scheduler.advance(ColorPickerController::fadeOutDuration);
        EXPECT_FALSE(p.hudShown());
        EXPECT_EQ(p.scheduler.pendingCount(), 0u);
    }
}

namespace {

// One of Tavrix's own windows in front, counting the keys that reach it.
class KeyCounter : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

} // namespace

TEST(ColorPickerController, EscapeInsideTavrixDismissesAndIsSwallowed)
{
    Picker p;
    p.pickBlue();
    KeyCounter front;
    front.show();
    QWindow *window = front.windowHandle();
    QTest::keyClick(window, Qt::Key_B);
    EXPECT_EQ(front.presses, 1) << "other keys pass on";
    EXPECT_TRUE(p.picker.hudLifecycle().isActive());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(front.presses, 1) << "Escape was not swallowed";
    EXPECT_FALSE(p.picker.hudLifecycle().isActive());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(front.presses, 2) << "the local monitor outlived the display";
}

TEST(ColorPickerController, ANewPickOrdersTheDisplayOutAtOnceAndReusesItsWindow)
{
    Picker p;
    p.pickBlue();
    p.scheduler.advance(1);
    platform::FloatingWindow *window = p.picker.window();
    p.picker.pick();
    EXPECT_FALSE(window->isVisible()) << "a still must not catch the display";
    EXPECT_FALSE(p.picker.hudLifecycle().isActive());
    p.sampler.answer(QColor(Qt::white));
    EXPECT_EQ(p.picker.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(p.picker.hud()->info().hex, QStringLiteral("#FFFFFF"));
}

TEST(ColorPickerController, ADisplayShownDuringTheFadeOutStays)
{
    Picker p;
    p.pickBlue();
    p.deliverPress(Qt::LeftButton);
    p.scheduler.advance(0.1);
    // The window stays mapped while fading: the next display comes in the same window.
    p.picker.pick();
    p.sampler.answer(dodgerBlue);
    p.scheduler.advance(1);
    EXPECT_TRUE(p.hudShown());
    EXPECT_EQ(p.picker.window()->windowOpacity(), 1);
    EXPECT_TRUE(p.picker.hudLifecycle().isActive());
}

TEST(ColorHUD, ItsLabelsReadOverAWhiteWindowBehindIt)
{
    ColorHUD hud(ColorInfo::from(QColor(Qt::white)), {}, QColor(Qt::cyan));
    hud.resize(hud.sizeHint());
    const QImage face = hud.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage overWhite(face.size(), QImage::Format_ARGB32_Premultiplied);
    overWhite.fill(Qt::white);
    QPainter(&overWhite).drawImage(0, 0, face);
    const double ratio = face.devicePixelRatio();
    const auto at = [&](QPointF point) { return overWhite.pixelColor(int(point.x() * ratio), int(point.y() * ratio)); };

    // Between the header and the first row nothing is drawn but the dark layer.
    const QColor ground = at(QPointF(ColorHUD::width / 2, hud.rowRect(0).top() - 4));
    EXPECT_TRUE(GlassContrast::readable(ground)) << "ground " << ground.name().toStdString();
    // The dimmest label, white at 40 %, still stands 3:1 off its row.
    const QColor row = at(hud.rowRect(0).topLeft() + QPointF(4, 4));
    EXPECT_GE(GlassContrast::contrast(GlassContrast::over(PanelInk::white(0.4), row), row), GlassContrast::secondaryMinimum);
}
