#include "Platform/Input/X11SessionKeyboard.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/XDisplay.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QProcess>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>

namespace tavrix::platform {
namespace {

using test::FocusedTestWindow;
using test::XDisplay;
using Kind = SessionKeyboard::KeyEvent::Kind;
using Verdict = SessionKeyboard::Verdict;

class X11SessionKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SessionKeyboard::Callbacks callbacks;
        callbacks.decide = [this](const SessionKeyboard::KeyEvent &event) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
            if (event.kind == Kind::leftAlt || event.kind == Kind::rightAlt)
                m_lastAlt = event.kind;
            // Raw events may run ahead of a grabbed press: it goes with the Alt key of its raw copy.
            if (event.kind == Kind::key && event.press && !event.grabbed)
                m_altAtPress[event.time] = m_lastAlt;
            return event.grabbed && m_swallowGrabbed(event, m_altAtPress[event.time]) ? Verdict::swallow
                                                                                        : Verdict::pass;
        };
        callbacks.keymapChanged = [this](std::shared_ptr<const KeymapSnapshot> keymap) {
            std::lock_guard lock(m_mutex);
            m_keymap = std::move(keymap);
        };
        callbacks.grabsRefused = [this](std::vector<SessionKeyboard::ChordGrab> refused) {
            std::lock_guard lock(m_mutex);
            m_refused.insert(m_refused.end(), refused.begin(), refused.end());
        };
        ASSERT_EQ(m_keyboard.start(callbacks), SessionKeyboard::StartResult::started);
        waitIdle();
    }

    void TearDown() override
    {
        m_keyboard.stop();
        QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    }

    void waitIdle()
    {
        auto idle = std::make_shared<std::promise<void>>();
        auto done = idle->get_future();
        m_keyboard.whenIdle([idle] { idle->set_value(); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }

    void post(const QStringList &keys)
    {
        ASSERT_TRUE(XDisplay::postKeys(keys));
        waitIdle();
    }

    std::vector<SessionKeyboard::KeyEvent> takeEvents(bool grabbedOnly)
    {
        std::lock_guard lock(m_mutex);
        std::vector<SessionKeyboard::KeyEvent> taken;
        for (const auto &event : m_events)
            if (event.grabbed || !grabbedOnly)
                taken.push_back(event);
        m_events.clear();
        return taken;
    }

    X11SessionKeyboard m_keyboard;
    std::mutex m_mutex;
    std::vector<SessionKeyboard::KeyEvent> m_events;
    std::vector<SessionKeyboard::ChordGrab> m_refused;
    std::shared_ptr<const KeymapSnapshot> m_keymap;
    Kind m_lastAlt = Kind::key;
    std::map<std::uint32_t, Kind> m_altAtPress; // by server time
    std::function<bool(const SessionKeyboard::KeyEvent &, Kind lastAlt)> m_swallowGrabbed =
        [](const SessionKeyboard::KeyEvent &, Kind) { return true; };
};

TEST_F(X11SessionKeyboardTest, RawEventsNameEveryKeyAndTellTheAltKeysApart)
{
    post({"down:Alt_L", "down:a", "up:a", "up:Alt_L", "down:Alt_R", "up:Alt_R", "down:Shift_L", "up:Shift_L"});
    const auto events = takeEvents(false);
    ASSERT_EQ(events.size(), 8u);
    const std::pair<Kind, bool> expected[] = {{Kind::leftAlt, true},  {Kind::key, true},       {Kind::key, false},
                                              {Kind::leftAlt, false}, {Kind::rightAlt, true},  {Kind::rightAlt, false},
                                              {Kind::modifier, true}, {Kind::modifier, false}};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].first) << i;
        EXPECT_EQ(events[i].press, expected[i].second) << i;
        EXPECT_FALSE(events[i].grabbed) << i;
    }
    EXPECT_EQ(events[1].keysym, std::uint32_t(XKB_KEY_a));
    EXPECT_EQ(events[1].keyName, QByteArray("AC01"));
    EXPECT_LE(events[0].time, events[1].time);
}

TEST_F(X11SessionKeyboardTest, AGrabbedChordIsSwallowedAndOtherKeysReachTheFrontWindow)
{
    FocusedTestWindow window;
    m_keyboard.setGrabs({{"AC01", true, true}}, false);
    post({"down:Alt_L", "down:a", "up:a", "down:b", "up:b", "up:Alt_L", "down:Caps_Lock", "up:Caps_Lock",
          "down:Alt_R", "down:a", "up:a", "up:Alt_R", "down:Caps_Lock", "up:Caps_Lock"});
    EXPECT_EQ(window.takeKeyPresses(), QStringList({"Alt_L", "b", "Caps_Lock", "Alt_R", "Caps_Lock"}));
    const auto grabbed = takeEvents(true);
    ASSERT_EQ(grabbed.size(), 2u) << "with Caps Lock on the chord is grabbed too";
    EXPECT_EQ(grabbed[0].keyName, QByteArray("AC01"));
}

TEST_F(X11SessionKeyboardTest, AOneSidedChordIsDecidedPerPressWithoutFreezingTheKeyboard)
{
    FocusedTestWindow window;
    m_swallowGrabbed = [](const SessionKeyboard::KeyEvent &, Kind lastAlt) { return lastAlt == Kind::leftAlt; };
    m_keyboard.setGrabs({{"AC01", true, false}}, false);
    post({"down:Alt_R", "down:a", "up:a", "up:Alt_R", "down:Alt_L", "down:a", "up:a", "up:Alt_L", "down:c", "up:c"});
    EXPECT_EQ(window.takeKeyPresses(), QStringList({"Alt_R", "a", "Alt_L", "c"}));
    EXPECT_EQ(takeEvents(true).size(), 2u);
}

TEST_F(X11SessionKeyboardTest, TheRepeatsOfAHeldChordAreMarkedAndCanBeReplayed)
{
    FocusedTestWindow window;
    m_swallowGrabbed = [](const SessionKeyboard::KeyEvent &event, Kind) { return !event.autorepeat; };
    m_keyboard.setGrabs({{"AC01", true, true}}, false);
    waitIdle();
    const XDisplay display;
    const XDisplay::FastKeyRepeat fastRepeat(display);
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:a"}));
    const QStringList received = window.waitForKeyPresses(3);
    post({"up:a", "up:Alt_L"});
    ASSERT_GE(received.size(), 3);
    EXPECT_EQ(received.mid(1), QStringList(received.size() - 1, QStringLiteral("a")));
}

// While a grabbed press waits for its verdict the grab is ours, and the server sends raw
// events to the grabbing client only through its grab: the keys typed meanwhile must still be
// seen, or a released key stays down and its next press passes for a repeat.
TEST_F(X11SessionKeyboardTest, KeysTypedWhileAGrabbedPressWaitsAreAllSeen)
{
    m_keyboard.setGrabs({{"AC01", true, true}}, false);
    waitIdle();
    std::promise<void> typed;
    m_swallowGrabbed = [done = typed.get_future().share()](const SessionKeyboard::KeyEvent &, Kind) {
        return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    const QStringList keys{"down:Alt_L", "down:a", "up:a", "up:Alt_L", "down:Alt_L", "down:a", "up:a", "up:Alt_L"};
    ASSERT_TRUE(XDisplay::postKeys(keys)); // every key after the first chord's a meets the held verdict
    typed.set_value();
    waitIdle();
    QStringList raw;
    std::vector<SessionKeyboard::KeyEvent> grabbed;
    for (const auto &event : takeEvents(false)) {
        if (event.grabbed)
            grabbed.push_back(event);
        else
            raw << QStringLiteral("%1:%2").arg(event.press ? "down" : "up", event.kind == Kind::key ? "a" : "Alt_L");
    }
    EXPECT_EQ(raw, keys);
    ASSERT_EQ(grabbed.size(), 2u);
    EXPECT_FALSE(grabbed[0].autorepeat);
    EXPECT_FALSE(grabbed[1].autorepeat) << "the second press of a is a press of its own";
}

TEST_F(X11SessionKeyboardTest, EscapeIsGrabbedOnlyWhileAsked)
{
    FocusedTestWindow window;
    post({"down:Escape", "up:Escape"});
    EXPECT_TRUE(takeEvents(true).empty());
    m_keyboard.setGrabs({}, true);
    post({"down:Escape", "up:Escape", "down:Shift_L", "down:Escape", "up:Escape", "up:Shift_L"});
    EXPECT_EQ(takeEvents(true).size(), 2u);
    m_swallowGrabbed = [](const SessionKeyboard::KeyEvent &, Kind) { return false; };
    post({"down:Escape", "up:Escape"});
    EXPECT_EQ(window.takeKeyPresses(), QStringList({"Escape", "Shift_L", "Escape"}));
}

// A change of the chords asks the server only for the difference: a refused chord is reported
// once, not again with every later change, and the chords that stay keep working.
TEST_F(X11SessionKeyboardTest, AChordHeldByAnotherProgramIsReportedRefusedOnce)
{
    FocusedTestWindow window;
    XDisplay other;
    const int q = XKeysymToKeycode(other.get(), XStringToKeysym("q"));
    XGrabKey(other.get(), q, Mod1Mask, DefaultRootWindow(other.get()), False, GrabModeAsync, GrabModeAsync);
    XSync(other.get(), False);
    m_keyboard.setGrabs({{"AD01", true, true}, {"AD02", true, true}}, false);
    waitIdle();
    m_keyboard.setGrabs({{"AD01", true, true}, {"AD02", true, true}, {"AD03", true, true}}, false);
    waitIdle();
    m_keyboard.setGrabs({{"AD01", true, true}, {"AD02", true, true}}, true);
    waitIdle();
    {
        std::lock_guard lock(m_mutex);
        ASSERT_EQ(m_refused.size(), 1u);
        EXPECT_EQ(m_refused[0].keyName, QByteArray("AD01"));
    }
    post({"down:Alt_L", "down:w", "up:w", "down:e", "up:e", "up:Alt_L"});
    EXPECT_EQ(window.takeKeyPresses(), QStringList({"Alt_L", "e"}));
    EXPECT_EQ(takeEvents(true).size(), 1u);
}

// A token names a key position: after a change of layout the grab stays on the same key,
// whatever that key now types.
TEST_F(X11SessionKeyboardTest, AKeymapChangeKeepsTheGrabOnItsKey)
{
    FocusedTestWindow window;
    m_keyboard.setGrabs({{"AB01", true, true}}, false); // Z on a US keyboard
    waitIdle();
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
    waitIdle();
    {
        std::lock_guard lock(m_mutex);
        ASSERT_TRUE(m_keymap);
        EXPECT_EQ(m_keymap->language(), QStringLiteral("deu"));
        EXPECT_EQ(m_keymap->altKeycodes(AltKey::right).empty(), false);
    }
    // German swaps Y and Z: the key that types y is taken, z types.
    post({"down:Alt_L", "down:z", "up:z", "down:y", "up:y", "up:Alt_L"});
    EXPECT_EQ(window.takeKeyPresses(), QStringList({"Alt_L", "z"}));
    const auto grabbed = takeEvents(true);
    ASSERT_EQ(grabbed.size(), 1u);
    EXPECT_EQ(grabbed[0].keyName, QByteArray("AB01"));
    EXPECT_EQ(grabbed[0].keysym, std::uint32_t(XKB_KEY_y));
}

// Left Alt with AltGr held sets both modifiers; such a chord is a left one and is taken.
TEST_F(X11SessionKeyboardTest, BothAltKeysWithAKeyOfTheLeftLayerAreALeftChord)
{
    FocusedTestWindow window;
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
    m_keyboard.setGrabs({{"AC01", true, false}}, false);
    waitIdle();
    post({"down:Alt_L", "down:ISO_Level3_Shift", "down:a", "up:a", "up:ISO_Level3_Shift", "up:Alt_L"});
    EXPECT_EQ(window.takeKeyPresses(), QStringList({"Alt_L", "ISO_Level3_Shift"}));
    EXPECT_EQ(takeEvents(true).size(), 1u);
}

} // namespace
} // namespace tavrix::platform
