#include "DAVev/Settings/SettingsSidebarRow.h"
#include "tests/Settings/SettingsFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TextFit.h"

#include <QCoreApplication>
#include <QLabel>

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

TEST(TextFit, ReportsTextsThatDoNotFitTheirFrames)
{
    QWidget root;
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(300, 100);
    auto *fits = new QLabel(QStringLiteral("Short"), &root);
    fits->setGeometry(0, 0, 200, 20);
    auto *wide = new QLabel(QStringLiteral("Tastaturkürzel und Kombinationen"), &root);
    wide->setObjectName(QStringLiteral("wide"));
    wide->setGeometry(0, 20, 40, 20);
    auto *wrapped = new QLabel(QStringLiteral("Ein langer Satz, der in diesem schmalen Rahmen mehrere Zeilen braucht."), &root);
    wrapped->setObjectName(QStringLiteral("wrapped"));
    wrapped->setWordWrap(true);
    wrapped->setGeometry(0, 40, 80, 16);
    auto *outside = new QLabel(QStringLiteral("Rand"), &root);
    outside->setObjectName(QStringLiteral("outside"));
    outside->setGeometry(280, 80, 60, 20);
    root.show();
    QCoreApplication::processEvents();
    const QStringList cut = test::cutTexts(root);
    ASSERT_EQ(cut.size(), 3) << cut.join('\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith("wide ") || cut[1].startsWith("wide ") || cut[2].startsWith("wide "));
    EXPECT_TRUE(cut.join('\n').contains("wrapped \"Ein langer Satz")) << cut.join('\n').toStdString();
    EXPECT_TRUE(cut.join('\n').contains("outside \"Rand\": reaches out of its parent")) << cut.join('\n').toStdString();
}
