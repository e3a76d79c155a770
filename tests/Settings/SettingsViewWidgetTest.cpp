#include "DAVev/Clipboard/ClipboardItem.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Launcher/AccountMenuRow.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Settings/PickRow.h"
#include "DAVev/Settings/SettingsSidebarRow.h"
#include "DAVev/Settings/SettingsToggle.h"
#include "DAVev/Settings/SettingsButton.h"
#include "DAVev/Settings/ThemeRow.h"
#include "tests/Settings/SettingsFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::SettingsFixture;
using tavrix::test::Snapshot;

namespace {

QStringList selectedRows(const SettingsView &view)
{
    QStringList out;
    for (const SettingsSidebarRow *row : view.sidebarRows()) {
        if (row->isSelected())
            out << settings_section::rawValue(row->section());
    }
    return out;
}

template <typename Row>
QList<Row *> rowsOf(const SettingsView &view)
{
    return view.page()->findChildren<Row *>();
}

QStringList pageTexts(const QWidget &page)
{
    QStringList out;
    for (const QLabel *label : page.findChildren<QLabel *>())
        out << label->text();
    return out;
}

void click(QWidget *widget, QPoint at = {})
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

double luminance(QColor colour)
{
    return 0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF();
}

} // namespace

TEST(SettingsView, ElevenRowsInTableOrderWithOneSelectedAndClicksSwitchPages)
{
    SettingsFixture f(SettingsSection::privacy);
    QStringList order;
    for (const SettingsSidebarRow *row : f.view->sidebarRows())
        order << settings_section::rawValue(row->section());
    EXPECT_EQ(order, (QStringList{"account", "appearance", "notch", "size", "language", "shortcuts", "diagnostics", "calendar", "weather",
                                  "privacy", "help"}));
    EXPECT_EQ(selectedRows(*f.view), QStringList{"privacy"});
    EXPECT_EQ(f.view->page()->objectName(), QStringLiteral("settings.page.privacy"));

    for (SettingsSidebarRow *row : f.view->sidebarRows()) {
        click(row);
        EXPECT_EQ(f.navigation.section(), row->section());
        EXPECT_EQ(selectedRows(*f.view), QStringList{settings_section::rawValue(row->section())});
        EXPECT_EQ(f.view->page()->objectName(), QStringLiteral("settings.page.") + settings_section::rawValue(row->section()));
    }
    f.navigation.setSection(SettingsSection::weather);
    EXPECT_EQ(selectedRows(*f.view), QStringList{"weather"});
}

TEST(SettingsView, TheAccountPageSaysSigningInIsNotAvailable)
{
    SettingsFixture f(SettingsSection::account);
    EXPECT_TRUE(pageTexts(*f.view->page()).contains(L10n::string("settings.account.unavailable")));
}

TEST(SettingsView, IsDrawnDarkUnderALightDesktop)
{
    const QPalette before = QApplication::palette();
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Button, QColor(240, 240, 240));
    QApplication::setPalette(light);
    SettingsFixture f(SettingsSection::privacy);
    const QImage image = Snapshot::of(*f.view, "settings-privacy");
    QApplication::setPalette(before);
    EXPECT_LT(luminance(image.pixelColor(600, 780)), 0.2) << "detail area";
    EXPECT_LT(luminance(image.pixelColor(20, 780)), 0.2) << "sidebar";
    const auto *clear = f.find<QPushButton>("settings.privacy.clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_LT(luminance(clear->palette().color(QPalette::Button)), 0.3);
}

TEST(SettingsView, ALanguageChangeRedrawsInPlaceAndKeepsAnOpenQuestion)
{
    SettingsFixture f(SettingsSection::language);
    f.view->show();
    f.view->confirmClearClipboard();
    QMessageBox *question = f.view->clearDialog();
    ASSERT_NE(question, nullptr);
    const QString englishTitle = f.view->sidebarRows()[1]->text();

    QList<PickRow *> rows = rowsOf<PickRow>(*f.view);
    ASSERT_EQ(rows.size(), 16);
    click(rows[2]); // 简体中文
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(f.localization.language(), AppLanguage::zhHans);
    EXPECT_EQ(f.view->sidebarRows()[1]->text(), QStringLiteral("外观"));
    EXPECT_NE(f.view->sidebarRows()[1]->text(), englishTitle);
    EXPECT_TRUE(pageTexts(*f.view->page()).contains(QStringLiteral("语言")));
    EXPECT_EQ(f.view->page()->findChildren<PickRow *>()[2]->isSelected(), true);
    EXPECT_EQ(f.view->clearDialog(), question);
    EXPECT_TRUE(question->isVisible());
    question->reject();
}

TEST(SettingsView, TheClearQuestionKeepsPinnedItemsAndCancelKeepsAll)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirm" : "cancel");
        SettingsFixture f(SettingsSection::privacy);
        f.view->show();
        ClipboardStore &store = f.clipboard.store();
        store.addText("kept pinned");
        store.togglePin(store.items().front().id);
        store.addText("loose one");
        store.addText("loose two");
        click(f.find<QPushButton>("settings.privacy.clear"));
        QMessageBox *question = f.view->clearDialog();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->windowModality(), Qt::WindowModal);
        EXPECT_EQ(store.items().size(), 3);
        QAbstractButton *answer = nullptr;
        for (QAbstractButton *button : question->buttons()) {
            const QString wanted = L10n::string(confirm ? "settings.privacy.clear.button" : "common.cancel");
            if (button->text() == wanted)
                answer = button;
        }
        ASSERT_NE(answer, nullptr);
        answer->click();
        QStringList left;
        for (const ClipboardItem &item : store.items())
            left << item.preview;
        EXPECT_EQ(left, (confirm ? QStringList{"kept pinned"} : QStringList{"loose two", "loose one", "kept pinned"}));
    }
}

TEST(SettingsView, TheSizeLabelShowsTheWholePercentage)
{
    const std::pair<double, const char *> cases[] = {{1.0, "100%"}, {0.5, "50%"}, {1.2, "120%"}, {0.875, "88%"}};
    SettingsFixture f(SettingsSection::size);
    for (const auto &[scale, label] : cases) {
        f.themeStore.setPanelScale(scale);
        EXPECT_EQ(f.find<QLabel>("settings.size.value")->text(), QString::fromLatin1(label)) << scale;
    }
}

TEST(SettingsView, ADragAdjustsUntilReleaseAndStoresEveryStep)
{
    SettingsFixture f(SettingsSection::size);
    auto *slider = f.find<QSlider>("settings.size.slider");
    ASSERT_NE(slider, nullptr);
    emit slider->sliderPressed();
    EXPECT_TRUE(f.themeStore.isAdjustingScale());
    for (const int step : {900, 750, 600}) {
        slider->setValue(step);
        EXPECT_TRUE(f.themeStore.isAdjustingScale());
        EXPECT_DOUBLE_EQ(f.themeStore.panelScale(), step / 1000.0);
        EXPECT_EQ(f.preferences.doubleValue("panelScale"), step / 1000.0);
    }
    emit slider->sliderReleased();
    EXPECT_FALSE(f.themeStore.isAdjustingScale());
}

TEST(SettingsView, ExactlyOneThemeHasTheCheckAndAClickChoosesAnother)
{
    SettingsFixture f(SettingsSection::appearance);
    const auto selected = [&] {
        QStringList out;
        for (const ThemeRow *row : rowsOf<ThemeRow>(*f.view)) {
            if (row->isSelected())
                out << panel_theme::rawValue(row->theme());
        }
        return out;
    };
    EXPECT_EQ(selected(), QStringList{"spotlight"});
    click(rowsOf<ThemeRow>(*f.view)[2]);
    EXPECT_EQ(f.themeStore.theme(), PanelTheme::clay);
    EXPECT_EQ(selected(), QStringList{"clay"});
    EXPECT_EQ(f.preferences.stringValue("panelTheme"), QStringLiteral("clay"));
}

TEST(SettingsView, EachThemeThumbShowsItsOwnTheme)
{
    const QImage clay = ThemeRow::thumb(PanelTheme::clay);
    EXPECT_EQ(clay.pixelColor(24, 0), QColor(217, 198, 158));
    EXPECT_NEAR(clay.pixelColor(24, 29).green(), 180, 2);
    const QImage spotlight = ThemeRow::thumb(PanelTheme::spotlight);
    const QImage sunset = ThemeRow::thumb(PanelTheme::sunset);
    EXPECT_NE(spotlight, clay);
    EXPECT_NE(sunset, clay);
    EXPECT_NE(spotlight, sunset);
    // Each picture in its theme's colours: spotlight dark blue, sunset warm orange.
    const QColor night = spotlight.pixelColor(24, 15);
    EXPECT_LT(night.lightnessF(), 0.3);
    EXPECT_GT(night.blue(), night.red());
    const QColor dusk = sunset.pixelColor(24, 15);
    EXPECT_GT(dusk.red(), dusk.blue() + 60);
    SettingsFixture f(SettingsSection::appearance);
    Snapshot::of(*f.view, "settings-appearance");
}

TEST(SettingsView, ThePrivacyPagesButtonsAreDrawnInThePanelsInk)
{
    SettingsFixture f(SettingsSection::privacy);
    f.view->show();
    auto *clear = f.find<SettingsButton>("settings.privacy.clear");
    auto *logs = f.find<SettingsButton>("settings.privacy.logs.clear");
    ASSERT_NE(clear, nullptr) << "drawn by the widget style";
    ASSERT_NE(logs, nullptr) << "drawn by the widget style";
    EXPECT_EQ(clear->role(), SettingsButton::Role::destructive);
    EXPECT_EQ(logs->role(), SettingsButton::Role::standard);
    Snapshot::of(*f.view, "settings-privacy-buttons");
    QImage image(logs->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    logs->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_LT(image.pixelColor(4, image.height() / 2).alpha(), 60) << "a quiet card over the page";
}

TEST(SettingsView, ChoosingTheCurrentLanguageWritesNothing)
{
    SettingsFixture f(SettingsSection::language);
    click(rowsOf<PickRow>(*f.view)[0]);
    EXPECT_EQ(f.writes.count("tv.lang"), 0u);
    EXPECT_EQ(f.localization.language(), AppLanguage::system);
}

TEST(SettingsView, TheNotchCardFlipsOnceWhereverItIsClicked)
{
    SettingsFixture f(SettingsSection::notch);
    auto *card = f.find<SettingsToggle>("settings.notch.toggle");
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isOn());
    click(card, card->switchRect().center().toPoint());
    EXPECT_EQ(f.notchToggles, 1);
    EXPECT_TRUE(f.notchPrefs.enabled());
    EXPECT_TRUE(card->isOn());
    click(card, QPoint(80, card->height() / 2));
    EXPECT_EQ(f.notchToggles, 2);
    EXPECT_FALSE(f.notchPrefs.enabled());
    EXPECT_FALSE(card->isOn());
    EXPECT_EQ(f.writes["notchEnabled"], 2);
    f.notchPrefs.setEnabled(true);
    EXPECT_TRUE(card->isOn());
}

TEST(SettingsView, ChoicesAndSwitchesStoreTheirPreferences)
{
    struct Case {
        SettingsSection section;
        const char *control;
        int row;
        const char *key;
        platform::Preferences::Value stored;
    };
    const Case cases[] = {
        {SettingsSection::calendar, nullptr, 1, "calendarStyle", QStringLiteral("chinese")},
        {SettingsSection::calendar, nullptr, 2, "calendarStyle", QStringLiteral("plain")},
        {SettingsSection::weather, nullptr, 0, "weatherUnit", QStringLiteral("auto")},
        {SettingsSection::weather, nullptr, 2, "weatherUnit", QStringLiteral("fahrenheit")},
        {SettingsSection::shortcuts, "settings.shortcuts.globalArrows", -1, "tv.hotkeys.globalArrows", false},
        {SettingsSection::shortcuts, "settings.shortcuts.forceLayout", -1, "tv.hotkeys.forceLayoutCollisions", true},
        {SettingsSection::privacy, "settings.privacy.clipboard", -1, "tv.clipboard.monitoring", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SettingsFixture f(c.section);
        if (c.control) {
            auto *toggle = f.find<SettingsToggle>(QString::fromLatin1(c.control));
            click(toggle);
            EXPECT_EQ(toggle->isOn(), std::get<bool>(c.stored));
        } else {
            click(rowsOf<PickRow>(*f.view)[c.row]);
            EXPECT_TRUE(rowsOf<PickRow>(*f.view)[c.row]->isSelected());
        }
        const auto found = f.preferences.contains(c.key);
        ASSERT_TRUE(found);
        EXPECT_TRUE(std::holds_alternative<bool>(c.stored) ? f.preferences.boolValue(c.key) == std::get<bool>(c.stored)
                                                            : f.preferences.stringValue(c.key) == std::get<QString>(c.stored));
    }
}

TEST(SettingsView, MonitoringGoesThroughTheControllerAndFollowsIt)
{
    SettingsFixture f(SettingsSection::privacy);
    auto *toggle = f.find<SettingsToggle>("settings.privacy.clipboard");
    EXPECT_TRUE(toggle->isOn());
    click(toggle);
    EXPECT_FALSE(f.clipboard.isMonitoring());
    f.clipboard.setMonitoringEnabled(true);
    EXPECT_TRUE(toggle->isOn());
}

TEST(SettingsView, ClearingTheLogAsksNothing)
{
    SettingsFixture f(SettingsSection::privacy);
    f.view->show();
    click(f.find<QPushButton>("settings.privacy.logs.clear"));
    EXPECT_EQ(f.view->clearDialog(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AccountMenuRow, DestructiveIsRedAndOnlyTheHoveredRowIsHighlighted)
{
    AccountMenuRow quit("Quit", "power", true, [] {});
    AccountMenuRow settings("Settings", "gearshape", false, [] {});
    EXPECT_EQ(quit.ink(), PanelInk::danger());
    EXPECT_NE(settings.ink(), PanelInk::danger());
    for (AccountMenuRow *row : {&quit, &settings})
        row->resize(row->sizeHint());

    const auto hasRed = [](AccountMenuRow &row) {
        const QImage image = row.grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.red() > pixel.green() + 80 && pixel.red() > pixel.blue() + 80)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasRed(quit));
    EXPECT_FALSE(hasRed(settings));
    const auto corner = [](AccountMenuRow &row) { return row.grab().toImage().pixelColor(4, row.height() / 2); };
    const QColor rest = corner(quit);
    EXPECT_EQ(corner(settings), rest);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&quit, &enter);
    EXPECT_TRUE(quit.isHovering());
    EXPECT_NE(corner(quit), rest);
    EXPECT_EQ(corner(settings), rest);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&quit, &leave);
    EXPECT_EQ(corner(quit), rest);
}
