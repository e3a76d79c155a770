#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Launcher/PanelSession.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using tavrix::BindingStore;
using tavrix::LauncherModifier;
using tavrix::PanelSession;
using tavrix::platform::Preferences;

namespace {

const LauncherModifier left = LauncherModifier::leftOption;
const LauncherModifier right = LauncherModifier::rightOption;

class PanelSessionTest : public ::testing::Test {
protected:
    Preferences preferences{Preferences::defaultPath()};
    BindingStore leftStore{left.bindingsFile(), true, preferences};
    BindingStore rightStore{right.bindingsFile(), false, preferences};

    std::unique_ptr<PanelSession> makeSession(QList<PanelSession::Layer> layers = {})
    {
        if (layers.isEmpty())
            layers = {{left, &leftStore}, {right, &rightStore}};
        return std::make_unique<PanelSession>(layers, preferences);
    }
};

} // namespace

TEST_F(PanelSessionTest, StartsOnTheFirstLayerWithItsStores)
{
    preferences.set("panelName.rightOption", QStringLiteral("Apps"));
    auto session = makeSession({{right, &rightStore}, {left, &leftStore}});
    EXPECT_EQ(session->current(), right);
    EXPECT_EQ(&session->currentStore(), &rightStore);
    EXPECT_EQ(&session->store(left), &leftStore);
    EXPECT_EQ(session->layers().size(), 2);
    EXPECT_EQ(session->layers().front().id(), right);

    QSignalSpy changes(session.get(), &PanelSession::currentChanged);
    session->setCurrent(left);
    session->setCurrent(left);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(&session->currentStore(), &leftStore);
}

TEST_F(PanelSessionTest, AModifierWithoutALayerGetsTheFirstLayersStore)
{
    auto session = makeSession({{left, &leftStore}});
    EXPECT_EQ(&session->store(right), &leftStore);
    session->setCurrent(right);
    EXPECT_EQ(&session->currentStore(), &leftStore);
}

TEST_F(PanelSessionTest, NamesAreLoadedAsStoredAndFallBackToTheDefault)
{
    preferences.set("panelName.leftOption", QStringLiteral("  Tools "));
    auto session = makeSession();
    EXPECT_EQ(session->name(left), QStringLiteral("  Tools "));
    EXPECT_EQ(session->name(right), right.defaultName());
    EXPECT_EQ(session->names().size(), 1);
    EXPECT_EQ(left.defaultName(), right.defaultName());
    EXPECT_TRUE(left.defaultName().contains("Alt")) << left.defaultName().toStdString();
}

TEST_F(PanelSessionTest, RenameTrimsAndAnEmptyNameRestoresTheDefault)
{
    struct Case {
        const char *input;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"  Work  ", QStringLiteral("Work")},
        {"工具\n", QStringLiteral("工具")},
        {"Two words", QStringLiteral("Two words")},
        {"   ", std::nullopt},
        {"\t\n", std::nullopt},
        {"", std::nullopt},
    };
    auto session = makeSession();
    QSignalSpy changes(session.get(), &PanelSession::namesChanged);
    for (const Case &c : cases) {
        session->rename(left, QStringLiteral("Previous"));
        session->rename(left, QString::fromUtf8(c.input));
        EXPECT_EQ(preferences.stringValue("panelName.leftOption"), c.stored) << c.input;
        EXPECT_EQ(session->name(left), c.stored.value_or(left.defaultName())) << c.input;
        EXPECT_EQ(session->names().contains(left), c.stored.has_value()) << c.input;
        EXPECT_FALSE(preferences.contains("panelName.rightOption"));
    }
    EXPECT_EQ(changes.size(), 2 * int(std::size(cases)));
}

TEST_F(PanelSessionTest, ANewSessionStartsOnTheFirstLayerWhateverWasShownBefore)
{
    makeSession()->setCurrent(right);
    EXPECT_EQ(makeSession()->current(), left);
}
