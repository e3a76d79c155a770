#include "DAVev/Settings/SettingsSidebarRow.h"
#include "tests/Settings/SettingsFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TextFit.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// Every page of the settings window shows its texts whole in every language, the long ones
// (German, Russian, Spanish …) above all: wrapped where the page wraps, never wider than their
// frames, and elided only with the whole text in the tooltip.
class SettingsLongLanguagesWidgetTest : public ::testing::TestWithParam<const char *> {};

} // namespace

TEST_P(SettingsLongLanguagesWidgetTest, NoTextOfAnyPageIsCut)
{
    const QString code = QString::fromLatin1(GetParam());
    // The window's own language manager reads the choice as the application does.
    platform::Preferences(platform::Preferences::defaultPath()).set(QStringLiteral("tv.lang"), code);
    for (const SettingsSection section : settings_section::allCases()) {
        test::SettingsFixture fixture(section);
        fixture.view->setAttribute(Qt::WA_DontShowOnScreen);
        fixture.view->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(L10n::currentCode(), code);
        const QString name = code + QStringLiteral("-settings-") + settings_section::rawValue(section);
        test::Snapshot::of(*fixture.view, name);
        EXPECT_EQ(test::cutTexts(*fixture.view), QStringList()) << name.toStdString();
        // The sidebar elides what its width cannot hold: the whole title is then its tooltip.
        for (const SettingsSidebarRow *row : fixture.view->sidebarRows()) {
            if (row->shownTitle() != row->text())
                EXPECT_EQ(row->toolTip(), row->text()) << name.toStdString();
            else
                EXPECT_EQ(row->toolTip(), QString()) << name.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsLongLanguagesWidgetTest, ::testing::Values("de", "ru", "es", "pt-BR", "fr", "it", "tr", "vi", "id", "hi", "ja", "ko", "zh-Hant"));
