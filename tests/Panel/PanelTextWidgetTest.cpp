#include "DAVev/Core/AppLanguage.h"
#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Panel/PanelText.h"
#include "tests/Support/ShippedTables.h"

#include <QFontInfo>
#include <QRawFont>

#include <map>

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

// No text of any table falls back to a missing glyph: each character is in one of the families.
TEST(PanelText, TheFamiliesDrawEveryCharacterOfEveryTable)
{
    std::map<char32_t, bool> known;
    std::map<QString, QStringList> missing; // language → "U+XXXX in file key"
    for (const test::TableFile &file : test::readTableFiles(ModuleBundle::get().path())) {
        QStringList keys = file.table.keys();
        keys.sort();
        for (const QString &key : keys) {
            for (const char32_t code : file.table.value(key)->toUcs4()) {
                if (QChar::isSpace(code) || QChar::category(code) == QChar::Other_Control || QChar::category(code) == QChar::Other_Format)
                    continue;
                const auto found = known.find(code);
                const bool drawn = found != known.end() ? found->second : (known[code] = covered(code));
                if (!drawn)
                    missing[file.language] << QStringLiteral("U+%1 in %2 %3").arg(uint(code), 4, 16, QLatin1Char('0')).arg(file.path(), key);
            }
        }
    }
    for (const auto &[language, where] : missing)
        ADD_FAILURE() << language.toStdString() << ": " << where.size() << " characters without a glyph:\n"
                      << where.mid(0, 30).join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace tavrix
