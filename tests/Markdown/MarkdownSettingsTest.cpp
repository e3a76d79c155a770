#include "DAVev/Markdown/MarkdownSettings.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;

namespace {

QString settingsFile()
{
    return test::TestHome::path() + QStringLiteral("/md-settings/preferences.json");
}

class MarkdownSettingsTest : public ::testing::Test {
protected:
    MarkdownSettingsTest() { QFile::remove(settingsFile()); }

    platform::Preferences preferences{settingsFile()};
};

TEST_F(MarkdownSettingsTest, EmptyPreferencesGiveTheDefaults)
{
    const MarkdownSettings settings(preferences);
    EXPECT_EQ(settings.previewTheme(), PreviewTheme::dark);
    EXPECT_EQ(settings.accentHex(), QStringLiteral("#4EA3FF"));
    EXPECT_EQ(settings.sourceFontSize(), 14);
    EXPECT_EQ(settings.previewFontSize(), 15);
    EXPECT_EQ(settings.lineSpacing(), 1.7);
    EXPECT_FALSE(settings.previewSerif());
    EXPECT_EQ(settings.syntaxScheme(), SyntaxScheme::standard);
    EXPECT_EQ(settings.sourceMono(), QStringLiteral("system"));
    EXPECT_FALSE(settings.showTOC());
    EXPECT_FALSE(QFile::exists(settingsFile())) << "reading writes nothing";
}

TEST_F(MarkdownSettingsTest, StoredValuesReadOnlyWithTheirOwnType)
{
    struct Case {
        const char *key;
        platform::Preferences::Value stored;
        std::function<bool(const MarkdownSettings &)> check;
    };
    const Case cases[] = {
        {"tv.md.previewTheme", QStringLiteral("sepia"), [](auto &s) { return s.previewTheme() == PreviewTheme::sepia; }},
        {"tv.md.previewTheme", QStringLiteral("Sepia"), [](auto &s) { return s.previewTheme() == PreviewTheme::dark; }},
        {"tv.md.srcFont", qint64(16), [](auto &s) { return s.sourceFontSize() == 16; }},
        {"tv.md.srcFont", 17.5, [](auto &s) { return s.sourceFontSize() == 17.5; }},
        {"tv.md.srcFont", QStringLiteral("16"), [](auto &s) { return s.sourceFontSize() == 14; }},
        {"tv.md.lineSpacing", true, [](auto &s) { return s.lineSpacing() == 1.7; }},
        {"tv.md.scheme", QStringLiteral("solarized"), [](auto &s) { return s.syntaxScheme() == SyntaxScheme::standard; }},
        {"tv.md.scheme", QStringLiteral("eyecare"), [](auto &s) { return s.syntaxScheme() == SyntaxScheme::eyecare; }},
        {"tv.md.accent", QStringLiteral("not a colour"), [](auto &s) { return s.accentHex() == QStringLiteral("not a colour") && s.accentColor() == QColor::fromRgbF(0.31f, 0.64f, 1.0f); }},
        {"tv.md.serif", QStringLiteral("yes"), [](auto &s) { return !s.previewSerif(); }},
    };
    for (const Case &c : cases) {
        platform::Preferences store(test::TestHome::path() + QStringLiteral("/md-settings/case.json"));
        store.set(QString::fromLatin1(c.key), c.stored);
        const MarkdownSettings settings(store);
        EXPECT_TRUE(c.check(settings)) << c.key;
        EXPECT_EQ(store.contains(QString::fromLatin1(c.key)), true) << "a wrong value stays stored";
        store.remove(QString::fromLatin1(c.key));
    }
}

TEST_F(MarkdownSettingsTest, EveryAssignmentIsInTheFileAtOnceEvenWhenEqual)
{
    MarkdownSettings settings(preferences);
    const std::function<void()> assignments[] = {
        [&] { settings.setPreviewTheme(PreviewTheme::dark); },
        [&] { settings.setAccentHex(QStringLiteral("#4EA3FF")); },
        [&] { settings.setSourceFontSize(14); },
        [&] { settings.setPreviewFontSize(15); },
        [&] { settings.setLineSpacing(1.7); },
        [&] { settings.setPreviewSerif(false); },
        [&] { settings.setSyntaxScheme(SyntaxScheme::standard); },
        [&] { settings.setSourceMono(QStringLiteral("system")); },
        [&] { settings.setShowTOC(false); },
    };
    const char *const keys[] = {"tv.md.previewTheme", "tv.md.accent", "tv.md.srcFont", "tv.md.prvFont", "tv.md.lineSpacing",
                                "tv.md.serif", "tv.md.scheme", "tv.md.mono", "tv.md.toc"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        assignments[i]();
        const platform::Preferences onDisk(settingsFile());
        EXPECT_TRUE(onDisk.contains(QString::fromLatin1(keys[i]))) << keys[i];
    }
    const platform::Preferences onDisk(settingsFile());
    EXPECT_EQ(onDisk.doubleValue(QStringLiteral("tv.md.srcFont")), 14.0) << "sizes are stored as floating-point numbers";
    EXPECT_EQ(onDisk.stringValue(QStringLiteral("tv.md.scheme")), QStringLiteral("standard"));
}

TEST_F(MarkdownSettingsTest, EachAssignmentIsAnnounced)
{
    MarkdownSettings settings(preferences);
    int announced = 0;
    QObject::connect(&settings, &MarkdownSettings::lineSpacingChanged, [&](double spacing) {
        EXPECT_EQ(spacing, 2.0);
        ++announced;
    });
    settings.setLineSpacing(2.0);
    settings.setLineSpacing(2.0);
    EXPECT_EQ(announced, 2);
}

TEST_F(MarkdownSettingsTest, ResetBringsBackTheDefaultsButKeepsTheSidebar)
{
    MarkdownSettings settings(preferences);
    settings.setShowTOC(true);
    settings.setPreviewTheme(PreviewTheme::paper);
    settings.setAccentHex(QStringLiteral("#F26D6D"));
    settings.setSourceFontSize(20);
    settings.setPreviewFontSize(22);
    settings.setLineSpacing(2.2);
    settings.setPreviewSerif(true);
    settings.setSyntaxScheme(SyntaxScheme::monokai);
    settings.setSourceMono(QStringLiteral("Menlo"));
    settings.resetDefaults();
    platform::Preferences onDisk(settingsFile());
    const MarkdownSettings reread(onDisk);
    for (const MarkdownSettings *s : {const_cast<const MarkdownSettings *>(&settings), &reread}) {
        EXPECT_EQ(s->previewTheme(), PreviewTheme::dark);
        EXPECT_EQ(s->accentHex(), QStringLiteral("#4EA3FF"));
        EXPECT_EQ(s->sourceFontSize(), 14);
        EXPECT_EQ(s->previewFontSize(), 15);
        EXPECT_EQ(s->lineSpacing(), 1.7);
        EXPECT_FALSE(s->previewSerif());
        EXPECT_EQ(s->syntaxScheme(), SyntaxScheme::standard);
        EXPECT_EQ(s->sourceMono(), QStringLiteral("system"));
        EXPECT_TRUE(s->showTOC());
    }
}

TEST(MarkdownSettingsHex, ReadsTheColourTexts)
{
    struct Case {
        const char *text;
        std::optional<QRgb> colour;
    };
    const Case cases[] = {
        {"#4EA3FF", qRgb(0x4E, 0xA3, 0xFF)},
        {"4ea3ff", qRgb(0x4E, 0xA3, 0xFF)},
        {" \t#4EA3FF \t", qRgb(0x4E, 0xA3, 0xFF)},
        {"#4af", qRgb(0x44, 0xAA, 0xFF)},
        {"#4EA3F", std::nullopt},
        {"#4EA3FF00", std::nullopt},
        {"##4EA3FF", std::nullopt},
        {"#4EA3FG", std::nullopt},
        {"", std::nullopt},
        {"#4EA3FF\n", std::nullopt},
        {"0x4EA3", std::nullopt},
        {"+FFFFF", qRgb(0x0F, 0xFF, 0xFF)},
    };
    for (const Case &c : cases) {
        const std::optional<QColor> colour = MarkdownSettings::colorFromHex(QString::fromLatin1(c.text));
        ASSERT_EQ(colour.has_value(), c.colour.has_value()) << '"' << c.text << '"';
        if (colour) {
            EXPECT_EQ(colour->rgba(), *c.colour) << c.text;
            EXPECT_EQ(colour->alphaF(), 1.0f);
        }
    }
}

TEST_F(MarkdownSettingsTest, AnAbsentSourceFontGivesTheFixedSystemFontAtTheSize)
{
    MarkdownSettings settings(preferences);
    settings.setSourceFontSize(17);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const char *name : {"system", "Menlo", "No Such Font"}) {
        settings.setSourceMono(QString::fromLatin1(name));
        const QFont font = settings.sourceFont();
        EXPECT_EQ(font.family(), fixed.family()) << name;
        EXPECT_DOUBLE_EQ(font.pointSizeF() * 96 / 72, 17) << name;
        EXPECT_EQ(settings.sourceMono(), QString::fromLatin1(name)) << "the name stays stored";
    }
    settings.setSourceMono(QStringLiteral("Inter"));
    EXPECT_EQ(QFontInfo(settings.sourceFont()).family(), QStringLiteral("Inter")) << "an installed family is used";
}

TEST_F(MarkdownSettingsTest, PreviewFontFamilyFollowsSerif)
{
    MarkdownSettings settings(preferences);
    EXPECT_EQ(settings.previewFontFamily(), QStringLiteral(R"(-apple-system, "SF Pro Text", system-ui, sans-serif)"));
    EXPECT_EQ(settings.previewFontFamily().size(), 51);
    settings.setPreviewSerif(true);
    EXPECT_EQ(settings.previewFontFamily(), QStringLiteral(R"(Georgia, "Songti SC", "Times New Roman", serif)"));
    EXPECT_EQ(settings.previewFontFamily().size(), 46);
}

} // namespace
