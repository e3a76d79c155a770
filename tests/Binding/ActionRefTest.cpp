#include "DAVev/Binding/ActionRef.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/L10n.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using tavrix::ActionRef;
using tavrix::L10n;
using tavrix::LauncherModifier;
using tavrix::test::ChosenLanguage;
namespace FeatureID = tavrix::FeatureID;

TEST(ActionRef, EqualityIsCaseAndExactPayload)
{
    EXPECT_EQ(ActionRef::feature("windowNextDisplay"), ActionRef::feature(FeatureID::windowNewDesktop));
    EXPECT_NE(ActionRef::openFile("/tmp/a"), ActionRef::openFolder("/tmp/a"));
    EXPECT_NE(ActionRef::openURL("https://example.com"), ActionRef::openURL("https://Example.com"));
    EXPECT_EQ(ActionRef::openURL("example.com").detail(), QStringLiteral("example.com"));
    EXPECT_EQ(ActionRef::launchApp("/x").kind(), ActionRef::Kind::launchApp);
}

TEST(ActionRef, KindLabelsAndLayerNamesAreLocalised)
{
    struct Case {
        const char *language;
        QStringList kinds;
        const char *layer;
    };
    const Case cases[] = {
        {"en", {"Application", "File", "Folder", "Web address", "Built-in tool"}, "Alt layer"},
        {"zh-Hans", {"应用", "文件", "文件夹", "网址", "内置功能"}, "Alt 层"},
        {"de", {"App", "Datei", "Ordner", "Webadresse", "Eigenes Werkzeug"}, "Ebene Alt"},
    };
    for (const Case &c : cases) {
        ChosenLanguage chosen(c.language);
        const QStringList kinds{
            ActionRef::launchApp("/a").kindLabel(), ActionRef::openFile("/f").kindLabel(),
            ActionRef::openFolder("/d").kindLabel(), ActionRef::openURL("u").kindLabel(),
            ActionRef::feature(FeatureID::toolbox).kindLabel(),
        };
        EXPECT_EQ(kinds, c.kinds) << c.language;
        EXPECT_EQ(LauncherModifier(LauncherModifier::rightOption).defaultName(), QString::fromUtf8(c.layer)) << c.language;
    }
}
