#include "DAVev/Binding/BindingsDocument.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/JsonReader.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using nlohmann::json;
using tavrix::ActionRef;
using tavrix::Binding;
using tavrix::BindingsDocument;
using tavrix::JsonReader;
using tavrix::KeyChord;
using tavrix::UnreadRecords;
namespace FeatureID = tavrix::FeatureID;

namespace {

const QUuid firstId = QUuid::fromString(QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
const QUuid secondId = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));

Binding screenshotBinding()
{
    return {firstId, KeyChord::optionOnly("A"), ActionRef::feature(FeatureID::screenshot), QStringLiteral("截图"), true};
}

json validBindingObject()
{
    return json::parse(BindingsDocument::encode({screenshotBinding()}).toStdString()).at(0);
}

QByteArray documentOf(const json &binding)
{
    return QByteArray::fromStdString(json::array({binding}).dump());
}

} // namespace

TEST(BindingsDocument, WritesTheNineteenLineLayoutWithTheIdInUpperCase)
{
    // Indentation and text of each line of the layer file that holds only the screenshot key.
    const std::pair<int, const char *> lines[] = {
        {0, "["},
        {2, "{"},
        {4, R"("action" : {)"},
        {6, R"("feature" : {)"},
        {8, R"("id" : "screenshot")"},
        {6, "}"},
        {4, "},"},
        {4, R"("chord" : {)"},
        {6, R"("command" : false,)"},
        {6, R"("control" : false,)"},
        {6, R"("option" : true,)"},
        {6, R"("shift" : false,)"},
        {6, R"("token" : "A")"},
        {4, "},"},
        {4, R"("enabled" : true,)"},
        {4, R"("id" : "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",)"},
        {4, R"("label" : "截图")"},
        {2, "}"},
        {0, "]"},
    };
    QByteArrayList expected;
    for (const auto &[indentation, text] : lines)
        expected << QByteArray(indentation, ' ') + text;
    EXPECT_EQ(BindingsDocument::encode({screenshotBinding()}), expected.join('\n'));
}

TEST(BindingsDocument, ASecondBindingFollowsWithItsSlashesEscaped)
{
    const Binding app{secondId, KeyChord::optionOnly("B"), ActionRef::launchApp("/Applications/Calculator.app"),
                      QStringLiteral("Calculator"), true};
    const QByteArray bytes = BindingsDocument::encode({screenshotBinding(), app});
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 36);
    EXPECT_EQ(lines[17], QByteArray("  },"));
    EXPECT_EQ(lines[18], QByteArray("  {"));
    EXPECT_EQ(lines[20], QByteArray("      \"launchApp\" : {"));
    EXPECT_EQ(lines[21], QByteArray(R"(        "path" : "\/Applications\/Calculator.app")"));
    EXPECT_EQ(lines[35], QByteArray("]"));
    EXPECT_FALSE(bytes.endsWith('\n'));
}

TEST(BindingsDocument, EveryKindRoundTrips)
{
    const QList<Binding> bindings{
        screenshotBinding(),
        {secondId, KeyChord::optionOnly("B"), ActionRef::launchApp("/usr/share/applications/org.gnome.Calculator.desktop"), "", true},
        {QUuid::createUuid(), KeyChord::optionOnly("Space"), ActionRef::openFile("/home/ana/notes/todo.md"), "待办", false},
        {QUuid::createUuid(), {"`", true, true, true, true}, ActionRef::openFolder("/home/ana/My \"Files\"/"), "Files", true},
        {QUuid::createUuid(), KeyChord::optionOnly("/"), ActionRef::openURL("example.com/a?b=c&d=é"), "Web", true},
        {QUuid::createUuid(), KeyChord::optionOnly("F1"), ActionRef::feature("windowTopHalff"), "misspelt", true},
        // A label that begins with U+FEFF keeps it.
        {QUuid::createUuid(), KeyChord::optionOnly("F2"), ActionRef::openFile(QChar(0xFEFF) + QStringLiteral("/tmp/x")),
         QChar(0xFEFF) + QStringLiteral("marked"), true},
    };
    EXPECT_EQ(BindingsDocument::decode(BindingsDocument::encode(bindings)), bindings);
}

TEST(BindingsDocument, AnEmptyLayerIsAnEmptyArray)
{
    EXPECT_EQ(BindingsDocument::encode({}), QByteArray("[]"));
    EXPECT_TRUE(BindingsDocument::decode("[]").isEmpty());
    EXPECT_TRUE(BindingsDocument::decode("[\n\n]").isEmpty());
}

TEST(BindingsDocument, AcceptsLowerCaseIdsAndDropsUnknownMembersOnRewrite)
{
    json binding = validBindingObject();
    binding["id"] = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    binding["note"] = "from a newer version";
    binding["chord"]["hyper"] = true;
    binding["action"]["extra"] = {{"x", 1}};
    binding["action"]["feature"]["origin"] = "hand-edited";

    const QList<Binding> decoded = BindingsDocument::decode(documentOf(binding));
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(decoded.front(), screenshotBinding());
    EXPECT_EQ(BindingsDocument::encode(decoded), BindingsDocument::encode({screenshotBinding()}));
}

TEST(BindingsDocument, FeatureIdsAreKeptAsWritten)
{
    json binding = validBindingObject();
    binding["action"] = {{"feature", {{"id", "windowNextDisplay"}}}};
    const QList<Binding> decoded = BindingsDocument::decode(documentOf(binding));
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(decoded.front().action, ActionRef::feature(FeatureID::windowNewDesktop));
    EXPECT_FALSE(BindingsDocument::encode(decoded).contains("windowNewDesktop"));
}

// A binding with a member missing or of the wrong type is set aside, named by its place and why,
// and the good one before it still loads.
TEST(BindingsDocument, SetsAsideEveryBindingWithAMissingOrMistypedMember)
{
    struct Case {
        const char *what;
        std::function<void(json &)> edit;
        JsonReader::Error::Kind kind;
        const char *path;
    };
    using Kind = JsonReader::Error::Kind;
    std::vector<Case> cases{
        {"enabled as a number", [](json &b) { b["enabled"] = 1; }, Kind::typeMismatch, "[0].enabled"},
        {"label null", [](json &b) { b["label"] = nullptr; }, Kind::typeMismatch, "[0].label"},
        {"id a number", [](json &b) { b["id"] = 5; }, Kind::typeMismatch, "[0].id"},
        {"id not a uuid", [](json &b) { b["id"] = "not-a-uuid"; }, Kind::dataCorrupted, "[0].id"},
        {"id in braces", [](json &b) { b["id"] = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"; }, Kind::dataCorrupted, "[0].id"},
        {"id with a line break", [](json &b) { b["id"] = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\n"; }, Kind::dataCorrupted, "[0].id"},
        {"chord an array", [](json &b) { b["chord"] = json::array(); }, Kind::typeMismatch, "[0].chord"},
        {"token a number", [](json &b) { b["chord"]["token"] = 0; }, Kind::typeMismatch, "[0].chord.token"},
        {"option a string", [](json &b) { b["chord"]["option"] = "true"; }, Kind::typeMismatch, "[0].chord.option"},
        {"action a string", [](json &b) { b["action"] = "screenshot"; }, Kind::typeMismatch, "[0].action"},
        {"payload without id", [](json &b) { b["action"]["feature"] = {{"name", "screenshot"}}; }, Kind::keyNotFound, "[0].action.feature"},
        {"payload id a number", [](json &b) { b["action"]["feature"]["id"] = 3; }, Kind::typeMismatch, "[0].action.feature.id"},
        {"url under path", [](json &b) { b["action"] = {{"openURL", {{"path", "x"}}}}; }, Kind::keyNotFound, "[0].action.openURL"},
    };
    for (const char *member : {"id", "chord", "action", "label", "enabled"})
        cases.push_back({member, [member](json &b) { b.erase(member); }, Kind::keyNotFound, "[0]"});
    for (const char *member : {"token", "control", "option", "shift", "command"})
        cases.push_back({member, [member](json &b) { b["chord"].erase(member); }, Kind::keyNotFound, "[0].chord"});

    for (const Case &c : cases) {
        json binding = validBindingObject();
        c.edit(binding);
        const QByteArray bytes = QByteArray::fromStdString(json::array({validBindingObject(), binding}).dump());
        UnreadRecords unread;
        EXPECT_EQ(BindingsDocument::decode(bytes, &unread).size(), 1) << c.what;
        EXPECT_EQ(unread.records(), std::vector<json>{binding}) << c.what;
        ASSERT_EQ(unread.reasons().size(), 1) << c.what;
        const QString path = QString::fromUtf8(c.path).replace("[0]", "[1]");
        EXPECT_TRUE(unread.reasons().front().startsWith(QString::fromUtf8(JsonReader::Error(c.kind, path, {}).what())))
            << c.what << ": " << unread.reasons().front().toStdString();
    }
}

TEST(BindingsDocument, AnActionNeedsExactlyOneCaseName)
{
    const std::pair<const char *, json> cases[] = {
        {"empty", json::object()},
        {"two cases", {{"feature", {{"id", "screenshot"}}}, {"openURL", {{"url", "https://example.com"}}}}},
        {"unknown name only", {{"runScript", {{"path", "/tmp/x"}}}}},
        {"wrong case spelling", {{"Feature", {{"id", "screenshot"}}}}},
    };
    for (const auto &[what, action] : cases) {
        json binding = validBindingObject();
        binding["action"] = action;
        UnreadRecords unread;
        EXPECT_TRUE(BindingsDocument::decode(documentOf(binding), &unread).isEmpty()) << what;
        ASSERT_EQ(unread.reasons().size(), 1) << what;
        EXPECT_EQ(unread.reasons().front(), QString::fromUtf8(JsonReader::Error(JsonReader::Error::Kind::typeMismatch, "[0].action",
                                                                                "Invalid number of keys found, expected one.")
                                                                  .what()))
            << what;
    }
}

TEST(BindingsDocument, RejectsDocumentsThatAreNotAnArrayAndSetsAsideElementsThatAreNoObject)
{
    const char *documents[] = {"", "[", "{}", "null", "\"[]\"", "[] x", "\xff\xfe[]"};
    for (const char *text : documents)
        EXPECT_THROW(BindingsDocument::decode(QByteArray(text)), JsonReader::Error) << text;
    for (const char *text : {"[1]", "[[]]"}) {
        UnreadRecords unread;
        EXPECT_TRUE(BindingsDocument::decode(QByteArray(text), &unread).isEmpty()) << text;
        EXPECT_EQ(unread.size(), 1) << text;
    }
}

TEST(Binding, EqualityCoversEveryField)
{
    const Binding base = screenshotBinding();
    Binding relabelled = base;
    relabelled.label = QStringLiteral("Screenshot");
    Binding otherId = base;
    otherId.id = secondId;
    Binding disabled = base;
    disabled.enabled = false;
    EXPECT_EQ(base, screenshotBinding());
    EXPECT_NE(base, relabelled);
    EXPECT_NE(base, otherId);
    EXPECT_NE(base, disabled);
    EXPECT_EQ(qHash(base), qHash(screenshotBinding()));
}
