#include "DAVev/Core/AppLanguage.h"
#include "DAVev/Panel/PanelText.h"

#include <QFontInfo>
#include <QRawFont>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

// Whether one of the families the panels name, installed as itself, has a glyph for `code`.
bool covered(char32_t code)
{
    for (const QString &family : PanelText::families()) {
        QFont font(family);
        font.setPixelSize(16);
        if (QFontInfo(font).family() != family)
            continue;
        if (QRawFont::fromFont(font).supportsCharacter(code))
            return true;
    }
    return false;
}

// The language list shows each language in its own script: every one of them must draw.
TEST(PanelText, TheFamiliesCoverTheScriptOfEveryOfferedLanguage)
{
    for (const QString &family : PanelText::families()) {
        QFont font(family);
        EXPECT_EQ(QFontInfo(font).family(), family) << family.toStdString() << " is not installed";
    }
    for (int index = int(AppLanguage::en); index <= int(AppLanguage::hi); ++index) {
        const QString name = AppLanguages::displayName(AppLanguage(index));
        for (const char32_t code : name.toUcs4()) {
            if (code != U' ') {
                EXPECT_TRUE(covered(code)) << name.toStdString() << ": U+" << std::hex << unsigned(code);
            }
        }
    }
}

} // namespace
} // namespace tavrix
