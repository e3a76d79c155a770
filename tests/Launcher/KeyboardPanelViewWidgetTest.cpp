#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Core/TextBound.h"
#include "DAVev/Launcher/AccountMenuRow.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Launcher/OptionKeyName.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/ResourceImage.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Panel/PixelDistance.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/ShippedTables.h"

#include <QAction>
#include <QBackingStore>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;

namespace {

const LauncherModifier left = LauncherModifier::leftOption;
const LauncherModifier right = LauncherModifier::rightOption;

struct KeyboardPanelFixture {
    Preferences preferences{Preferences::defaultPath()};
    BindingStore leftStore{left.bindingsFile(), true, preferences};
    BindingStore rightStore{right.bindingsFile(), false, preferences};
    PanelSession session;
    ThemeStore themeStore{preferences};
    ManualScheduler scheduler;
    QList<LauncherModifier> switches;
    QList<QPair<LauncherModifier, QString>> renames;
    int renamesClosed = 0;
    QList<SettingsSection> settings;
    QStringList binds;
    std::unique_ptr<KeyboardPanelView> view;

    explicit KeyboardPanelFixture(bool twoLayers = true)
        : session(twoLayers ? QList<PanelSession::Layer>{{left, &leftStore}, {right, &rightStore}} : QList<PanelSession::Layer>{{left, &leftStore}},
                  preferences)
    {
        KeyboardPanelView::Callbacks callbacks;
        callbacks.keys.onBindEmpty = [this](const QString &token) { binds << token; };
        callbacks.onSwitch = [this](LauncherModifier m) { switches << m; };
        callbacks.onRename = [this](LauncherModifier m, const QString &name) { renames << qMakePair(m, name); };
        callbacks.onRenameClosed = [this] { ++renamesClosed; };
        callbacks.onOpenSettings = [this](SettingsSection s) { settings << s; };
        view = std::make_unique<KeyboardPanelView>(session, themeStore, scheduler, callbacks);
    }

    QRect frameOf(const QString &token) const { return view->cap(token)->geometry(); }
};

QColor pixelAt(const QImage &image, QPointF at)
{
    return image.pixelColor((at * image.devicePixelRatio()).toPoint());
}

} // namespace

TEST(KeyboardPanelView, CapsSitWhereTheGeometryTableSays)
{
    KeyboardPanelFixture f;
    EXPECT_EQ(f.view->size(), QSize(1246, 597));
    EXPECT_EQ(f.frameOf("1"), QRect(36, 111, 85, 85));
    EXPECT_EQ(f.frameOf("=").right() + 1, 1210);
    EXPECT_EQ(f.frameOf("Q"), QRect(78, 210, 75, 75));
    EXPECT_EQ(f.frameOf("A"), QRect(111, 299, 75, 75));
    EXPECT_EQ(f.frameOf("Z"), QRect(156, 388, 75, 75));
    EXPECT_EQ(f.frameOf("/").topLeft(), QPoint(156 + 9 * 89, 388));
    EXPECT_EQ(f.view->optionKey(left)->geometry(), QRect(194, 486, 110, 75));
    EXPECT_EQ(f.frameOf("Space"), QRect(318, 486, 610, 75));
    EXPECT_EQ(f.view->optionKey(right)->geometry(), QRect(942, 486, 110, 75));
    EXPECT_EQ(f.frameOf("Up"), QRect(1135, 486, 34, 34));
    EXPECT_EQ(f.frameOf("Left"), QRect(1094, 527, 34, 34));
    EXPECT_EQ(f.frameOf("Down"), QRect(1135, 527, 34, 34));
    EXPECT_EQ(f.frameOf("Right"), QRect(1176, 527, 34, 34));
    EXPECT_EQ(f.frameOf("Right").bottom() + 1, 561);
    EXPECT_EQ(f.view->cap("`"), nullptr);
    EXPECT_EQ(f.view->cap("\\"), nullptr);
}

TEST(KeyboardPanelView, OneLayerCentresTheLeftOptionKeyWithSpace)
{
    KeyboardPanelFixture f(false);
    EXPECT_EQ(f.view->optionKey(right), nullptr);
    EXPECT_EQ(f.view->optionKey(left)->geometry(), QRect(256, 486, 110, 75));
    EXPECT_EQ(f.frameOf("Space").topLeft(), QPoint(380, 486));
    EXPECT_EQ(f.frameOf("Up"), QRect(1135, 486, 34, 34));
}

TEST(KeyboardPanelView, CapsShowTheCurrentLayersBindingsAndFollowChanges)
{
    KeyboardPanelFixture f;
    f.rightStore.bind("Q", ActionRef::openURL("https://example.com"), "example.com");
    const auto leftQ = f.leftStore.binding("Q");
    EXPECT_EQ(f.view->cap("Q")->binding(), leftQ);
    f.session.setCurrent(right);
    EXPECT_EQ(f.view->cap("Q")->binding(), f.rightStore.binding("Q"));
    f.rightStore.removeBinding("Q");
    EXPECT_EQ(f.view->cap("Q")->binding(), std::nullopt);
    f.leftStore.bind("Q", ActionRef::feature("calendar"), "Calendar");
    EXPECT_EQ(f.view->cap("Q")->binding(), std::nullopt); // the left layer is not shown
    f.session.setCurrent(left);
    EXPECT_EQ(f.view->cap("Q")->binding()->action, ActionRef::feature("calendar"));
}

TEST(KeyboardPanelView, OptionKeysSwitchEvenToTheCurrentLayer)
{
    KeyboardPanelFixture f;
    QTest::mouseClick(f.view->optionKey(left), Qt::LeftButton, {}, QPoint(50, 30));
    QTest::mouseClick(f.view->optionKey(right), Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(f.switches, (QList<LauncherModifier>{left, right}));
}

// A press nobody takes reaches the panel window, which moves itself: a click on a layer key
// never arrived under a window manager.
TEST(KeyboardPanelView, TheLayerKeysTakeTheirPress)
{
    KeyboardPanelFixture f;
    for (const LauncherModifier layer : {left, right}) {
        QWidget *key = f.view->optionKey(layer);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 30), key->mapToGlobal(QPointF(50, 30)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.ignore();
        QCoreApplication::sendEvent(key, &press);
        EXPECT_TRUE(press.isAccepted()) << layer.rawValue().toStdString();
    }
}

TEST(KeyboardPanelView, RenameOpensOnTheNextTurnPrefilledAndSavesTheTextAsTyped)
{
    KeyboardPanelFixture f;
    f.session.rename(right, "Apps");
    f.view->beginRename(right);
    EXPECT_EQ(f.view->renameDialog(), nullptr);
    f.scheduler.runPending();
    ASSERT_NE(f.view->renameDialog(), nullptr);
    EXPECT_EQ(f.view->renameField()->text(), "Apps");
    EXPECT_EQ(f.view->renameField()->placeholderText(), L10n::string("panel.layer.name"));
    EXPECT_EQ(f.view->renameField()->maxLength(), TextBound::plainTextField.lineLength) << "a long paste cut without a word";
    f.view->renameSaveButton()->click();
    EXPECT_EQ(f.renames, (QList<QPair<LauncherModifier, QString>>{{right, "Apps"}}));

    f.view->beginRename(left);
    f.scheduler.runPending();
    f.view->renameField()->setText("   ");
    f.view->renameSaveButton()->click();
    EXPECT_EQ(f.renames.last(), qMakePair(left, QString("   ")));

    f.view->beginRename(left);
    f.scheduler.runPending();
    f.view->renameField()->setText("Ignored");
    f.view->renameCancelButton()->click();
    EXPECT_EQ(f.renames.size(), 2);
    EXPECT_EQ(f.renamesClosed, 3) << "each close lets the launcher take the keyboard back";

    f.view->beginRename(left);
    f.scheduler.runPending();
    QTest::keyClick(f.view->renameField(), Qt::Key_Escape);
    EXPECT_EQ(f.renames.size(), 2);
    EXPECT_EQ(f.renamesClosed, 4) << "Escape closes it as Cancel does";
}

TEST(KeyboardPanelView, ALanguageChangeClosesTheRenameDialogAndRebuilds)
{
    KeyboardPanelFixture f;
    f.view->beginRename(left);
    f.scheduler.runPending();
    ASSERT_NE(f.view->renameDialog(), nullptr);
    KeyCapView *before = f.view->cap("Q");
    LocalizationManager::shared().set(AppLanguage::zhHans);
    EXPECT_EQ(f.view->renameDialog(), nullptr);
    EXPECT_NE(f.view->cap("Q"), before);
    EXPECT_EQ(KeyCapView::capLabel("Space"), L10n::string("panel.key.space"));
    LocalizationManager::shared().set(AppLanguage::system);
}

TEST(KeyboardPanelView, AccountMenuOpensTheAccountOrTheAppearancePage)
{
    KeyboardPanelFixture f;
    auto menu = f.view->makeAccountMenu();
    QList<QAction *> rows;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            rows << action;
    }
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->text(), L10n::string("settings.section.account"));
    EXPECT_EQ(rows[1]->text(), L10n::string("settings.title"));
    EXPECT_EQ(rows[2]->text(), L10n::string("menu.quit"));
    rows[0]->trigger();
    rows[1]->trigger();
    EXPECT_EQ(f.settings, (QList<SettingsSection>{SettingsSection::account, SettingsSection::appearance}));

    QList<bool> destructive;
    for (QAction *row : rows) {
        auto *widget = qobject_cast<AccountMenuRow *>(static_cast<QWidgetAction *>(row)->defaultWidget());
        ASSERT_NE(widget, nullptr);
        destructive << widget->isDestructive();
    }
    EXPECT_EQ(destructive, (QList<bool>{false, false, true}));
    static_cast<AccountMenuRow *>(static_cast<QWidgetAction *>(rows[1])->defaultWidget())->click();
    EXPECT_EQ(f.settings.size(), 3);
    EXPECT_EQ(f.settings.back(), SettingsSection::appearance);
}

// The panel window moves itself on a press nobody takes, and then the release never comes
// back: the account button must take its press.
TEST(KeyboardPanelView, TheAccountButtonTakesItsClickAndTogglesItsMenuBelowIt)
{
    KeyboardPanelFixture f;
    f.view->show();
    QWidget *button = f.view->accountButton();
    ASSERT_NE(button, nullptr);
    const QPointF centre = QRectF(button->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.ignore();
    QCoreApplication::sendEvent(button, &press);
    EXPECT_TRUE(press.isAccepted()) << "the press would reach the window and start a move";

    QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
    QMenu *menu = f.view->accountMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->actions().size(), 4) << "three rows and a divider";
    EXPECT_NE(qobject_cast<PanelMenu *>(menu), nullptr) << "drawn in the panels' look";
    EXPECT_NEAR(menu->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y(), 1) << "below the button";

    f.view->toggleAccountMenu();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.view->accountMenu(), nullptr) << "a second click closes it";
}

TEST(KeyboardPanelView, EveryThemeDrawsItsPictureOrGradient)
{
    KeyboardPanelFixture f;
    for (PanelTheme theme : panel_theme::allCases()) {
        f.themeStore.setTheme(theme);
        const PanelPalette palette = PanelPalette::make(theme);
        const QImage image = f.view->grab().toImage();
        const QColor top = pixelAt(image, {600, 2});
        const QColor bottom = pixelAt(image, {600, 594});
        // The pictures are made at the card's size, so they lie on it pixel for pixel.
        const std::optional<QString> name = panel_theme::backgroundImage(theme);
        const QImage picture = name ? ResourceImage::named(*name) : QImage();
        EXPECT_EQ(picture.isNull(), theme == PanelTheme::clay) << panel_theme::rawValue(theme).toStdString();
        const QColor expectedTop = picture.isNull() ? palette.panelTop : picture.pixelColor(600, 2);
        const QColor expectedBottom = picture.isNull() ? palette.panelBottom : picture.pixelColor(600, 594);
        EXPECT_NEAR(top.red(), expectedTop.red(), 4) << panel_theme::rawValue(theme).toStdString();
        EXPECT_NEAR(bottom.red(), expectedBottom.red(), 4) << panel_theme::rawValue(theme).toStdString();
        EXPECT_NEAR(top.blue(), expectedTop.blue(), 4) << panel_theme::rawValue(theme).toStdString();
        EXPECT_EQ(pixelAt(image, {1, 1}).alpha(), 0); // outside the rounded corner
    }
}

// Decoding and scaling the theme's picture was most of a show's work: it is made once per
// picture, card size and scale, and later paints copy it.
TEST(KeyboardPanelView, TheThemePictureIsMadeOnceAndKeptForLaterPaints)
{
    KeyboardPanelFixture f;
    f.themeStore.setTheme(PanelTheme::spotlight);
    const std::optional<QString> name = panel_theme::backgroundImage(PanelTheme::spotlight);
    ASSERT_TRUE(name.has_value());
    const QSize card = KeyboardLayout::contentSize().toSize();
    const QImage first = f.view->grab().toImage();
    const QImage kept = f.view->heldBackdrop();
    EXPECT_EQ(kept.sizeInBytes(), qsizetype(card.width()) * card.height() * 4) << "the picture at the card's size is not kept";
    const QImage second = f.view->grab().toImage();
    EXPECT_EQ(f.view->heldBackdrop().cacheKey(), kept.cacheKey()) << "a later paint made the picture again";
    EXPECT_EQ(first, second);
}

// A hovered key repaints a small part of the card many times a second; whatever part it is,
// it must come out as the whole card's paint has it.
TEST(KeyboardPanelView, APartRepaintedDrawsWhatTheWholeCardHasThere)
{
    KeyboardPanelFixture f;
    const QSize card = KeyboardLayout::contentSize().toSize();
    const std::vector<std::pair<const char *, QRect>> parts = {
        {"a corner", QRect(0, 0, 60, 60)},
        {"the bottom edge", QRect(500, card.height() - 30, 120, 30)},
        {"the header's text", QRect(100, 10, 200, 60)},
        {"keys away from the edge", QRect(300, 200, 160, 160)},
        {"a bit of the corner's curve, off the edges", QRect(card.width() - 16, 8, 8, 8)},
    };
    for (const PanelTheme theme : {PanelTheme::spotlight, panel_theme::allCases().back()}) {
        f.themeStore.setTheme(theme);
        const auto paint = [&](const QRegion &region) {
            const double ratio = f.view->devicePixelRatioF();
            QImage image((QSizeF(f.view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::magenta);
            f.view->render(&image, region.boundingRect().topLeft(), region); // the part lands where it is
            return image;
        };
        const QImage whole = paint(QRegion(f.view->rect()));
        for (const auto &[name, part] : parts) {
            SCOPED_TRACE(name);
            const double ratio = whole.devicePixelRatio();
            const QRect pixels(part.topLeft() * ratio, part.size() * ratio);
            EXPECT_EQ(paint(QRegion(part)).copy(pixels), whole.copy(pixels));
        }
    }
}

// The card's ground (picture or gradient, outline, border, title) is made once per look, in
// every theme: the parts a lifting key repaints at the card's edge or over the header copy it.
TEST(KeyboardPanelView, EveryThemesGroundIsMadeOnceAndPartsCopyIt)
{
    KeyboardPanelFixture f;
    const QSize card = KeyboardLayout::contentSize().toSize();
    const QRect parts[] = {QRect(0, 60, 172, 184), QRect(100, 10, 200, 60), QRect(card.width() - 60, card.height() - 60, 60, 60)};
    qint64 previous = 0;
    for (const PanelTheme theme : panel_theme::allCases()) {
        SCOPED_TRACE(panel_theme::rawValue(theme).toStdString());
        f.themeStore.setTheme(theme);
        const double ratio = f.view->devicePixelRatioF();
        const auto paint = [&](const QRect &part) {
            QImage image((QSizeF(f.view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::magenta);
            f.view->render(&image, part.topLeft(), QRegion(part));
            return image;
        };
        const QImage whole = paint(f.view->rect());
        const QImage kept = f.view->heldBackdrop();
        ASSERT_FALSE(kept.isNull()) << "no ground kept";
        EXPECT_NE(kept.cacheKey(), std::exchange(previous, kept.cacheKey())) << "the last theme's ground kept";
        EXPECT_EQ(kept.size(), card * kept.devicePixelRatio());
        for (const QRect &part : parts) {
            const QRect pixels(part.topLeft() * ratio, part.size() * ratio);
            EXPECT_EQ(paint(part).copy(pixels), whole.copy(pixels));
        }
        EXPECT_EQ(f.view->heldBackdrop().cacheKey(), kept.cacheKey()) << "a part's paint made the ground again";
    }
}

namespace {

// Counts the paints each watched widget receives.
class PaintCount : public QObject {
public:
    void watch(QWidget &widget) { widget.installEventFilter(this); }
    int of(const QObject *widget) const { return m_counts.value(widget); }
    void reset() { m_counts.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[watched];
        return false;
    }

private:
    QHash<const QObject *, int> m_counts;
};

} // namespace

// The pointer moves from one key to the next: the two keys' lifts repaint what lies under them,
// for the frames that show them otherwise, and no other key is drawn again.
TEST(KeyboardPanelView, AHoverChangeRepaintsOnlyTheKeysItReaches)
{
    KeyboardPanelFixture f;
    f.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.view.get()));
    PaintCount paints;
    paints.watch(*f.view);
    QList<KeyCapView *> caps;
    for (const char *token : {"1", "Q", "W", "E", "A", "S", "D", "F", "G", "H", "J", "K", "Z", "X", "P", "Space", "Up", "Right"}) {
        caps << f.view->cap(token);
        paints.watch(*caps.back());
    }
    KeyCapView *from = f.view->cap("S");
    KeyCapView *to = f.view->cap("H");
    const auto settle = [&] {
        for (int frame = 0; frame < 40; ++frame) {
            f.scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
    };
    from->setHovering(true);
    settle();
    paints.reset();
    from->setHovering(false);
    to->setHovering(true);
    settle();

    // What a lift covers: its shadow's margin around the cap and the name bubble above it.
    const auto reach = [](const KeyCapView *cap) {
        const int margin = 40;
        return cap->geometry().adjusted(-margin, -margin - int(KeyCapView::bubbleRise), margin, margin);
    };
    for (const KeyCapView *cap : caps) {
        SCOPED_TRACE(cap->cap().token.toStdString());
        if (!cap->geometry().intersects(reach(from)) && !cap->geometry().intersects(reach(to))) {
            EXPECT_EQ(paints.of(cap), 0);
        }
    }
    EXPECT_GT(paints.of(f.view.get()), 0);
    EXPECT_LE(paints.of(f.view.get()), 16) << "the card under the two lifts, over 40 frames";
}

// Each step of a lift repaints only where it or the step before draws: the window's picture,
// mended step by step, is the keyboard's fresh picture after every step drawn, lifting and
// coming down.
TEST(KeyboardPanelView, EveryStepOfALiftLeavesTheWindowAsTheKeyboardsFreshPicture)
{
    KeyboardPanelFixture f;
    f.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.view.get()));
    QCoreApplication::processEvents();
    // Compared inside the card: a backing store may keep no alpha, and what it holds outside the
    // card's outline is not drawn.
    const auto shown = [&] { return static_cast<const QImage *>(f.view->backingStore()->paintDevice())->convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    const auto fresh = [&] { return f.view->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    const auto distanceInside = [](const QImage &window, const QImage &card) {
        int worst = 0;
        for (int y = 0; y < card.height(); ++y)
            for (int x = 0; x < card.width(); ++x)
                if (qAlpha(card.pixel(x, y)) == 255)
                    worst = std::max(worst, test::channelDistance(window.pixel(x, y) | 0xff000000u, card.pixel(x, y)));
        return worst;
    };
    PaintCount paints;
    paints.watch(*f.view);
    KeyCapView *cap = f.view->cap("S");
    for (const bool hovering : {true, false}) {
        SCOPED_TRACE(hovering ? "lifting" : "coming down");
        cap->setHovering(hovering);
        int steps = 0;
        for (int frame = 0; frame < 30; ++frame) {
            paints.reset();
            f.scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
            // A frame that would draw the same is left out: the window shows the step before.
            if (paints.of(f.view.get()) == 0)
                continue;
            ++steps;
            const QImage window = shown();
            const QImage now = fresh();
            ASSERT_EQ(window.size(), now.size());
            EXPECT_LE(distanceInside(window, now), 2) << "at lift " << cap->liftProgress();
        }
        EXPECT_GE(steps, 4);
    }
}

// The pictures a show draws from (every cap) and those of a pointer crossing a row of keys
// (lifted caps, shadow steps, name bubbles) stay in the shared cache together: the next show
// makes none of them again.
TEST(KeyboardPanelView, AShowsPicturesAndAHoveredRowsFitTheImageCache)
{
    PanelImageCache::shared().clear();
    KeyboardPanelFixture f;
    f.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.view.get()));
    f.view->grab();
    for (const char *token : {"A", "S", "D", "F", "G", "H", "J", "K", "L"}) {
        KeyCapView *cap = f.view->cap(token);
        cap->setHovering(true);
        for (int frame = 0; frame < 30; ++frame) {
            f.scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
        cap->setHovering(false);
    }
    for (int frame = 0; frame < 40; ++frame) {
        f.scheduler.advance(PanelPop::frameInterval);
        QCoreApplication::processEvents();
    }
    EXPECT_LT(PanelImageCache::shared().count(), PanelImageCache::maxEntries);
}

// The launcher puts its keys at rest as it goes, so that its next show starts with none hovered.
TEST(KeyboardPanelView, KeysPutAtRestAreNeitherHoveredNorLifted)
{
    KeyboardPanelFixture f;
    for (const char *token : {"S", "H"}) {
        f.view->cap(token)->setHovering(true);
        f.scheduler.advance(0.05);
    }
    f.view->putKeysAtRest();
    for (const char *token : {"S", "H"}) {
        EXPECT_FALSE(f.view->cap(token)->hovering());
        EXPECT_EQ(f.view->cap(token)->liftProgress(), 0);
    }
}

TEST(KeyboardPanelView, RendersBothLayersInEveryThemeWithHoverAndDrop)
{
    KeyboardPanelFixture f;
    f.rightStore.bind("W", ActionRef::openURL("https://example.com/docs"), "example.com");
    f.rightStore.bind("D", ActionRef::openFolder("/tmp"), "tmp");
    for (PanelTheme theme : panel_theme::allCases()) {
        f.themeStore.setTheme(theme);
        for (LauncherModifier layer : {left, right}) {
            f.session.setCurrent(layer);
            Snapshot::of(*f.view, "launcher-" + panel_theme::rawValue(theme) + "-" + layer.rawValue());
        }
    }
    f.themeStore.setTheme(PanelTheme::spotlight);
    f.session.setCurrent(left);
    KeyCapView *bound = nullptr;
    for (const Binding &b : f.leftStore.bindings()) {
        if (f.view->cap(b.chord.token)) {
            bound = f.view->cap(b.chord.token);
            break;
        }
    }
    ASSERT_NE(bound, nullptr);
    bound->setHovering(true);
    f.scheduler.advance(1);
    QMimeData data;
    data.setText("Q");
    KeyCapView *target = f.view->cap("1");
    f.leftStore.bind("1", ActionRef::openURL("https://example.org"), "example.org");
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    const QImage image = Snapshot::of(*f.view, "launcher-hover-and-drop");
    const QPointF aboveBound = QPointF(bound->geometry().center().x(), bound->y() - 24);
    EXPECT_GT(pixelAt(image, aboveBound).lightnessF(), 0.8); // the white name bubble
}

// The layer keys' names of every language ("Alt izquierdo", "Правый Alt") are drawn inside their key.
TEST(KeyboardPanelView, EveryLanguagesLayerKeyNamesFitTheirKey)
{
    const double room = KeyboardPanelView::optionKeyWidth - 2 * option_key_name::sideInset;
    for (const test::TableFile &file : test::readTableFiles(ModuleBundle::get().path())) {
        for (const char *key : {"key.alt.left", "key.alt.right"}) {
            const auto name = file.table.value(QString::fromLatin1(key));
            if (!name)
                continue;
            const QFont font = option_key_name::font(*name, KeyboardPanelView::optionKeyWidth);
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(*name), room) << file.path().toStdString() << " " << key;
            EXPECT_GE(font.pointSizeF() * 96 / 72, option_key_name::smallestPixelSize);
        }
    }
    const QFont english = option_key_name::font(QStringLiteral("Left Alt"), KeyboardPanelView::optionKeyWidth);
    EXPECT_DOUBLE_EQ(english.pointSizeF() * 96 / 72, option_key_name::pixelSize) << "a name that fits keeps the usual size";
}
