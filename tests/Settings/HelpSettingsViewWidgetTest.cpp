#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Settings/HelpSettingsView.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Preferences;

namespace {

struct HelpPageFixture {
    Preferences preferences{Preferences::defaultPath()};
    BindingStore left{LauncherModifier(LauncherModifier::leftOption).bindingsFile(), true, preferences};
    BindingStore right{LauncherModifier(LauncherModifier::rightOption).bindingsFile(), false, preferences};
    HotkeyPreferences hotkeyPrefs{preferences};
    LocalizationManager loc;
    HelpSettingsView view{left, right, hotkeyPrefs, loc};

    HelpPageFixture()
    {
        loc.attach(preferences);
        view.setPalette(PanelInk::darkPalette());
        view.setAutoFillBackground(true);
        view.resize(640, 1300);
        view.show();
    }
    ~HelpPageFixture() { L10n::setStoredChoice(std::nullopt); }

    void press(const QString &id)
    {
        QWidget *header = view.header(id);
        ASSERT_NE(header, nullptr) << id.toStdString();
        QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(HelpSettingsView, AtMostOneRowIsOpen)
{
    HelpPageFixture f;
    EXPECT_EQ(f.view.expanded(), std::nullopt);
    f.press("mainPanel");
    EXPECT_EQ(f.view.expanded(), QStringLiteral("mainPanel"));
    EXPECT_EQ(f.view.explanation("mainPanel"), L10n::string("help.d.mainPanel"));
    f.press("scratchpad");
    EXPECT_EQ(f.view.expanded(), QStringLiteral("scratchpad"));
    EXPECT_TRUE(f.view.explanation("mainPanel").isEmpty());
    EXPECT_EQ(f.view.explanation("scratchpad"), L10n::string("help.d.scratchpad"));
    f.press("scratchpad");
    EXPECT_EQ(f.view.expanded(), std::nullopt);
    EXPECT_TRUE(f.view.explanation("scratchpad").isEmpty());
    tavrix::test::Snapshot::of(f.view, "help-page");
}

TEST(HelpSettingsView, RebindingSwitchingArrowsAndLanguageRedrawAtOnce)
{
    HelpPageFixture f;
    f.press("window");
    EXPECT_EQ(f.view.chip("screenshot"), QStringLiteral("Left Alt+A"));
    EXPECT_EQ(f.view.chip("toolbox"), QString());

    f.right.bind("T", ActionRef::feature("toolbox"), "Toolbox");
    EXPECT_EQ(f.view.chip("toolbox"), QStringLiteral("Right Alt+T"));
    f.left.removeBinding("A");
    EXPECT_EQ(f.view.chip("screenshot"), QString());

    EXPECT_EQ(f.view.chip("window"), QStringLiteral("Left Alt+←→↑↓"));
    f.hotkeyPrefs.setGlobalArrowShortcuts(false);
    EXPECT_EQ(f.view.chip("window"), L10n::string("help.hotkey.panelOnly"));
    f.hotkeyPrefs.setGlobalArrowShortcuts(true);
    EXPECT_EQ(f.view.chip("window"), QStringLiteral("Left Alt+←→↑↓"));

    const QString english = f.view.explanation("window");
    f.loc.set(AppLanguage::zhHans);
    EXPECT_EQ(f.view.expanded(), QStringLiteral("window"));
    EXPECT_EQ(f.view.explanation("window"), L10n::string("help.d.window"));
    EXPECT_NE(f.view.explanation("window"), english);
    EXPECT_EQ(f.view.chip("window"), QStringLiteral("左 Alt+←→↑↓"));
    QStringList texts;
    for (const QLabel *label : f.view.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("帮助")));
}
