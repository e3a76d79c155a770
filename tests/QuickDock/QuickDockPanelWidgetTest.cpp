#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/QuickDock/QuickDockDocument.h"
#include "DAVev/QuickDock/QuickDockChooser.h"
#include "DAVev/QuickDock/QuickDockPanelController.h"
#include "DAVev/QuickDock/QuickDockPanelView.h"
#include "DAVev/Routing/Launcher.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::FakeScreens;
using tavrix::test::FakeWorkspace;
using tavrix::test::LogCapture;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;
using tavrix::test::TestHome;

namespace {

// A plain square per item, in a colour of its own, so tiles can be found in renders.
QColor colourOf(const QString &path)
{
    return QColor::fromHsv(int(qHash(path) % 360), 200, 230);
}

QuickDockGrid::Face face(const QuickDockItem &item)
{
    QPixmap square(62, 62);
    square.fill(colourOf(item.path));
    return {QIcon(square), item.name()};
}

class QuickDockPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens.all = {{QRect(0, 0, 1440, 900), QRect(0, 32, 1440, 868)}};
        screens.main = screens.all.front();
        screens.pointerAt = QPoint(700, 400);
    }

    QuickDockPanelController &dock(QuickDockKind kind = QuickDockKind::apps)
    {
        if (!m_controller) {
            QuickDockPanelController::Services services{launcher, scheduler, screens, face, [this] {
                                                            return std::function<void()>([this] { ++focusReturns; });
                                                        },
                                                        [this](QuickDockKind asked, QWidget *) {
                                                            chooserKinds << asked;
                                                            if (whileChoosing)
                                                                whileChoosing();
                                                            return chosen;
                                                        }};
            m_controller = std::make_unique<QuickDockPanelController>(themeStore, kind, services);
        }
        return *m_controller;
    }

    QStringList makeItems(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names) {
            paths << TestHome::path() + QLatin1Char('/') + name + QStringLiteral(".desktop");
            QFile(paths.back()).open(QIODevice::WriteOnly);
        }
        return paths;
    }

    void showWith(const QStringList &paths, QuickDockKind kind = QuickDockKind::apps)
    {
        for (const QString &path : paths)
            dock(kind).store().add(path);
        dock(kind).show();
        scheduler.advance(1); // the pop-in settles
        QCoreApplication::processEvents();
    }

    QuickDockGrid &grid() { return dock().view()->grid(); }
    QPoint centreOf(int tile) { return grid().tileRect(tile).center(); }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(grid().mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&grid(), &event);
    }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void moveTo(QPoint at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void click(QPoint at)
    {
        press(at);
        release(at);
    }
    void longPress(int tile)
    {
        press(centreOf(tile));
        scheduler.advance(QuickDockGrid::longPressDuration);
        release(centreOf(tile));
    }

    ManualScheduler scheduler;
    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    FakeScreens screens;
    FakeWorkspace workspace;
    Launcher launcher{workspace};
    LogCapture log;
    int focusReturns = 0;
    QList<QuickDockKind> chooserKinds;
    QStringList chosen;
    std::function<void()> whileChoosing; // runs while the open dialog is up

private:
    std::unique_ptr<QuickDockPanelController> m_controller;
};

} // namespace

TEST_F(QuickDockPanelTest, ShowLogsCentresAndPopsIn)
{
    dock(QuickDockKind::folders).show();
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("quickdock: panel show (folders)")});
    QWidget *window = dock().window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(dock().isVisible());
    EXPECT_EQ(window->size(), QSize(512 + 64, 476 + 64));
    EXPECT_EQ(window->geometry().center(), QRect(0, 32, 1440, 868).center());
    EXPECT_TRUE(dock().interaction().isActive());
    EXPECT_EQ(dock().interaction().id(), QStringLiteral("panel.folderDock"));
    EXPECT_EQ(QuickDockPanelController::interactionId(QuickDockKind::apps), QStringLiteral("panel.appDock"));
}

TEST_F(QuickDockPanelTest, EscapeClosesAndGivesFocusBackAlsoInEditMode)
{
    showWith(makeItems({QStringLiteral("A")}));
    longPress(0);
    ASSERT_TRUE(grid().isEditing());

    QTest::keyClick(dock().window()->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(dock().interaction().isActive());
    scheduler.advance(0.23);
    EXPECT_TRUE(dock().isVisible()) << "fading";
    EXPECT_EQ(focusReturns, 0);
    scheduler.advance(0.01);
    EXPECT_FALSE(dock().isVisible());
    EXPECT_EQ(focusReturns, 1);

    dock().show();
    EXPECT_TRUE(grid().isEditing()) << "a dock closed in edit mode opens in edit mode";
}

TEST_F(QuickDockPanelTest, AShowWithinTheFadeKeepsThePanelUp)
{
    showWith({});
    dock().toggle();
    EXPECT_FALSE(dock().interaction().isActive());
    scheduler.advance(0.1);
    dock().show();
    scheduler.advance(1);
    EXPECT_TRUE(dock().isVisible());
    EXPECT_EQ(focusReturns, 0);
}

TEST_F(QuickDockPanelTest, ClickingATileOpensItAndClosesWithoutFocusReturn)
{
    const QStringList paths = makeItems({QStringLiteral("A"), QStringLiteral("B")});
    showWith(paths);
    click(centreOf(1));
    EXPECT_EQ(workspace.journal, QStringList{QStringLiteral("launch ") + paths[1]});
    scheduler.advance(0.24);
    EXPECT_FALSE(dock().isVisible());
    EXPECT_EQ(focusReturns, 0);
}

TEST_F(QuickDockPanelTest, AFolderThatNothingCanShowSaysSoInAToast)
{
    QList<QString> toasts;
    QuickDockPanelController folders(themeStore, QuickDockKind::folders,
                                     {launcher, scheduler, screens, face, {}, {}, [&toasts](const QString &text, const QString &) { toasts << text; }});
    workspace.fileManagerError = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
    workspace.openSucceeds = false;
    folders.store().add(TestHome::path());
    folders.show();
    scheduler.advance(1);
    QCoreApplication::processEvents();
    QuickDockGrid &tiles = folders.view()->grid();
    const QPoint at = tiles.tileRect(0).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), QPointF(tiles.mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&tiles, &event);
    }
    EXPECT_EQ(toasts, QList<QString>{L("gotofolder.revealFailed")});
    EXPECT_TRUE(log.errors().join('\n').contains(QStringLiteral("could not show ") + TestHome::path())) << log.errors().join('\n').toStdString();
}

TEST_F(QuickDockPanelTest, OnlyALongStillPressEntersEditMode)
{
    showWith(makeItems({QStringLiteral("A"), QStringLiteral("B")}));

    press(centreOf(0));
    scheduler.advance(0.39);
    release(centreOf(0));
    EXPECT_FALSE(grid().isEditing());
    EXPECT_EQ(workspace.journal.size(), 1) << "a short press is a click";
    dock().show();
    scheduler.advance(1);

    press(centreOf(0));
    moveTo(centreOf(0) + QPoint(11, 0));
    scheduler.advance(1);
    release(centreOf(0) + QPoint(11, 0));
    EXPECT_FALSE(grid().isEditing()) << "moved too far";

    press(centreOf(1));
    moveTo(centreOf(1) + QPoint(6, 6));
    scheduler.advance(0.4);
    EXPECT_TRUE(grid().isEditing());
    release(centreOf(1));
    EXPECT_EQ(workspace.journal.size(), 1) << "the long press opens nothing";
}

TEST_F(QuickDockPanelTest, EditModeOpensNothingAndEndsWithDoneOrAClickBeside)
{
    showWith(makeItems({QStringLiteral("A")}));
    longPress(0);
    click(centreOf(0));
    EXPECT_TRUE(workspace.journal.isEmpty());
    EXPECT_TRUE(dock().view()->doneButton().isVisible());

    static_cast<QAbstractButton &>(dock().view()->doneButton()).click();
    EXPECT_FALSE(grid().isEditing());
    EXPECT_FALSE(dock().view()->doneButton().isVisible());

    longPress(0);
    click(QPoint(grid().width() - 5, grid().height() - 5));
    EXPECT_FALSE(grid().isEditing());
}

TEST_F(QuickDockPanelTest, DraggingReordersLiveAndSavesAtOnce)
{
    const QStringList paths = makeItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    showWith(paths);
    longPress(0);
    const QString file = dock().store().fileURL();
    QSignalSpy changes(&dock().store(), &QuickDockStore::itemsChanged);

    press(centreOf(0));
    moveTo(centreOf(0) + QPoint(12, 0));
    EXPECT_EQ(grid().draggingID(), paths[0]);
    const QPoint overC = centreOf(2);
    moveTo(overC);
    const auto written = QuickDockDocument::decode([&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    ASSERT_TRUE(written);
    EXPECT_EQ((QStringList{written->at(0).path, written->at(1).path, written->at(2).path}),
              (QStringList{paths[1], paths[0], paths[2]}))
        << "written before the drop";
    moveTo(overC + QPoint(3, 3));
    EXPECT_EQ(changes.count(), 1) << "one reorder, one write";

    release(overC + QPoint(3, 3));
    EXPECT_FALSE(grid().draggingID());
    EXPECT_EQ(dock().store().items().at(1).path, paths[0]);
    EXPECT_TRUE(workspace.journal.isEmpty());
}

TEST_F(QuickDockPanelTest, TheRemoveBadgeRemovesWithoutAsking)
{
    const QStringList paths = makeItems({QStringLiteral("A"), QStringLiteral("B")});
    showWith(paths);
    click(grid().removeBadgeRect(0).center());
    EXPECT_EQ(dock().store().items().size(), 2) << "no badge out of edit mode";
    longPress(0);
    click(grid().removeBadgeRect(0).center());
    ASSERT_EQ(dock().store().items().size(), 1);
    EXPECT_EQ(dock().store().items().front().path, paths[1]);
}

TEST_F(QuickDockPanelTest, TheAddTileAddsWhatIsChosenOnceEach)
{
    const QStringList paths = makeItems({QStringLiteral("A"), QStringLiteral("B")});
    showWith({paths[0]});
    chosen = {paths[1], paths[0]};
    click(centreOf(1));
    EXPECT_EQ(chooserKinds, QList<QuickDockKind>{QuickDockKind::apps});
    ASSERT_EQ(dock().store().items().size(), 2);
    EXPECT_EQ(dock().store().items().at(1).path, paths[1]);
    EXPECT_TRUE(dock().isVisible());

    chosen.clear();
    longPress(0);
    click(centreOf(2));
    EXPECT_EQ(chooserKinds.size(), 2) << "also in edit mode";
    EXPECT_EQ(dock().store().items().size(), 2);
}

TEST_F(QuickDockPanelTest, TheDockTakesTheKeyboardBackWhenTheOpenDialogCloses)
{
    showWith(makeItems({QStringLiteral("A")}));
    QWidget behind; // the application the window manager focuses as the dialog goes
    behind.resize(40, 40);
    behind.show();
    whileChoosing = [&behind] {
        behind.activateWindow();
        QCoreApplication::processEvents();
    };
    click(centreOf(1));
    QCoreApplication::processEvents();
    ASSERT_EQ(chooserKinds.size(), 1);
    EXPECT_EQ(QApplication::activeWindow(), dock().window());

    QTest::keyClick(QApplication::activeWindow()->windowHandle(), Qt::Key_Escape);
    scheduler.advance(1);
    EXPECT_FALSE(dock().isVisible());
    EXPECT_EQ(focusReturns, 1);
}

TEST_F(QuickDockPanelTest, AnEmptyDockShowsItsNoteWhichLetsClicksThrough)
{
    showWith({});
    QLabel &note = dock().view()->emptyNote();
    EXPECT_TRUE(note.isVisible());
    EXPECT_TRUE(note.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(note.text(), QStringLiteral("No applications yet. Click + to add some; press and hold a tile to rearrange."));
    click(centreOf(0));
    EXPECT_EQ(chooserKinds.size(), 1);
    chosen = makeItems({QStringLiteral("A")});
    click(centreOf(0));
    EXPECT_FALSE(note.isVisible());
}

TEST(QuickDockWobble, NeighboursStartOppositeWithThreePeriods)
{
    EXPECT_DOUBLE_EQ(QuickDockGrid::wobble(0, 0), -1.5);
    EXPECT_NEAR(QuickDockGrid::wobble(0, 0.14), 1.5, 1e-6);
    EXPECT_NEAR(QuickDockGrid::wobble(0, 0.28), -1.5, 1e-6);
    EXPECT_NEAR(QuickDockGrid::wobble(0, 0.07), 0, 1e-6);
    EXPECT_DOUBLE_EQ(QuickDockGrid::wobble(1, 0), 1.5);
    EXPECT_NEAR(QuickDockGrid::wobble(1, 0.155), -1.5, 1e-6);
    EXPECT_GT(QuickDockGrid::wobble(0, 0.02), -1.5 + 1e-3);
    EXPECT_LT(QuickDockGrid::wobble(0, 0.02) + 1.5, 0.2) << "eases in";
    const double halves[] = {0.14, 0.155, 0.17, 0.14};
    for (int seed = 0; seed < 4; ++seed)
        EXPECT_DOUBLE_EQ(QuickDockGrid::wobbleHalfPeriod(seed), halves[seed]);
}

TEST(QuickDockChooser, OffersApplicationsOrFoldersSeveralAtOnce)
{
    QFileDialog apps;
    QuickDockChooser::configure(apps, QuickDockKind::apps);
    EXPECT_EQ(apps.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(apps.nameFilters(), QStringList{QStringLiteral("Applications (*.desktop)")});
    EXPECT_EQ(apps.directory().absolutePath(), QStringLiteral("/usr/share/applications"));

    QFileDialog folders;
    QuickDockChooser::configure(folders, QuickDockKind::folders);
    EXPECT_EQ(folders.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(folders.testOption(QFileDialog::ShowDirsOnly));
    const auto views = folders.findChildren<QAbstractItemView *>();
    ASSERT_FALSE(views.isEmpty());
    for (auto *view : views)
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(QuickDockPanelTest, RendersItemsDimsMissingOnesAndBadgesInEditMode)
{
    QStringList paths = makeItems({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    paths << TestHome::path() + QStringLiteral("/Gone.desktop");
    showWith(paths);
    const auto pixelAt = [&](const QImage &shot, QPoint inGrid) {
        const QPoint inWindow = grid().mapTo(dock().view(), inGrid) + QPoint(32, 32);
        return shot.pixelColor(inWindow * shot.devicePixelRatio());
    };
    const auto iconCentre = [&](int tile) { return grid().tileRect(tile).topLeft() + QPoint(grid().tileRect(tile).width() / 2, 8 + 31); };

    const QImage normal = Snapshot::of(*dock().window(), QStringLiteral("quickdock-apps-items"));
    const QColor present = pixelAt(normal, iconCentre(0));
    EXPECT_LT(std::abs(present.hue() - colourOf(paths[0]).hue()), 8);
    EXPECT_GT(present.saturation(), 150);
    const QColor missing = pixelAt(normal, iconCentre(2));
    EXPECT_LT(missing.saturation(), present.saturation()) << "a missing item is dimmed";

    longPress(0);
    QCoreApplication::processEvents();
    const QImage editing = Snapshot::of(*dock().window(), QStringLiteral("quickdock-apps-editing"));
    const QPoint badge = grid().removeBadgeRect(0).center();
    EXPECT_GT(pixelAt(editing, badge + QPoint(0, 0)).lightness(), 180) << "the white cross";
    EXPECT_LT(pixelAt(editing, badge + QPoint(0, 6)).lightness(), pixelAt(normal, badge + QPoint(0, 6)).lightness() + 1)
        << "the dark disc";
}

TEST_F(QuickDockPanelTest, RendersBothEmptyDocks)
{
    for (const QuickDockKind kind : {QuickDockKind::apps, QuickDockKind::folders}) {
        QuickDockPanelController::Services services{launcher, scheduler, screens, face, {}, {}};
        QuickDockPanelController controller(themeStore, kind, services);
        controller.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
        const QImage shot = Snapshot::of(*controller.window(), kind == QuickDockKind::apps ? QStringLiteral("quickdock-apps-empty")
                                                                                             : QStringLiteral("quickdock-folders-empty"));
        EXPECT_EQ(shot.pixelColor(5, 5).alpha(), 0) << "outside the card";
        const QPoint centre = controller.window()->rect().center() * shot.devicePixelRatio();
        EXPECT_GT(shot.pixelColor(centre).alpha(), 100) << "the glass";
        controller.hide(false);
        scheduler.advance(1);
    }
    EXPECT_EQ(QuickDockPanelView::keyHint(QuickDockKind::apps), QStringLiteral("Left Alt+`"));
    EXPECT_EQ(QuickDockPanelView::keyHint(QuickDockKind::folders), QStringLiteral("Right Alt+`"));
}

TEST_F(QuickDockPanelTest, WithoutAFaceProviderATileShowsTheDesktopsIconForItsPath)
{
    QuickDockPanelController::Services services{launcher, scheduler, screens, {}, {}, {}};
    QuickDockPanelController controller(themeStore, QuickDockKind::folders, services);
    controller.store().add(TestHome::path());
    controller.show();
    scheduler.advance(1);
    QCoreApplication::processEvents();
    QuickDockGrid &tiles = controller.view()->grid();
    const QImage shot = Snapshot::of(*controller.window(), QStringLiteral("quickdock-folders-default-face"));
    const auto inShot = [&](QPoint inGrid) { return (tiles.mapTo(controller.view(), inGrid) + QPoint(32, 32)) * shot.devicePixelRatio(); };
    const QColor glass = shot.pixelColor(inShot(QPoint(tiles.width() / 2, tiles.height() - 10)));
    const QRect icon(tiles.tileRect(0).center().x() - 31, tiles.tileRect(0).top() + 8, 62, 62);
    int drawn = 0;
    for (int y = icon.top(); y <= icon.bottom(); ++y) {
        for (int x = icon.left(); x <= icon.right(); ++x) {
            const QColor pixel = shot.pixelColor(inShot(QPoint(x, y)));
            drawn += std::abs(pixel.red() - glass.red()) + std::abs(pixel.green() - glass.green()) + std::abs(pixel.blue() - glass.blue()) > 60;
        }
    }
    EXPECT_GT(drawn, 300) << "an icon covers part of the tile";
    EXPECT_EQ(QuickDockItem{TestHome::path()}.name(), QFileInfo(TestHome::path()).fileName());
}
