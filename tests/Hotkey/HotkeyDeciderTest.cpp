#include "DAVev/Hotkey/HotkeyDecider.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tavrix {
namespace {

using platform::AltKey;
using Kind = HotkeyInput::Kind;
using Outcome = HotkeyDecision::Outcome;

const QUuid leftA = QUuid::fromString(QStringLiteral("{11111111-0000-0000-0000-000000000001}"));
const QUuid rightA = QUuid::fromString(QStringLiteral("{22222222-0000-0000-0000-000000000002}"));
const QUuid leftFive = QUuid::fromString(QStringLiteral("{33333333-0000-0000-0000-000000000003}"));
const QUuid leftArrow = QUuid::fromString(QStringLiteral("{44444444-0000-0000-0000-000000000004}"));
constexpr std::uint32_t shiftKey = 0xffe1;
constexpr std::uint32_t capsKey = 0xffe5;

// The events X11 delivers, in their order: raw events for every key, and a grabbed copy of
// the presses the engine grabbed.
HotkeyInput alt(AltKey side, bool press, std::uint32_t time, bool autorepeat = false)
{
    HotkeyInput input;
    input.kind = side == AltKey::left ? Kind::leftAlt : Kind::rightAlt;
    input.press = press;
    input.time = time;
    input.autorepeat = autorepeat;
    return input;
}

HotkeyInput key(const char *token, bool press, std::uint32_t time, bool grabbed = false, bool autorepeat = false)
{
    HotkeyInput input;
    input.kind = QLatin1String(token) == QLatin1String("Escape") ? Kind::escape : Kind::token;
    input.token = input.kind == Kind::token ? QString::fromLatin1(token) : QString();
    input.press = press;
    input.time = time;
    input.grabbed = grabbed;
    input.autorepeat = autorepeat;
    return input;
}

HotkeyInput modifier(std::uint32_t keysym, bool press, std::uint32_t time)
{
    HotkeyInput input;
    input.kind = Kind::modifier;
    input.key = keysym;
    input.lockKey = keysym == capsKey;
    input.press = press;
    input.time = time;
    return input;
}

// A full chord as the server reports it: Alt down, the key (raw, then grabbed), both up.
std::vector<HotkeyInput> chord(AltKey side, const char *token, std::uint32_t time = 1000)
{
    return {alt(side, true, time), key(token, true, time + 10), key(token, true, time + 10, true),
            key(token, false, time + 20), alt(side, false, time + 30)};
}

std::vector<HotkeyInput> operator+(std::vector<HotkeyInput> a, const std::vector<HotkeyInput> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

HotkeyDecision trigger(AltKey side, QUuid id)
{
    return {true, Outcome::trigger, side, id};
}

HotkeyDecision toggle(AltKey side)
{
    return {false, Outcome::layerToggle, side, {}};
}

struct DecisionCase {
    const char *name;
    std::function<void(HotkeyTables &)> configure;
    std::vector<HotkeyInput> events;
    std::vector<HotkeyDecision> expected; // every decision other than "pass, nothing to tell"
};

void baseTables(HotkeyTables &tables)
{
    tables.layers[0] = {{QStringLiteral("A"), leftA}, {QStringLiteral("5"), leftFive}, {QStringLiteral("Left"), leftArrow}};
    tables.layers[1] = {{QStringLiteral("A"), rightA}};
}

std::vector<DecisionCase> cases()
{
    const auto none = [](HotkeyTables &) {};
    const AltKey L = AltKey::left;
    const AltKey R = AltKey::right;
    return {
        {"left chord triggers the left binding", none, chord(L, "A"), {trigger(L, leftA)}},
        {"right chord triggers the right binding", none, chord(R, "A"), {trigger(R, rightA)}},
        {"right chord without a right binding passes", none, chord(R, "5"), {}},
        {"unbound token passes", none, chord(L, "B"), {}},
        {"both Alt keys held use the left layer", none,
         {alt(R, true, 0), alt(L, true, 5), key("A", true, 10), key("A", true, 10, true)},
         {trigger(L, leftA)}},
        // Raw events run ahead of a keyboard waiting for a verdict: a grabbed press can come
        // after its key and Alt are up again, or after the next chord has begun.
        {"Alt released before the grabbed press arrives still makes the chord", none,
         {alt(L, true, 0), key("A", true, 10), key("A", false, 20), alt(L, false, 30), key("A", true, 10, true)},
         {trigger(L, leftA)}},
        {"a grabbed press goes with the Alt key held at its own press", none,
         {alt(L, true, 0), key("A", true, 10), key("A", false, 20), alt(L, false, 30), alt(R, true, 40),
          key("A", true, 50), key("A", true, 10, true), key("A", false, 60), key("A", true, 50, true)},
         {trigger(L, leftA), trigger(R, rightA)}},
        {"two presses of one key in the same millisecond each go with their own Alt key", none,
         {alt(L, true, 0), key("A", true, 10), key("A", false, 10), alt(L, false, 10), alt(R, true, 10),
          key("A", true, 10), key("A", true, 10, true), key("A", false, 10), key("A", true, 10, true)},
         {trigger(L, leftA), trigger(R, rightA)}},
        {"Shift pressed after the chord's key does not undo it", none,
         {alt(L, true, 0), key("A", true, 10), modifier(shiftKey, true, 20), key("A", true, 10, true)},
         {trigger(L, leftA)}},
        {"Shift held at the press and released before its grabbed copy still passes", none,
         {modifier(shiftKey, true, 0), alt(L, true, 5), key("A", true, 10), modifier(shiftKey, false, 20),
          key("A", true, 10, true)},
         {}},
        {"Shift held with Alt passes", none,
         {modifier(shiftKey, true, 0), alt(L, true, 5), key("A", true, 10), key("A", true, 10, true)}, {}},
        {"Caps Lock on does not matter", none,
         std::vector<HotkeyInput>{modifier(capsKey, true, 0), modifier(capsKey, false, 1)} + chord(L, "A"),
         {trigger(L, leftA)}},
        {"a held chord triggers once; repeats pass", none,
         {alt(L, true, 0), key("A", true, 10), key("A", true, 10, true), key("A", true, 500, false, true),
          key("A", true, 500, true, true), key("A", true, 530, true, true)},
         {trigger(L, leftA)}},
        {"no Alt held: a grabbed press passes", none, {key("A", true, 10), key("A", true, 10, true)}, {}},
        {"panel-only arrows pass", [](HotkeyTables &t) { t.panelOnlyTokens = {"Left", "Right", "Up", "Down"}; },
         chord(L, "Left"), {}},
        {"global arrows trigger", none, chord(L, "Left"), {trigger(L, leftArrow)}},
        {"a layout collision passes", [](HotkeyTables &t) { t.layoutSuppressedTokens[0] = {"5"}; }, chord(L, "5"), {}},
        {"a collision of the other Alt key does not matter",
         [](HotkeyTables &t) { t.layoutSuppressedTokens[1] = {"5"}; }, chord(L, "5"), {trigger(L, leftFive)}},
        {"forced chords trigger despite a collision",
         [](HotkeyTables &t) {
             t.layoutSuppressedTokens[0] = {"5"};
             t.forceGlobalChords = true;
         },
         chord(L, "5"), {trigger(L, leftFive)}},
        {"double tap inside the window toggles", none,
         {alt(L, true, 1000), alt(L, false, 1050), alt(L, true, 1200), alt(L, false, 1250)}, {toggle(L)}},
        {"right double tap toggles the right layer", none,
         {alt(R, true, 1000), alt(R, false, 1050), alt(R, true, 1299)}, {toggle(R)}},
        {"a gap of exactly the window does nothing", none,
         {alt(L, true, 1000), alt(L, false, 1050), alt(L, true, 1300)}, {}},
        {"a key between the taps cancels", none,
         {alt(L, true, 1000), alt(L, false, 1050), key("Q", true, 1100), key("Q", false, 1110), alt(L, true, 1200)},
         {}},
        {"an unnamed key between the taps cancels too", none,
         {alt(L, true, 1000), alt(L, false, 1050),
          HotkeyInput{Kind::otherKey, {}, 0xff0d, false, true, false, false, 1100}, alt(L, true, 1200)},
         {}},
        {"the other Alt key in between starts a new pair", none,
         {alt(L, true, 1000), alt(L, false, 1020), alt(R, true, 1040), alt(R, false, 1060), alt(L, true, 1080)}, {}},
        {"a Shift press and release in between resets", none,
         {alt(L, true, 1000), alt(L, false, 1020), modifier(shiftKey, true, 1040), modifier(shiftKey, false, 1060),
          alt(L, true, 1080)},
         {}},
        {"three quick presses toggle once", none,
         {alt(L, true, 1000), alt(L, false, 1020), alt(L, true, 1040), alt(L, false, 1060), alt(L, true, 1080)},
         {toggle(L)}},
        {"a held Alt's autorepeat is not a second press", none,
         {alt(L, true, 1000), alt(L, true, 1200, true), alt(L, true, 1230), alt(L, false, 1260)}, {}},
        {"an Alt repeat sent as release and press keeps Alt held", none,
         {alt(L, true, 0), alt(L, false, 700), alt(L, true, 700, true), key("A", true, 710),
          key("A", true, 710, true)},
         {trigger(L, leftA)}},
        {"a held Alt then a quick tap counts from the first press", none,
         {alt(L, true, 1000), alt(L, true, 1100, true), alt(L, false, 1150), alt(L, true, 1250)}, {toggle(L)}},
        {"server time wrapping still pairs", none,
         {alt(L, true, 0xFFFFFF00u), alt(L, false, 0xFFFFFF40u), alt(L, true, 0x00000010u)}, {toggle(L)}},
        {"a press stamped before the last one never pairs", none,
         {alt(L, true, 5000), alt(L, false, 5010), alt(L, true, 4990)}, {}},
        {"Escape is offered and swallowed while armed", [](HotkeyTables &t) { t.escapeArmed = true; },
         {key("Escape", true, 10), key("Escape", true, 10, true)}, {{true, Outcome::escapeOffered, L, {}}}},
        {"Escape passes while nothing handles it", none, {key("Escape", true, 10), key("Escape", true, 10, true)}, {}},
        {"Escape cancels a pending double tap", [](HotkeyTables &t) { t.escapeArmed = true; },
         {alt(L, true, 1000), alt(L, false, 1020), key("Escape", true, 1040), key("Escape", true, 1040, true),
          alt(L, true, 1080)},
         {{true, Outcome::escapeOffered, L, {}}}},
        {"a chord between taps cancels the double tap", none,
         chord(L, "A", 1000) + std::vector<HotkeyInput>{alt(L, true, 1100)}, {trigger(L, leftA)}},
    };
}

TEST(HotkeyDeciderTest, SyntheticEventTable)
{
    for (const DecisionCase &test : cases()) {
        SCOPED_TRACE(test.name);
        auto tables = std::make_shared<HotkeyTables>();
        baseTables(*tables);
        test.configure(*tables);
        HotkeyDecider decider;
        decider.setTables(tables);
        std::vector<HotkeyDecision> decisions;
        for (const HotkeyInput &input : test.events) {
            const HotkeyDecision decision = decider.decide(input);
            if (decision != HotkeyDecision{})
                decisions.push_back(decision);
            EXPECT_TRUE(input.grabbed || !decision.swallow) << "only grabbed presses can be swallowed";
        }
        ASSERT_EQ(decisions.size(), test.expected.size());
        for (std::size_t i = 0; i < decisions.size(); ++i) {
            EXPECT_EQ(decisions[i].swallow, test.expected[i].swallow);
            EXPECT_EQ(decisions[i].outcome, test.expected[i].outcome);
            EXPECT_EQ(decisions[i].side, test.expected[i].side);
            EXPECT_EQ(decisions[i].bindingId, test.expected[i].bindingId);
        }
    }
}

TEST(HotkeyDeciderTest, NewTablesApplyToTheNextEvent)
{
    HotkeyDecider decider;
    decider.decide(alt(AltKey::left, true, 0));
    EXPECT_FALSE(decider.decide(key("A", true, 10, true)).swallow);
    auto tables = std::make_shared<HotkeyTables>();
    baseTables(*tables);
    decider.setTables(tables);
    EXPECT_EQ(decider.decide(key("A", true, 20, true)), trigger(AltKey::left, leftA));
}

} // namespace
} // namespace tavrix
