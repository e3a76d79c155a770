#include "DAVev/Help/SettingsSection.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(SettingsSection, OnlyTheExactRawValuesMakeASection)
{
    for (const SettingsSection section : settings_section::allCases())
        EXPECT_EQ(settings_section::fromRawValue(settings_section::rawValue(section)), section);
    for (const char *other : {"", "Account", " account", "account ", "accounts", "settings", "notchEnabled"})
        EXPECT_EQ(settings_section::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(SettingsSection, EachSectionHasItsSymbol)
{
    QStringList icons;
    for (const SettingsSection section : settings_section::allCases())
        icons << settings_section::icon(section);
    EXPECT_EQ(icons, (QStringList{"person.crop.circle", "paintpalette.fill", "sparkles", "arrow.up.left.and.arrow.down.right", "globe",
                                  "keyboard", "stethoscope", "calendar", "cloud.sun.fill", "hand.raised.fill", "book"}));
}
