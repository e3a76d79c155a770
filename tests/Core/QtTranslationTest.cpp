#include "DAVev/Core/AppLanguage.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/QtTranslation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

QString qtPaste()
{
    return QCoreApplication::translate("QLineEdit", "&Paste");
}

} // namespace

// Qt's edit menus and choosers speak the app's language, change with it, and go back to Qt's
// English with English.
TEST(QtTranslation, QtsOwnTextsFollowTheAppsLanguage)
{
    LocalizationManager localization;
    localization.set(AppLanguage::en);
    const QtTranslation translation(localization);
    EXPECT_FALSE(translation.isInstalled());
    EXPECT_EQ(qtPaste(), QStringLiteral("&Paste"));

    const struct {
        AppLanguage language;
        const char *paste;
    } cases[] = {{AppLanguage::de, "Einf&ügen"}, {AppLanguage::ja, "貼り付け"}, {AppLanguage::zhHans, "粘贴"}, {AppLanguage::zhHant, "貼上"}};
    for (const auto &each : cases) {
        SCOPED_TRACE(AppLanguages::rawValue(each.language).toStdString());
        localization.set(each.language);
        EXPECT_TRUE(translation.isInstalled()) << "Qt's translations are missing: scripts/bootstrap installs them";
        EXPECT_TRUE(qtPaste().contains(QString::fromUtf8(each.paste))) << qPrintable(qtPaste());
    }
    localization.set(AppLanguage::en);
    EXPECT_FALSE(translation.isInstalled());
    EXPECT_EQ(qtPaste(), QStringLiteral("&Paste"));
    L10n::setStoredChoice(std::nullopt);
}
