#include "App/RightLayerMigrations.h"
#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/KeyChord.h"
#include "DAVev/Hotkey/HotkeyEngine.h"
#include "DAVev/Hotkey/TokenKeyNames.h"
#include "Platform/Input/X11SessionKeyboard.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/QtScheduler.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/XDisplay.h"

#include <QEventLoop>
#include <QProcess>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <future>

namespace tavrix {
namespace {

using test::FocusedTestWindow;
using test::XDisplay;

Binding featureBinding(const char *token)
{
    return Binding{QUuid::createUuid(), KeyChord::optionOnly(QString::fromLatin1(token)),
                   ActionRef::feature(QStringLiteral("screenshot")), QString(), true};
}

// The whole engine on the test display: the session keyboard's thread, the decision core and
// the main-thread outcomes, driven by the XTest key driver.
class HotkeyEngineX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engine.start([this](LauncherModifier side, QUuid id) { m_triggers.emplace_back(side, id); });
        m_engine.setLayerToggle(LauncherModifier::leftOption, [this] { m_toggles << QStringLiteral("left"); });
        m_engine.setLayerToggle(LauncherModifier::rightOption, [this] { m_toggles << QStringLiteral("right"); });
        m_engine.reloadLayer(LauncherModifier::leftOption, {m_screenshot});
        settle();
    }

    void TearDown() override { QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); }

    // Waits until the input thread has handled everything the server sent, then runs what it
    // posted to the main thread; twice, because the main thread's answer (the grabs after a
    // keymap change) goes back to the input thread, and keys sent before it is applied miss them.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            auto idle = std::make_shared<std::promise<void>>();
            auto done = idle->get_future();
            m_keyboard.whenIdle([idle] { idle->set_value(); });
            ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            m_scheduler.runPending();
        }
    }

    void post(const QStringList &keys)
    {
        ASSERT_TRUE(XDisplay::postKeys(keys));
        settle();
    }

    test::ManualScheduler m_scheduler;
    platform::X11SessionKeyboard m_keyboard;
    HotkeyEngine m_engine{m_scheduler, m_keyboard};
    Binding m_screenshot = featureBinding("A");
    std::vector<std::pair<LauncherModifier, QUuid>> m_triggers;
    QStringList m_toggles;
};

TEST_F(HotkeyEngineX11Test, ABoundChordIsSwallowedAndTriggersWhileAnUnboundOneReachesTheWindow)
{
    FocusedTestWindow window;
    post({"down:Alt_L", "down:a", "up:a", "down:b", "up:b", "up:Alt_L"});
    EXPECT_EQ(window.takeKeyPresses(), QStringList({"Alt_L", "b"}));
    ASSERT_EQ(m_triggers.size(), 1u);
    EXPECT_EQ(m_triggers[0].first, LauncherModifier::leftOption);
    EXPECT_EQ(m_triggers[0].second, m_screenshot.id);
    // The right layer has no A: the same chord with right Alt is typing.
    post({"down:Alt_R", "down:a", "up:a", "up:Alt_R"});
    EXPECT_EQ(window.takeKeyPresses(), QStringList({"Alt_R", "a"}));
    EXPECT_EQ(m_triggers.size(), 1u);
    EXPECT_TRUE(m_toggles.isEmpty());
}

TEST_F(HotkeyEngineX11Test, AHeldChordTriggersOnceAndItsRepeatsReachTheWindow)
{
    FocusedTestWindow window;
    const XDisplay display;
    const XDisplay::FastKeyRepeat fastRepeat(display);
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:a"}));
    const QStringList received = window.waitForKeyPresses(4);
    post({"up:a", "up:Alt_L"});
    // The first press is the chord; its repeats type.
    ASSERT_GE(received.size(), 4);
    EXPECT_EQ(received.first(), QStringLiteral("Alt_L"));
    EXPECT_EQ(received.mid(1), QStringList(received.size() - 1, QStringLiteral("a")));
    EXPECT_EQ(m_triggers.size(), 1u);
}

TEST_F(HotkeyEngineX11Test, DoubleTapsToggleTheLayerOfTheirAltKey)
{
    post({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"});
    EXPECT_EQ(m_toggles, QStringList({"left"}));
    post({"down:Alt_R", "up:Alt_R", "down:Alt_R", "up:Alt_R"});
    EXPECT_EQ(m_toggles, QStringList({"left", "right"}));
    post({"down:Alt_L", "up:Alt_L", "down:x", "up:x", "down:Alt_L", "up:Alt_L"});
    EXPECT_EQ(m_toggles.size(), 2) << "a key typed between the taps cancels";
}

TEST_F(HotkeyEngineX11Test, AKeymapChangeKeepsChordsOnTheirKeysAndRecomputesCollisions)
{
    FocusedTestWindow window;
    const Binding z = featureBinding("Z");
    m_engine.reloadLayer(LauncherModifier::leftOption, {m_screenshot, z});
    settle();
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
    settle();
    EXPECT_TRUE(m_engine.layoutSuppressedTokens(LauncherModifier::rightOption).contains(QStringLiteral("Q")));
    // German swaps Y and Z: "Z" stays the key beside left Shift, which types y there.
    post({"down:Alt_L", "down:z", "up:z", "down:y", "up:y", "up:Alt_L"});
    EXPECT_EQ(window.takeKeyPresses(), QStringList({"Alt_L", "z"}));
    ASSERT_EQ(m_triggers.size(), 1u);
    EXPECT_EQ(m_triggers[0].second, z.id);
}

// "left A", "right `"... for a trigger or a pressed chord.
QString chordName(LauncherModifier side, const QString &token)
{
    return (side == LauncherModifier::leftOption ? QStringLiteral("left ") : QStringLiteral("right ")) + token;
}

// Every chord a new user starts with, on both layers, pressed by key position on each layout
// in one quick run: the keys are found by where they sit, whatever the layout types on them.
// Chords the layout needs for typing are forced here; which those are is the collision tests'
// business.
TEST_F(HotkeyEngineX11Test, EverySeededChordFiresByItsKeyOnEveryLayout)
{
    platform::Preferences preferences{platform::Preferences::defaultPath()};
    BindingStore left(LauncherModifier(LauncherModifier::leftOption).bindingsFile(), true, preferences);
    BindingStore right(LauncherModifier(LauncherModifier::rightOption).bindingsFile(), false, preferences);
    RightLayerMigrations::run(left, right, preferences);
    const std::pair<LauncherModifier, const BindingStore &> layers[] = {{LauncherModifier::leftOption, left},
                                                                        {LauncherModifier::rightOption, right}};
    m_engine.setForceGlobalChords(true);
    for (const auto &[side, store] : layers)
        m_engine.reloadLayer(side, store.bindings());
    const XDisplay display;
    for (const char *layout : {"us", "de", "fr", "ch", "ru"}) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QString::fromLatin1(layout)}), 0);
        settle();
        QStringList keys, pressed;
        for (const auto &[side, store] : layers) {
            const QString alt = QStringLiteral("#%1").arg(
                display.keycodeAt(side == LauncherModifier::leftOption ? "LALT" : "RALT"));
            for (const Binding &binding : store.bindings()) {
                const unsigned int keycode = display.keycodeAt(TokenKeyNames::keyName(binding.chord.token).constData());
                ASSERT_NE(keycode, 0u) << binding.chord.token.toStdString();
                const QString key = QStringLiteral("#%1").arg(keycode);
                keys << "down:" + alt << "down:" + key << "up:" + key << "up:" + alt;
                pressed << chordName(side, binding.chord.token);
            }
        }
        m_triggers.clear();
        post(keys);
        QStringList fired;
        for (const auto &[side, id] : m_triggers) {
            const auto &store = side == LauncherModifier::leftOption ? left : right;
            const auto binding = std::find_if(store.bindings().begin(), store.bindings().end(),
                                              [id = id](const Binding &b) { return b.id == id; });
            fired << chordName(side, binding == store.bindings().end() ? QStringLiteral("?") : binding->chord.token);
        }
        EXPECT_EQ(fired, pressed);
    }
}

// Not a timed test: it reports how long a double tap takes to reach the main thread. On a
// loaded machine the two presses of a tap may reach the server more than 0.3 s apart, which
// is rightly no double tap; such a tap is repeated, within a bound.
TEST(HotkeyEngineX11Benchmark, DoubleTapToToggleLatency)
{
    platform::QtScheduler scheduler;
    platform::X11SessionKeyboard keyboard;
    HotkeyEngine engine(scheduler, keyboard);
    std::chrono::steady_clock::time_point toggled;
    int toggles = 0;
    QEventLoop loop;
    engine.start([](LauncherModifier, QUuid) {});
    engine.setLayerToggle(LauncherModifier::leftOption, [&] {
        toggled = std::chrono::steady_clock::now();
        ++toggles;
        loop.quit();
    });
    XDisplay display;
    const unsigned altL = XKeysymToKeycode(display.get(), XStringToKeysym("Alt_L"));
    std::vector<double> latencies;
    int missed = 0;
    for (int attempt = 0; attempt < 80 && latencies.size() < 40; ++attempt) {
        const int togglesBefore = toggles;
        XTestFakeKeyEvent(display.get(), altL, True, CurrentTime);
        XTestFakeKeyEvent(display.get(), altL, False, CurrentTime);
        XSync(display.get(), False);
        const auto pressed = std::chrono::steady_clock::now();
        XTestFakeKeyEvent(display.get(), altL, True, CurrentTime);
        XFlush(display.get());
        const auto timeout = scheduler.after(2, [&] { loop.quit(); });
        loop.exec();
        timeout.cancel();
        XTestFakeKeyEvent(display.get(), altL, False, CurrentTime);
        XSync(display.get(), False);
        if (toggles == togglesBefore + 1)
            latencies.push_back(std::chrono::duration<double, std::milli>(toggled - pressed).count());
        else
            ++missed;
    }
    ASSERT_EQ(latencies.size(), 40u) << missed << " taps did not toggle";
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    RecordProperty("median_ms", QString::number(median, 'f', 3).toStdString());
    std::printf("double tap → toggle on the main thread: median %.3f ms, min %.3f ms, max %.3f ms "
                "(%zu taps, %d repeated)\n",
                median, latencies.front(), latencies.back(), latencies.size(), missed);
}

} // namespace
} // namespace tavrix
