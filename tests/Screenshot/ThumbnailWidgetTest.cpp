#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Screenshot/ThumbView.h"
#include "DAVev/Screenshot/ThumbnailController.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

QImage filled(const QSize &size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class ThumbnailTest : public ::testing::Test {
public:
    void SetUp() override
    {
        const platform::Screens::Screen screen{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1000), QStringLiteral("s"), 1};
        screens.all = {screen};
        screens.main = screen;
    }

    void TearDown() override
    {
        thumbnail.dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ThumbnailController::Presentation presentation(bool held = false)
    {
        return {.image = filled({1920, 1080}, qRgb(0, 128, 255)),
                .onReopen = [this] { actions << QStringLiteral("reopen ") + QString::number(visible()); },
                .onDiscard = [this] { actions << QStringLiteral("discard ") + QString::number(visible()); },
                .onExpire = [this] { actions << QStringLiteral("expire"); },
                .holdUntilAction = held,
                .hint = held ? std::optional(QStringLiteral("Edit again")) : std::nullopt,
                .deleteMenuTitle = QStringLiteral("Undo save")};
    }

    bool visible() const { return thumbnail.window() && thumbnail.window()->isVisible(); }

    void rightClick()
    {
        QTest::mousePress(thumbnail.view(), Qt::RightButton, {}, QPoint(20, 20));
    }

    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    ThumbnailController thumbnail{scheduler, screens};
    QStringList actions;
};

} // namespace

TEST(ThumbnailSize, TwoHundredWideHeldBetweenSixtyAndOneFifty)
{
    struct Row {
        QSize pixels;
        QSizeF size;
    };
    const std::vector<Row> rows{
        {{1920, 1080}, {200, 112.5}}, {{1000, 100}, {200, 60}}, {{500, 2000}, {200, 150}}, {{0, 0}, {200, 60}}};
    for (const Row &row : rows)
        EXPECT_EQ(ThumbnailController::sizeFor(row.pixels), row.size) << row.pixels.width() << "×" << row.pixels.height();
}

TEST_F(ThumbnailTest, SitsTwentyInFromTheMainScreensCornerWithoutFocus)
{
    thumbnail.present(presentation());
    platform::FloatingWindow *window = thumbnail.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(1920 - 220, 30 + 1000 - 20 - 113, 200, 113));
    EXPECT_EQ(window->behaviour().level, platform::FloatingWindow::Level::floating);
    EXPECT_FALSE(window->behaviour().acceptsFocus);
    EXPECT_FALSE(window->mask().isEmpty()) << "the corners are cut without a compositor";
    EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window->mask().contains(QPoint(100, 50)));
}

TEST_F(ThumbnailTest, ExpiresAfterFiveOrNinetySeconds)
{
    for (const bool held : {false, true}) {
        actions.clear();
        thumbnail.present(presentation(held));
        const double life = held ? 90 : 5;
        scheduler.advance(life - 0.01);
        EXPECT_TRUE(visible()) << held;
        scheduler.advance(0.01);
        EXPECT_FALSE(visible()) << held;
        EXPECT_EQ(actions, QStringList{QStringLiteral("expire")});
        EXPECT_FALSE(thumbnail.lifecycle().isActive());
        EXPECT_EQ(scheduler.pendingCount(), 0u) << "no timer outlives the thumbnail";
    }
}

TEST_F(ThumbnailTest, AMenuClosedWithoutAChoiceGivesAFreshInterval)
{
    thumbnail.present(presentation());
    scheduler.advance(4);
    rightClick();
    QMenu *menu = thumbnail.view()->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), L(QStringLiteral("airdrop.reedit")));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("Undo save"));
    scheduler.advance(30);
    EXPECT_TRUE(visible()) << "never expires while its menu is open";
    menu->hide();
    scheduler.advance(4.99);
    EXPECT_TRUE(visible());
    scheduler.advance(0.01);
    EXPECT_FALSE(visible());
}

TEST_F(ThumbnailTest, AChoiceOrAClickDismissesThenRunsTheAction)
{
    struct Row {
        const char *what;
        std::function<void(ThumbnailTest &)> act;
        QString action;
    };
    const std::vector<Row> rows{
        {"click", [](ThumbnailTest &t) { QTest::mousePress(t.thumbnail.view(), Qt::LeftButton, {}, QPoint(5, 5)); },
         QStringLiteral("reopen 0")},
        {"re-edit item", [](ThumbnailTest &t) {
             t.rightClick();
             t.thumbnail.view()->menu()->actions()[0]->trigger();
         }, QStringLiteral("reopen 0")},
        {"second item", [](ThumbnailTest &t) {
             t.rightClick();
             QMenu *menu = t.thumbnail.view()->menu();
             menu->hide();
             menu->actions()[2]->trigger();
         }, QStringLiteral("discard 0")},
    };
    for (const Row &row : rows) {
        actions.clear();
        thumbnail.present(presentation());
        row.act(*this);
        EXPECT_EQ(actions, QStringList{row.action}) << row.what;
        EXPECT_FALSE(thumbnail.lifecycle().isActive()) << row.what;
        scheduler.advance(10);
        EXPECT_EQ(actions, QStringList{row.action}) << row.what << ": the re-arm after a choice does nothing";
    }
}

TEST_F(ThumbnailTest, ANewThumbnailReplacesTheOldOneWhoseTimerDoesNothing)
{
    thumbnail.present(presentation());
    QPointer<platform::FloatingWindow> first = thumbnail.window();
    scheduler.advance(3);
    thumbnail.present(presentation(true));
    EXPECT_FALSE(first && first->isVisible());
    scheduler.advance(10);
    EXPECT_TRUE(visible());
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(ThumbnailTest, DrawsARoundedPictureABorderAndTheStripOnlyWithAHint)
{
    for (const bool held : {false, true}) {
        auto shown = presentation(held);
        shown.image = filled({400, 300}, qRgb(0, 0, 255));
        thumbnail.present(shown);
        const QImage picture = thumbnail.view()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), QSize(200, 150));
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "clipped to radius 8";
        EXPECT_EQ(picture.pixel(100, 60), qRgb(0, 0, 255));
        // The border: white at 0.6 over the picture's blue.
        const QRgb border = picture.pixel(100, 0);
        EXPECT_NEAR(qRed(border), 153, 3);
        EXPECT_NEAR(qBlue(border), 255, 3);
        // The strip's corner, clear of the text: black at 0.55 over blue.
        const QRgb strip = picture.pixel(3, 140);
        if (held) {
            EXPECT_EQ(qRed(strip), 0);
            EXPECT_NEAR(qBlue(strip), 115, 3);
            bool white = false;
            for (int x = 60; x < 140 && !white; ++x)
                for (int y = 130; y < 148 && !white; ++y)
                    white = qRed(picture.pixel(x, y)) > 200;
            EXPECT_TRUE(white) << "the hint is drawn in white in the strip";
        } else {
            EXPECT_EQ(strip, qRgb(0, 0, 255)) << "no strip without a hint";
        }
    }
}
