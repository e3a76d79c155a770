#include "DAVev/Panel/BrandIcon.h"
#include "DAVev/Panel/PanelBadge.h"
#include "DAVev/Panel/PanelEmptyState.h"
#include "DAVev/Panel/PanelHeader.h"
#include "DAVev/Panel/PanelHotkeyBadge.h"
#include "DAVev/Panel/PanelIconButton.h"
#include "DAVev/Panel/MenuButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Snapshot.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

using namespace tavrix;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;

namespace {

void expectColour(const QColor &actual, const QColor &expected, int tolerance = 3)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << "red";
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << "green";
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << "blue";
    EXPECT_NEAR(actual.alpha(), expected.alpha(), tolerance) << "alpha";
}

void enter(QWidget &widget)
{
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&widget, &event);
}

void leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

QImage render(QWidget &widget, const QString &name)
{
    widget.adjustSize();
    return Snapshot::onDark(widget, name);
}

QList<PanelBadge *> countBadges(const QWidget &header)
{
    QList<PanelBadge *> found;
    for (PanelBadge *badge : header.findChildren<PanelBadge *>()) {
        if (!qobject_cast<PanelHotkeyBadge *>(badge))
            found.append(badge);
    }
    return found;
}

} // namespace

TEST(PanelHeader, VariantsShowOnlyWhatIsSet)
{
    PanelHeader plain(QStringLiteral("Clipboard"));
    render(plain, QStringLiteral("header-plain"));
    EXPECT_TRUE(countBadges(plain).isEmpty());
    EXPECT_TRUE(plain.findChildren<PanelHotkeyBadge *>().isEmpty());
    EXPECT_EQ(plain.findChild<QLabel *>(QStringLiteral("title"))->x(), 15);

    PanelHeader full(QStringLiteral("Clipboard"), {QStringLiteral("eye"), QStringLiteral("⌥ V"), 0, new QLabel(QStringLiteral("trailing"))});
    full.resize(360, 48);
    const QImage image = Snapshot::onDark(full, QStringLiteral("header-full"));
    ASSERT_EQ(countBadges(full).size(), 1);
    EXPECT_EQ(countBadges(full).front()->text(), QStringLiteral("0"));
    ASSERT_EQ(full.findChildren<PanelHotkeyBadge *>().size(), 1);
    EXPECT_EQ(full.findChildren<PanelHotkeyBadge *>().front()->text(), QStringLiteral("⌥ V"));
    EXPECT_EQ(full.findChild<QLabel *>(QStringLiteral("title"))->x(), 15 + 22 + 9);
    // The icon circle: accent at 14 % behind the symbol, at the circle's left edge.
    expectColour(image.pixelColor(15 + 2, full.height() / 2), PanelInk::withOpacity(PanelInk::accent(), 0.14), 4);
    // The hotkey badge ends at the trailing padding.
    const QWidget *hotkey = full.findChildren<PanelHotkeyBadge *>().front();
    EXPECT_EQ(hotkey->geometry().right(), full.width() - 15 - 1);
}

TEST(PanelBadge, TintedCapsuleWithHairline)
{
    PanelBadge badge(QStringLiteral("12"), PanelInk::accent());
    const QImage image = render(badge, QStringLiteral("badge"));
    // Fill: the tint at 14 % just inside the left end; the border ring is stronger.
    expectColour(image.pixelColor(4, image.height() / 2), PanelInk::withOpacity(PanelInk::accent(), 0.14), 4);
    EXPECT_GT(image.pixelColor(image.width() / 2, 0).alpha(), image.pixelColor(4, image.height() / 2).alpha());

    PanelHotkeyBadge hotkey(QStringLiteral("⌥ Space"));
    const QImage hotkeyImage = render(hotkey, QStringLiteral("hotkey-badge"));
    expectColour(hotkeyImage.pixelColor(4, hotkeyImage.height() / 2), PanelInk::surface(), 3);
}

TEST(PanelIconButton, BrightensWhileHoveredAndClicksOnlyInsideTheCircle)
{
    ManualScheduler scheduler;
    int clicks = 0;
    PanelIconButton button(QStringLiteral("xmark"), PanelInk::secondary(), true, [&] { ++clicks; }, scheduler);
    const QImage rest = render(button, QStringLiteral("icon-button-rest"));
    expectColour(rest.pixelColor(4, 13), PanelInk::surface(), 3);
    // The warning dot sits in the top-trailing corner.
    expectColour(rest.pixelColor(26 - 4, 4), PanelInk::warning(), 20);

    enter(button);
    scheduler.advance(0.12);
    EXPECT_TRUE(button.isHovering());
    const QImage hovered = render(button, QStringLiteral("icon-button-hover"));
    expectColour(hovered.pixelColor(4, 13), PanelInk::surfaceHover(), 3);

    button.click();
    EXPECT_EQ(clicks, 1);
    leave(button);
    scheduler.advance(0.12);
    EXPECT_FALSE(button.isHovering());
}

TEST(PanelPrimaryButton, GradientCapsuleWhoseBorderStrengthensOnHover)
{
    ManualScheduler scheduler;
    int clicks = 0;
    PanelPrimaryButton button(QStringLiteral("Open Settings"), QStringLiteral("checkmark.circle.fill"), PanelInk::accent(), Qt::white,
                              [&] { ++clicks; }, scheduler);
    button.resize(button.sizeHint());
    const QImage rest = render(button, QStringLiteral("primary-button-rest"));
    const int x = button.width() / 2, bottom = button.height() - 1;
    const int restBorder = rest.pixelColor(x, bottom).lightness();
    enter(button);
    scheduler.advance(0.14);
    const QImage hovered = render(button, QStringLiteral("primary-button-hover"));
    EXPECT_GT(hovered.pixelColor(x, bottom).lightness(), restBorder);
    // The gradient starts bluer at the leading end and turns teal at the trailing end.
    const QColor leading = rest.pixelColor(button.height() / 2, 3);
    const QColor trailing = rest.pixelColor(button.width() - button.height() / 2, button.height() - 4);
    EXPECT_GT(leading.blue(), leading.green());
    EXPECT_GT(trailing.green(), leading.green());
    button.click();
    EXPECT_EQ(clicks, 1);
}

TEST(PanelEmptyState, ButtonOnlyWithBothTitleAndAction)
{
    ManualScheduler scheduler;
    const auto make = [&](std::optional<QString> title, std::function<void()> action, std::optional<QString> icon = std::nullopt) {
        return std::make_unique<PanelEmptyState>(
            PanelEmptyState::Content{QStringLiteral("eye.slash"), QStringLiteral("Nothing here"), QStringLiteral("Copied text appears in this list."),
                                     std::move(title), std::move(icon), std::move(action)},
            scheduler);
    };
    EXPECT_EQ(make(QStringLiteral("Add"), nullptr)->actionButton(), nullptr);
    EXPECT_EQ(make(std::nullopt, [] {})->actionButton(), nullptr);
    auto withoutIcon = make(QStringLiteral("Add"), [] {});
    ASSERT_NE(withoutIcon->actionButton(), nullptr);
    EXPECT_FALSE(withoutIcon->actionButton()->icon().has_value());

    auto state = make(QStringLiteral("Add account"), [] {}, QStringLiteral("checkmark.circle.fill"));
    state->resize(340, 320);
    const QImage image = Snapshot::onDark(*state, QStringLiteral("empty-state"));
    EXPECT_GT(image.pixelColor(170, 160).alpha() + image.pixelColor(170, 100).alpha(), 0);

    PanelEmptyState bare({QStringLiteral("eye"), QStringLiteral("Nothing here"), std::nullopt, std::nullopt, std::nullopt, nullptr}, scheduler);
    bare.resize(340, 320);
    Snapshot::onDark(bare, QStringLiteral("empty-state-bare"));
    EXPECT_EQ(bare.findChild<QLabel *>(QStringLiteral("message")), nullptr);
}

TEST(PointingCursor, PushesOncePerEntryAndPopsWhenTheHoveredButtonGoes)
{
    ManualScheduler scheduler;
    auto button = std::make_unique<PanelIconButton>(QStringLiteral("eye"), PanelInk::secondary(), false, nullptr, scheduler);
    enter(*button);
    enter(*button);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    leave(*button);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    leave(*button);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    enter(*button);
    button.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(BrandIcon, MonogramSizesScaleWithTheRequestedSize)
{
    const QImage small = BrandIcon::menuBarTvImage(18);
    EXPECT_EQ(small.size(), QSize(22, 18));
    const QImage large = BrandIcon::menuBarTvImage(36);
    EXPECT_EQ(large.size(), QSize(44, 36));
    EXPECT_DOUBLE_EQ(BrandIcon::strokeWidths(18).capital, 3);
    EXPECT_DOUBLE_EQ(BrandIcon::strokeWidths(18).small, 1.55);
    EXPECT_DOUBLE_EQ(BrandIcon::strokeWidths(36).capital, 6);
    EXPECT_DOUBLE_EQ(BrandIcon::strokeWidths(36).small, 3.1);
    Snapshot::keep(large, QStringLiteral("brand-icon-36"));
    // The capital's bar runs across the top; the corners stay clear.
    EXPECT_GT(large.pixelColor(18, 6).alpha(), 200);
    EXPECT_EQ(large.pixelColor(1, 35).alpha(), 0);
    EXPECT_TRUE(BrandIcon::menuBarTv(18).isMask());
}

// A pull-down's menu is drawn on the panels' dark ground in their light ink, not as the
// desktop's light menu.
TEST(PanelMenu, APullDownsMenuIsDarkWithLightText)
{
    MenuButton button({QStringLiteral("SHA-256"), QStringLiteral("SHA-512")}, 1, [](int) {}, {});
    const std::unique_ptr<QMenu> menu = button.makeMenu();
    ASSERT_NE(qobject_cast<PanelMenu *>(menu.get()), nullptr);
    menu->adjustSize();
    const QImage image = Snapshot::of(*menu, QStringLiteral("panel-menu")).convertToFormat(QImage::Format_RGB32);
    int dark = 0, light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            dark += grey < 60;
            light += grey > 180;
        }
    EXPECT_GT(dark, image.width() * image.height() / 2) << "the ground";
    EXPECT_GT(light, 20) << "the items' text";
}

// An entry that destroys something is written in red; the others keep the light ink.
TEST(PanelMenu, ADestructiveEntryIsRedAndTheOthersAreNot)
{
    PanelMenu menu;
    QAction *keep = menu.addAction(QStringLiteral("Rename"));
    QAction *remove = menu.addDestructiveAction(QStringLiteral("Delete"), [] {});
    menu.adjustSize();
    const QImage image = Snapshot::of(menu, QStringLiteral("panel-menu-destructive")).convertToFormat(QImage::Format_RGB32);
    const auto redPixels = [&](const QRect &row) {
        int red = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                red += pixel.red() > 150 && pixel.green() < 110 && pixel.blue() < 110;
            }
        return red;
    };
    EXPECT_GT(redPixels(menu.actionGeometry(remove)), 20);
    EXPECT_EQ(redPixels(menu.actionGeometry(keep)), 0);
}
