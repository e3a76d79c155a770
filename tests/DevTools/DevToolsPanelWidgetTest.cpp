#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/DevTools/AESSection.h"
#include "DAVev/DevTools/CryptoToolView.h"
#include "DAVev/DevTools/DevToolsPanelController.h"
#include "DAVev/DevTools/DevToolsPanelView.h"
#include "DAVev/DevTools/JSONToolView.h"
#include "DAVev/DevTools/QRToolView.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/DevTools/TimestampToolView.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "DAVev/Panel/WrapTextEdit.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Panel/ToolField.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TextFit.h"

#include <QFileDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QKeySequence>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace tavrix;
using Tab = tavrix::DevToolsPanelView::Tab;
using tavrix::platform::Preferences;
using tavrix::test::FakeScreens;
using tavrix::test::LogCapture;
using tavrix::test::Snapshot;
using tavrix::test::devtools::click;
using tavrix::test::devtools::ToolHarness;

namespace {

class DevToolsPanelTest : public ::testing::Test, protected ToolHarness {
protected:
    void SetUp() override
    {
        screens.all = {{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}, {QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1080)}};
        screens.main = screens.all.front();
    }
    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    void press(Qt::Key key) { QTest::keyClick(panel.window()->windowHandle(), key); }
    QGraphicsView &graphics() { return *panel.window()->findChild<QGraphicsView *>(); }
    // Where a widget of the card lands in the graphics view's viewport, through the card's scale.
    QRectF onScreen(QWidget &widget)
    {
        QCoreApplication::processEvents(); // lays out a tool just made
        QWidget *embedded = widget.window();
        const QRectF inCard(widget.mapTo(embedded, QPoint()), widget.size());
        return graphics().mapFromScene(embedded->graphicsProxyWidget()->mapToScene(inCard)).boundingRect();
    }
    // A click as the user makes it, through the window, so the card takes the focus too.
    void clickOnScreen(QWidget &widget)
    {
        QTest::mouseClick(graphics().viewport(), Qt::LeftButton, {}, onScreen(widget).center().toPoint());
    }
    DevToolsPanelView &view() { return *panel.view(); }

    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    FakeScreens screens;
    LogCapture log;
    int focusReturns = 0;
    DevToolsPanelController panel{themeStore,
                                  {scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }, pasteboard,
                                   sampler, chooser}};
};

// The language is chosen before the panel makes its texts.
struct GermanFirst {
    test::ChosenLanguage language{QStringLiteral("de")};
};

class DevToolsPanelGermanTest : private GermanFirst, public DevToolsPanelTest {};

} // namespace

TEST_F(DevToolsPanelTest, EveryShowCentresOnTheScreenUnderThePointer)
{
    panel.hide(true);
    EXPECT_FALSE(panel.window()) << "a hide before any show touches nothing";
    EXPECT_EQ(focusReturns, 0);
    screens.pointerAt = QPoint(2000, 500);
    showSettled();
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("devtools: panel show")});
    EXPECT_EQ(panel.interaction().id(), QStringLiteral("panel.devtools"));
    EXPECT_EQ(panel.window()->size(), QSize(504, 532));
    EXPECT_EQ(panel.window()->geometry().center(), QRect(1440, 0, 1920, 1080).center());
    panel.window()->move(10, 10);
    panel.hide(false);
    scheduler.advance(0.24);
    EXPECT_EQ(focusReturns, 0) << "hide(false) gives nothing back";
    screens.pointerAt = QPoint(100, 100);
    showSettled();
    EXPECT_EQ(panel.window()->geometry().center(), QRect(0, 0, 1440, 900).center());
}

TEST_F(DevToolsPanelTest, ThePresentationFollowsOneTurnLaterAndTheHideWaitsForTheFade)
{
    panel.show();
    auto *time = [&] {
        view().selectTab(Tab::time);
        return qobject_cast<TimestampToolView *>(view().toolView());
    }();
    ASSERT_TRUE(time);
    EXPECT_FALSE(time->isClockRunning()) << "not visible until the next turn";
    scheduler.runPending();
    EXPECT_TRUE(time->isClockRunning());

    panel.hide(true);
    EXPECT_FALSE(time->isClockRunning()) << "false at once";
    EXPECT_TRUE(panel.isVisible());
    scheduler.advance(0.2);
    panel.show();
    scheduler.advance(0.1);
    EXPECT_TRUE(panel.isVisible()) << "a show within the fade keeps the window";
    EXPECT_EQ(focusReturns, 0);
    EXPECT_TRUE(time->isClockRunning());

    panel.hide(true);
    scheduler.advance(0.24);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(focusReturns, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "nothing of a hidden toolbox wakes the process";
}

TEST_F(DevToolsPanelTest, JSONFirstATabChangeDiscardsAndHidingKeeps)
{
    showSettled();
    EXPECT_EQ(view().tab(), Tab::json);
    auto *json = qobject_cast<JSONToolView *>(view().toolView());
    ASSERT_TRUE(json);
    json->editor().setText(QStringLiteral("[1]"));
    panel.hide(true);
    scheduler.advance(0.24);
    showSettled();
    ASSERT_EQ(view().toolView(), json);
    EXPECT_EQ(json->editor().text(), QStringLiteral("[1]"));
    EXPECT_NE(QApplication::focusWidget(), &json->editor().editor()) << "no field has the focus after a show";

    click(view().tabButton(Tab::crypto));
    click(view().tabButton(Tab::json));
    json = qobject_cast<JSONToolView *>(view().toolView());
    ASSERT_TRUE(json);
    EXPECT_EQ(json->editor().text(), QString()) << "a new view";
    scheduler.advance(DevToolsPanelView::tabChangeDuration);
    const QImage shot = Snapshot::of(*panel.window(), QStringLiteral("devtools-panel-json"));
    EXPECT_EQ(shot.pixelColor(5, 5).alpha(), 0) << "outside the card";
    EXPECT_GT(shot.pixelColor(QPoint(252, 450) * shot.devicePixelRatio()).alpha(), 100) << "the glass";
}

TEST_F(DevToolsPanelTest, EscapeClosesUnlessAFieldIsEditingOrADialogIsUp)
{
    showSettled();
    auto *json = qobject_cast<JSONToolView *>(view().toolView());
    json->editor().editor().setFocus();
    QTest::keyClicks(&json->editor().editor(), QStringLiteral("[1"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(panel.interaction().isActive()) << "the editor keeps Escape";
    EXPECT_EQ(json->editor().text(), QStringLiteral("[1"));

    click(view().tabButton(Tab::crypto));
    auto *crypto = qobject_cast<CryptoToolView *>(view().toolView());
    ASSERT_TRUE(crypto);
    crypto->input().setText(QStringLiteral("abc"));
    crypto->output().setFocus();
    ASSERT_TRUE(crypto->output().hasFocus());
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel.interaction().isActive()) << "a read-only output does not count";
    scheduler.advance(0.24);
    EXPECT_EQ(focusReturns, 1);

    showSettled();
    click(view().tabButton(Tab::qr));
    chooser.showDialog = true;
    chooser.openImage(panel.window(), {});
    press(Qt::Key_Escape);
    EXPECT_TRUE(panel.interaction().isActive()) << "the dialog's Escape";
    press(Qt::Key_A);
    EXPECT_TRUE(panel.interaction().isActive()) << "other keys pass";
    panel.hide(true);
    EXPECT_FALSE(chooser.isOpen()) << "hiding cancels a dialog still open";

    showSettled();
    panel.show();
    scheduler.advance(1);
    view().takeFocus();
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel.interaction().isActive()) << "root focused: hides; two shows left one monitor";
}

TEST_F(DevToolsPanelTest, ATabClickFadesOverInAFifteenthOfASecondAndOnlyWhileShown)
{
    showSettled();
    click(view().tabButton(Tab::time));
    EXPECT_EQ(view().tab(), Tab::time) << "the tab changes at once; its look follows";
    EXPECT_TRUE(view().isChangingTab());
    scheduler.advance(0.1);
    EXPECT_TRUE(view().isChangingTab());
    scheduler.advance(0.05);
    EXPECT_FALSE(view().isChangingTab());

    click(view().tabButton(Tab::qr));
    ASSERT_TRUE(view().isChangingTab());
    panel.hide(true);
    EXPECT_FALSE(view().isChangingTab()) << "a hide ends the fade at once";
    scheduler.advance(0.24);
    view().selectTab(Tab::color);
    EXPECT_FALSE(view().isChangingTab()) << "nothing fades off screen";
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(DevToolsPanelTest, TabMovesBetweenTheTextFieldsOfTheShownToolAndTheEditorsKeepIt)
{
    showSettled();
    auto *json = qobject_cast<JSONToolView *>(view().toolView());
    json->editor().editor().setFocus();
    press(Qt::Key_Tab);
    EXPECT_TRUE(json->editor().editor().hasFocus());
    EXPECT_EQ(json->editor().text(), QStringLiteral("\t")) << "the JSON editor keeps Tab as a character";

    click(view().tabButton(Tab::time));
    auto *time = qobject_cast<TimestampToolView *>(view().toolView());
    ASSERT_TRUE(time);
    clickOnScreen(time->unixField());
    ASSERT_TRUE(time->unixField().hasFocus());
    // Pills, the unit toggle and the zone menu take no focus; past the last field comes the first.
    const struct {
        Qt::Key key;
        QWidget *next;
    } timeSteps[] = {{Qt::Key_Tab, &time->dateField()}, {Qt::Key_Tab, &time->unixField()}, {Qt::Key_Backtab, &time->dateField()},
                      {Qt::Key_Backtab, &time->unixField()}};
    for (const auto &step : timeSteps) {
        press(step.key);
        EXPECT_TRUE(step.next->hasFocus()) << QKeySequence(step.key).toString().toStdString();
    }

    click(view().tabButton(Tab::crypto));
    auto *crypto = qobject_cast<CryptoToolView *>(view().toolView());
    ASSERT_TRUE(crypto);
    click(crypto->categoryBar().chip(2));
    clickOnScreen(crypto->aes().keyField());
    ASSERT_TRUE(crypto->aes().keyField().hasFocus());
    press(Qt::Key_Tab);
    EXPECT_TRUE(crypto->aes().ivField().hasFocus());
    press(Qt::Key_Tab);
    EXPECT_TRUE(crypto->input().editor().hasFocus()) << "the read-only output is not on the way";
    press(Qt::Key_Tab);
    EXPECT_TRUE(crypto->input().editor().hasFocus());
    EXPECT_EQ(crypto->input().text(), QStringLiteral("\t")) << "the crypto editor keeps Tab as a character";
}

TEST_F(DevToolsPanelTest, TheQRTabShowsItsSaveAndCopyImageButtonsWithinTheCard)
{
    showSettled();
    click(view().tabButton(Tab::qr));
    scheduler.advance(DevToolsPanelView::tabChangeDuration);
    auto *qr = qobject_cast<QRToolView *>(view().toolView());
    ASSERT_TRUE(qr);
    qr->textField().setText(QStringLiteral("https://example.org/"));
    QCoreApplication::processEvents(); // lays out a tool just made
    const QImage shot = Snapshot::of(*panel.window(), QStringLiteral("devtools-panel-qr")).convertToFormat(QImage::Format_RGB32);
    const QPoint viewport = graphics().viewport()->mapTo(panel.window(), QPoint());
    const QRectF card = onScreen(view());
    const QRectF tool = onScreen(*qr);
    for (devtools::Pill *pill : {&qr->savePill(), &qr->copyImagePill()}) {
        const QRectF button = onScreen(*pill);
        EXPECT_TRUE(card.contains(button) && tool.contains(button))
            << pill->text().toStdString() << " ends at " << button.bottom() << ", the card at " << card.bottom() << ", the tool at "
            << tool.bottom();
        // The button's fill and title stand out from the card beside it.
        const double ratio = shot.devicePixelRatio();
        const QRect area = QRectF(button.translated(viewport).topLeft() * ratio, button.size() * ratio).toAlignedRect().adjusted(1, 1, -1, -1);
        const QRgb beside = shot.pixel(area.left() - 6, area.center().y());
        int standingOut = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                standingOut += std::abs(qGray(shot.pixel(x, y)) - qGray(beside)) > 40;
        EXPECT_GT(standingOut, 20) << pill->text().toStdString() << " is not drawn";
    }
}

// In the panel's own height every AES control gets the height it asks for, whole inside the tool.
TEST_F(DevToolsPanelTest, TheAESControlsKeepTheirHeightInThePanel)
{
    showSettled();
    click(view().tabButton(Tab::crypto));
    scheduler.advance(DevToolsPanelView::tabChangeDuration);
    auto *crypto = qobject_cast<CryptoToolView *>(view().toolView());
    ASSERT_TRUE(crypto);
    click(crypto->categoryBar().chip(2));
    QCoreApplication::processEvents();
    AESSection &aes = crypto->aes();
    const QRect tool = crypto->rect();
    QWidget *const controls[] = {&aes.directionBar(), &aes.modeMenu(), &aes.keyField(), &aes.keyDice(), &aes.ivField(), &aes.ivDice()};
    for (QWidget *control : controls) {
        EXPECT_GE(control->height(), control->sizeHint().height()) << control->metaObject()->className();
        EXPECT_TRUE(tool.contains(QRect(control->mapTo(crypto, QPoint()), control->size()))) << control->metaObject()->className();
    }
    EXPECT_GE(crypto->input().height(), 44) << "the input yields, down to a few lines";
    EXPECT_GE(aes.keyField().height(), 30) << "a field of 12 pt text inset 8 above and below";
}

// The toolbox's own dialogs, asked for from inside the card as the QR tool asks: each is a window of
// its own over the panel's window, Qt's own dialog, where the image tools' chooser puts its dialog.
TEST_F(DevToolsPanelTest, TheQRToolsDialogsAreWindowsOverThePanelNotPartsOfTheCard)
{
    showSettled();
    click(view().tabButton(Tab::qr));
    scheduler.advance(DevToolsPanelView::tabChangeDuration);
    auto *qr = qobject_cast<QRToolView *>(view().toolView());
    ASSERT_TRUE(qr);
    QtDevToolsFileChooser chooser;
    const std::function<void(DevToolsFileChooser::Done)> asks[] = {
        [&](DevToolsFileChooser::Done done) { chooser.savePNG(qr->window(), QStringLiteral("QR.png"), std::move(done)); },
        [&](DevToolsFileChooser::Done done) { chooser.openImage(qr->window(), std::move(done)); },
    };
    for (const auto &ask : asks) {
        int answers = 0;
        ask([&](std::optional<QString>) { ++answers; });
        QCoreApplication::processEvents();
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog) << "no dialog came up";
        EXPECT_EQ(dialog->parentWidget(), panel.window()) << "the dialog belongs to the card, not the panel's window";
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_EQ(dialog->graphicsProxyWidget(), nullptr) << "the dialog is drawn inside the card";
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_GT(dialog->width(), 400) << "a dialog too small to use";
        dialog->reject();
        EXPECT_EQ(answers, 1);
    }
}

TEST_F(DevToolsPanelTest, TheQRCodeStaysSharpAtAPanelScaleOtherThanOne)
{
    for (const double scale : {1.2, 0.9}) {
        themeStore.setPanelScale(scale);
        showSettled();
        click(view().tabButton(Tab::qr));
        scheduler.advance(DevToolsPanelView::tabChangeDuration);
        auto *qr = qobject_cast<QRToolView *>(view().toolView());
        ASSERT_TRUE(qr);
        qr->textField().setText(QStringLiteral("https://example.org/sharp"));
        ASSERT_TRUE(qr->code());
        QCoreApplication::processEvents(); // lays out a tool just made
        const QImage shot = Snapshot::of(*panel.window(), QStringLiteral("devtools-panel-qr-scale-%1").arg(scale)).convertToFormat(QImage::Format_RGB32);
        const QRectF card = onScreen(qr->preview()).translated(graphics().viewport()->mapTo(panel.window(), QPoint()));
        const double ratio = shot.devicePixelRatio();
        ASSERT_NEAR(card.width(), 148 * scale, 2) << scale;
        EXPECT_EQ(shot.pixel((card.topLeft() + QPointF(4, 4) * scale).toPoint() * ratio), qRgb(255, 255, 255)) << "the white card";
        // The code's square, less two pixels at its rim.
        const double codeSide = 124 * scale * ratio;
        const QRect code = QRectF(card.center() * ratio - QPointF(codeSide, codeSide) / 2, QSizeF(codeSide, codeSide)).toAlignedRect().adjusted(2, 2, -2, -2);
        // Every pixel is a module's black or the white between them.
        int black = 0, other = 0;
        for (int y = code.top(); y <= code.bottom(); ++y)
            for (int x = code.left(); x <= code.right(); ++x) {
                const QRgb pixel = shot.pixel(x, y);
                black += pixel == qRgb(0, 0, 0);
                other += pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255);
            }
        EXPECT_GT(black, code.width() * code.height() / 5) << scale;
        EXPECT_EQ(other, 0) << "smoothed module edges at scale " << scale;
        panel.hide(false);
        scheduler.advance(0.24);
    }
}

// The toolbox is the densest panel: in German, a language whose texts run long, every tool
// shows its texts whole.
TEST_F(DevToolsPanelGermanTest, EveryToolShowsItsGermanTextsWhole)
{
    showSettled();
    for (const Tab tab : {Tab::json, Tab::time, Tab::qr, Tab::crypto, Tab::color}) {
        view().selectTab(tab);
        scheduler.advance(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(test::cutTexts(view()), QStringList()) << "tab " << int(tab);
        Snapshot::of(view(), QStringLiteral("devtools-de-tab%1").arg(int(tab)));
    }
}

// A language chosen while the panel is up makes its texts again at the next show; the JSON
// tool keeps what the user left in it, and the crypto tab stays the shown one.
TEST_F(DevToolsPanelTest, ALanguageChangeKeepsTheJSONToolsTextAndTheTab)
{
    showSettled();
    const QString text = QStringLiteral("{\"kept\": [1, 2]}");
    qobject_cast<JSONToolView *>(view().toolView())->editor().setText(text);
    const DevToolsPanelView *before = &view();
    LocalizationManager::shared().set(AppLanguage::de);
    panel.hide(false);
    scheduler.advance(1);
    showSettled();
    ASSERT_NE(&view(), before) << "the view was not made again in the new language";
    EXPECT_EQ(view().tabButton(Tab::json).text(), L("devtools.tab.json"));
    const auto *json = qobject_cast<JSONToolView *>(view().toolView());
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->editor().text(), text);

    view().selectTab(Tab::crypto);
    LocalizationManager::shared().set(AppLanguage::system);
    panel.hide(false);
    scheduler.advance(1);
    showSettled();
    EXPECT_EQ(view().tab(), Tab::crypto);
}
