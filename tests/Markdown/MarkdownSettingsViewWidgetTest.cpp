#include "DAVev/Markdown/MDMiniSwitch.h"
#include "DAVev/Markdown/MDStepper.h"
#include "DAVev/Markdown/MarkdownSettingsView.h"
#include "DAVev/Panel/PanelInk.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

class MarkdownSettingsViewTest : public ::testing::Test {
protected:
    MarkdownSettingsViewTest()
    {
        QFile::remove(path);
        form = std::make_unique<MarkdownSettingsView>(settings);
        form->setPalette(PanelInk::darkPalette());
        form->show();
    }

    // The chip's ground beside its label: the accent when marked.
    static bool chipMarked(QAbstractButton &chip)
    {
        const QImage image = test::Snapshot::of(chip, QStringLiteral("md-settings-chip"));
        const QColor ground = image.pixelColor(3, image.height() / 2);
        return ground.blue() > ground.red() + 40;
    }
    // The swatch's rim: the white ring when marked.
    static bool swatchMarked(QAbstractButton &swatch)
    {
        const QColor rim = test::Snapshot::of(swatch, QStringLiteral("md-settings-swatch")).pixelColor(1, 10);
        return rim.red() > 190 && rim.green() > 190;
    }

    test::ChosenLanguage english{QStringLiteral("en")};
    QString path = test::TestHome::path() + QStringLiteral("/md-form/preferences.json");
    platform::Preferences preferences{path};
    MarkdownSettings settings{preferences};
    std::unique_ptr<MarkdownSettingsView> form;
};

TEST_F(MarkdownSettingsViewTest, DefaultsAreMarked)
{
    test::Snapshot::onDark(*form, QStringLiteral("md-settings-form"));
    EXPECT_EQ(form->width(), 300);
    EXPECT_TRUE(chipMarked(form->themeChip(PreviewTheme::dark)));
    EXPECT_FALSE(chipMarked(form->themeChip(PreviewTheme::github)));
    EXPECT_TRUE(chipMarked(form->schemeChip(SyntaxScheme::standard)));
    EXPECT_FALSE(chipMarked(form->schemeChip(SyntaxScheme::monokai)));
    EXPECT_TRUE(swatchMarked(form->swatch(0)));
    EXPECT_FALSE(swatchMarked(form->swatch(1)));
    EXPECT_EQ(form->fontPicker().currentText(), QStringLiteral("System monospace"));
    EXPECT_TRUE(form->sourceSizeStepper().labelText().endsWith(QStringLiteral("14")));
    EXPECT_TRUE(form->previewSizeStepper().labelText().endsWith(QStringLiteral("15")));
    EXPECT_TRUE(form->spacingTitle().text().endsWith(QStringLiteral("1.7"))) << form->spacingTitle().text().toStdString();
    EXPECT_FALSE(form->serifSwitch().isChecked());
}

TEST_F(MarkdownSettingsViewTest, ControlsAssignAndShowTheSettings)
{
    settings.setAccentHex(QStringLiteral("#4ea3ff"));
    EXPECT_TRUE(swatchMarked(form->swatch(0))) << "letter case does not matter";
    settings.setAccentHex(QStringLiteral("#123456"));
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(swatchMarked(form->swatch(i))) << i;
    form->swatch(2).click();
    EXPECT_EQ(settings.accentHex(), QStringLiteral("#5BD1A0"));

    form->themeChip(PreviewTheme::sepia).click();
    EXPECT_EQ(settings.previewTheme(), PreviewTheme::sepia);
    EXPECT_TRUE(chipMarked(form->themeChip(PreviewTheme::sepia)));
    form->schemeChip(SyntaxScheme::eyecare).click();
    EXPECT_EQ(settings.syntaxScheme(), SyntaxScheme::eyecare);

    form->fontPicker().setCurrentIndex(2);
    emit form->fontPicker().activated(2);
    EXPECT_EQ(settings.sourceMono(), QStringLiteral("Menlo"));
    settings.setSourceMono(QStringLiteral("Fira Code"));
    EXPECT_EQ(form->fontPicker().currentIndex(), -1) << "no entry for a font not in the list";

    form->serifSwitch().click();
    EXPECT_TRUE(settings.previewSerif());
    EXPECT_TRUE(platform::Preferences(path).boolValue(QStringLiteral("tv.md.serif")).value_or(false)) << "stored at once";
}

TEST_F(MarkdownSettingsViewTest, SteppersStopAtTheirBounds)
{
    struct Case {
        MDStepper *stepper;
        std::function<double()> read;
        double low;
        double high;
    };
    const Case cases[] = {
        {&form->sourceSizeStepper(), [&] { return settings.sourceFontSize(); }, 10, 24},
        {&form->previewSizeStepper(), [&] { return settings.previewFontSize(); }, 11, 26},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 30; ++i)
            c.stepper->upButton().click();
        EXPECT_EQ(c.read(), c.high);
        EXPECT_FALSE(c.stepper->upButton().isEnabled());
        EXPECT_TRUE(c.stepper->labelText().endsWith(QString::number(c.high)));
        for (int i = 0; i < 30; ++i)
            c.stepper->downButton().click();
        EXPECT_EQ(c.read(), c.low);
        EXPECT_FALSE(c.stepper->downButton().isEnabled());
    }
}

TEST_F(MarkdownSettingsViewTest, TheSliderWritesWhileItMoves)
{
    QSlider &slider = form->spacingSlider();
    int written = 0;
    QObject::connect(&settings, &MarkdownSettings::lineSpacingChanged, [&] { ++written; });
    slider.setSliderDown(true);
    slider.setValue(slider.minimum());
    EXPECT_EQ(settings.lineSpacing(), 1.3);
    EXPECT_TRUE(form->spacingTitle().text().endsWith(QStringLiteral("1.3")));
    slider.setValue(2000);
    slider.setValue(slider.maximum());
    slider.setSliderDown(false);
    EXPECT_EQ(settings.lineSpacing(), 2.4);
    EXPECT_TRUE(form->spacingTitle().text().endsWith(QStringLiteral("2.4")));
    EXPECT_EQ(written, 3) << "every move, not only the release";
    EXPECT_EQ(platform::Preferences(path).doubleValue(QStringLiteral("tv.md.lineSpacing")), 2.4);
}

TEST_F(MarkdownSettingsViewTest, ResetBringsBackTheDefaultsAndKeepsTheSidebar)
{
    settings.setShowTOC(true);
    settings.setPreviewTheme(PreviewTheme::paper);
    settings.setSourceFontSize(20);
    settings.setLineSpacing(2.1);
    form->resetButton().click();
    EXPECT_EQ(settings.previewTheme(), PreviewTheme::dark);
    EXPECT_EQ(settings.sourceFontSize(), 14);
    EXPECT_EQ(settings.lineSpacing(), 1.7);
    EXPECT_TRUE(settings.showTOC());
    EXPECT_TRUE(chipMarked(form->themeChip(PreviewTheme::dark)));
    EXPECT_TRUE(form->sourceSizeStepper().labelText().endsWith(QStringLiteral("14")));
    EXPECT_TRUE(form->spacingTitle().text().endsWith(QStringLiteral("1.7")));
}

} // namespace
