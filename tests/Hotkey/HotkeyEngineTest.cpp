#include "DAVev/Binding/KeyChord.h"
#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Hotkey/HotkeyEngine.h"
#include "tests/Support/FakeSessionKeyboard.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace tavrix {
namespace {

using platform::SessionKeyboard;
using test::FakeSessionKeyboard;
using KeyKind = SessionKeyboard::KeyEvent::Kind;
using Verdict = SessionKeyboard::Verdict;
using State = HotkeyDiagnosticState;

Binding binding(const char *token, bool enabled = true)
{
    return Binding{QUuid::createUuid(), KeyChord::optionOnly(QString::fromLatin1(token)),
                   ActionRef::feature(QStringLiteral("screenshot")), QString(), enabled};
}

SessionKeyboard::KeyEvent event(KeyKind kind, std::uint32_t keysym, bool press, std::uint32_t time, bool grabbed = false)
{
    return FakeSessionKeyboard::event(kind, keysym, press, time, grabbed);
}

class HotkeyEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiagnosticsCenter::shared().setHotkeyState(State::stopped); // as an earlier engine left it
        QObject::connect(&DiagnosticsCenter::shared(), &DiagnosticsCenter::revisionChanged, &m_context, [this] {
            m_states.push_back(DiagnosticsCenter::shared().hotkeyState());
        });
        m_engine.emplace(m_scheduler, m_keyboard);
        m_engine->onPermissionDenied = [this] { ++m_permissionWarnings; };
    }
    void TearDown() override
    {
        m_engine.reset();
        m_scheduler.runPending();
    }

    QStringList hotkeyLog() const
    {
        QStringList messages;
        for (const Log::Entry &entry : m_logs.entries()) {
            if (entry.category == QLatin1String("hotkey"))
                messages << entry.message;
        }
        return messages;
    }

    void start()
    {
        m_engine->start([this](LauncherModifier side, QUuid id) { m_triggers.emplace_back(side, id); });
        m_scheduler.runPending();
    }

    // Alt + the key at `keyName` as the server reports it; returns the verdict on the grabbed press.
    Verdict chord(KeyKind alt, const QByteArray &keyName, std::uint32_t time = 1000)
    {
        const Verdict verdict = m_keyboard.chord(alt, keyName, time);
        m_scheduler.runPending();
        return verdict;
    }

    test::ManualScheduler m_scheduler;
    FakeSessionKeyboard m_keyboard;
    std::optional<HotkeyEngine> m_engine;
    std::vector<std::pair<LauncherModifier, QUuid>> m_triggers;
    int m_permissionWarnings = 0;
    test::LogCapture m_logs;
    QObject m_context;
    std::vector<HotkeyDiagnosticState> m_states; // as the diagnostics centre published them
};

TEST_F(HotkeyEngineTest, ATriggerReachesTheMainThreadWithTheLayerAndBindingId)
{
    start();
    const Binding a = binding("A");
    m_engine->reloadLayer(LauncherModifier::leftOption, {a});
    EXPECT_EQ(chord(KeyKind::leftAlt, "AC01"), Verdict::swallow);
    ASSERT_EQ(m_triggers.size(), 1u);
    EXPECT_EQ(m_triggers[0].first, LauncherModifier::leftOption);
    EXPECT_EQ(m_triggers[0].second, a.id);
    EXPECT_EQ(chord(KeyKind::rightAlt, "AC01"), Verdict::pass) << "the right layer has no A";
    EXPECT_EQ(hotkeyLog(), QStringList({"event tap installed"}));
    EXPECT_EQ(m_states, std::vector({State::starting, State::active}));
}

TEST_F(HotkeyEngineTest, LayerTablesSkipDisabledAndUnknownTokensAndLetTheLaterBindingWin)
{
    start();
    const Binding first = binding("K");
    const Binding later = binding("K");
    m_engine->reloadLayer(LauncherModifier::leftOption,
                          {first, later, binding("B", false), binding("F1"), binding("K", false)});
    ASSERT_NE(m_keyboard.grabFor("AC08"), nullptr);
    EXPECT_TRUE(m_keyboard.grabFor("AC08")->left);
    EXPECT_FALSE(m_keyboard.grabFor("AC08")->right);
    EXPECT_EQ(m_keyboard.grabFor("AB05"), nullptr) << "a disabled binding is not grabbed";
    EXPECT_EQ(m_keyboard.chords.size(), 1u);
    chord(KeyKind::leftAlt, "AC08");
    ASSERT_EQ(m_triggers.size(), 1u);
    EXPECT_EQ(m_triggers[0].second, later.id);
}

TEST_F(HotkeyEngineTest, PanelOnlyArrowsAreNeitherGrabbedNorTriggered)
{
    start();
    m_engine->reloadLayer(LauncherModifier::leftOption, {binding("Left")});
    EXPECT_NE(m_keyboard.grabFor("LEFT"), nullptr);
    m_engine->setPanelOnlyTokens({"Left", "Right", "Up", "Down"});
    EXPECT_EQ(m_keyboard.grabFor("LEFT"), nullptr);
    EXPECT_EQ(chord(KeyKind::leftAlt, "LEFT"), Verdict::pass);
    EXPECT_TRUE(m_triggers.empty());
}

TEST_F(HotkeyEngineTest, LayoutCollisionsFollowTheKeymapAndCanBeForced)
{
    start();
    QList<std::pair<LauncherModifier, QSet<QString>>> notified;
    m_engine->onLayoutCollisionsChanged = [&](LauncherModifier side, QSet<QString> tokens) {
        notified.append({side, tokens});
    };
    m_engine->reloadLayer(LauncherModifier::rightOption, {binding("Q"), binding("W")});
    m_keyboard.changeKeymap(platform::KeymapSnapshot::fromNames(QStringLiteral("de")));
    m_scheduler.runPending();
    EXPECT_EQ(m_engine->layoutSuppressedTokens(LauncherModifier::rightOption), QSet<QString>({"'", "-", "0", "7", "8", "9", "Q", "]"}));
    EXPECT_TRUE(m_engine->layoutSuppressedTokens(LauncherModifier::leftOption).isEmpty());
    ASSERT_EQ(notified.size(), 1);
    EXPECT_EQ(notified[0].first, LauncherModifier::rightOption);
    EXPECT_EQ(hotkeyLog().last(), QStringLiteral("layout ⌥-collisions rightOption: [' - 0 7 8 9 Q ]]"));
    EXPECT_EQ(m_keyboard.grabFor("AD01"), nullptr) << "AltGr+Q types @ on German";
    EXPECT_NE(m_keyboard.grabFor("AD02"), nullptr);
    EXPECT_EQ(chord(KeyKind::rightAlt, "AD01"), Verdict::pass);

    m_engine->setForceGlobalChords(true);
    EXPECT_NE(m_keyboard.grabFor("AD01"), nullptr);
    EXPECT_EQ(chord(KeyKind::rightAlt, "AD01"), Verdict::swallow);

    const int lines = hotkeyLog().size();
    m_keyboard.changeKeymap(platform::KeymapSnapshot::fromNames(QStringLiteral("de"), QStringLiteral("nodeadkeys")));
    m_scheduler.runPending();
    EXPECT_EQ(hotkeyLog().size(), lines) << "the same collisions: no log line, no notice";
    EXPECT_EQ(notified.size(), 1);

    m_keyboard.changeKeymap(platform::KeymapSnapshot::fromNames(QStringLiteral("us")));
    m_scheduler.runPending();
    EXPECT_EQ(hotkeyLog().last(), QStringLiteral("layout ⌥-collisions rightOption: []"));
    ASSERT_EQ(notified.size(), 2);
    EXPECT_TRUE(notified[1].second.isEmpty());
}

TEST_F(HotkeyEngineTest, EscapeIsOfferedOnlyWhileArmedAndSwallowedOnlyThen)
{
    start();
    int offered = 0;
    m_engine->onEscape = [&] {
        ++offered;
        return true;
    };
    EXPECT_FALSE(m_keyboard.escapeGrabbed);
    EXPECT_EQ(m_keyboard.send(event(KeyKind::key, XKB_KEY_Escape, true, 10, true)), Verdict::pass);
    m_engine->setEscapeArmed(true);
    EXPECT_TRUE(m_keyboard.escapeGrabbed);
    EXPECT_EQ(m_keyboard.send(event(KeyKind::key, XKB_KEY_Escape, true, 20, true)), Verdict::swallow);
    m_scheduler.runPending();
    EXPECT_EQ(offered, 1);
}

TEST_F(HotkeyEngineTest, DoubleTapsRunTheirLayersToggle)
{
    start();
    int left = 0;
    int right = 0;
    m_engine->setLayerToggle(LauncherModifier::leftOption, [&] { ++left; });
    m_engine->setLayerToggle(LauncherModifier::rightOption, [&] { ++right; });
    m_keyboard.doubleTap(KeyKind::rightAlt, 1000);
    m_scheduler.runPending();
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 1);
}

TEST_F(HotkeyEngineTest, WithoutAnX11SessionItWarnsOnceAndRetriesEveryTwoSeconds)
{
    m_keyboard.nextStartResult = SessionKeyboard::StartResult::noSession;
    start();
    EXPECT_EQ(DiagnosticsCenter::shared().hotkeyState(), HotkeyDiagnosticState::waitingForPermission);
    EXPECT_EQ(m_permissionWarnings, 1);
    m_engine->setLayerToggle(LauncherModifier::leftOption, [] {});
    m_scheduler.advance(HotkeyEngine::retryInterval);
    EXPECT_EQ(m_keyboard.startCount, 3);
    m_keyboard.nextStartResult = SessionKeyboard::StartResult::failed;
    m_scheduler.advance(HotkeyEngine::retryInterval);
    EXPECT_EQ(DiagnosticsCenter::shared().hotkeyState(), HotkeyDiagnosticState::recovering);

    m_keyboard.nextStartResult = SessionKeyboard::StartResult::started;
    m_scheduler.advance(HotkeyEngine::retryInterval);
    EXPECT_EQ(DiagnosticsCenter::shared().hotkeyState(), HotkeyDiagnosticState::active);
    const int starts = m_keyboard.startCount;
    m_scheduler.advance(10 * HotkeyEngine::retryInterval);
    EXPECT_EQ(m_keyboard.startCount, starts) << "the retry timer stops once the hook is installed";
    EXPECT_EQ(m_permissionWarnings, 1);
    EXPECT_EQ(m_states, std::vector({State::starting, State::waitingForPermission, State::recovering, State::active}));
}

TEST_F(HotkeyEngineTest, ALostConnectionIsReplacedAtOnceAndRegrabbed)
{
    start();
    m_engine->reloadLayer(LauncherModifier::leftOption, {binding("A")});
    m_keyboard.loseConnection();
    m_scheduler.runPending();
    EXPECT_EQ(m_keyboard.startCount, 2);
    EXPECT_NE(m_keyboard.grabFor("AC01"), nullptr);
    EXPECT_EQ(hotkeyLog().last(), QStringLiteral("event tap re-enabled after connection loss"));
    EXPECT_EQ(m_states, std::vector({State::starting, State::active, State::recovering, State::active}));
}

TEST_F(HotkeyEngineTest, ReleasingTheEngineStopsItAndDropsQueuedWork)
{
    start();
    m_engine->reloadLayer(LauncherModifier::leftOption, {binding("A")});
    m_keyboard.send(event(KeyKind::leftAlt, XKB_KEY_Alt_L, true, 0));
    m_keyboard.send(FakeSessionKeyboard::key("AC01", true, 5, true));
    m_engine.reset();
    m_scheduler.runPending();
    EXPECT_TRUE(m_triggers.empty());
    EXPECT_FALSE(m_keyboard.running);
    EXPECT_EQ(m_states, std::vector({State::starting, State::active, State::stopped}));
}

TEST_F(HotkeyEngineTest, AChordTakenByAnotherProgramIsLogged)
{
    start();
    m_keyboard.refuse({{"AD01", true, false}});
    m_scheduler.runPending();
    EXPECT_EQ(hotkeyLog().last(), QStringLiteral("⌥Q is taken by another program; that chord works only in the launcher"));
}

} // namespace
} // namespace tavrix
