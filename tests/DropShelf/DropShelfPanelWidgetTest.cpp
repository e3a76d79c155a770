#include "DAVev/Core/AppPaths.h"
#include "DAVev/DropShelf/DropShelfItemRow.h"
#include "DAVev/DropShelf/DropShelfPanelController.h"
#include "DAVev/DropShelf/DropShelfPanelView.h"
#include "DAVev/DropShelf/DropShelfStore.h"
#include "DAVev/Panel/PanelBadge.h"
#include "DAVev/Panel/PanelFooterButton.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestHome.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDir>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Pasteboard;
using tavrix::platform::Preferences;
using tavrix::test::FakePasteboard;
using tavrix::test::FakeScreens;
using tavrix::test::LogCapture;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;
using tavrix::test::TestHome;
using Kind = tavrix::ShelfItem::Kind;

namespace {

QByteArray png(QColor colour = Qt::red)
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class DropShelfPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(documents));
        QFile report(documents + "/report.pdf");
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    }
    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    DropShelfPanelView &view() { return *panel.view(); }
    DropShelfStore &store() { return panel.store(); }
    void settle()
    {
        scheduler.runPending();
        QCoreApplication::processEvents();
    }
    QStringList counts() const
    {
        QStringList out;
        for (const PanelBadge *badge : panel.view()->header().findChildren<PanelBadge *>())
            if (badge->metaObject() == &PanelBadge::staticMetaObject)
                out << badge->text();
        return out;
    }
    DropShelfItemRow &row(int index) { return *view().rows().at(index); }
    void click(QWidget &widget) { QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center()); }
    // The pointer comes onto the row, and the row lays out what it shows for it.
    static void hover(QWidget &row)
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&row, &enter);
        QCoreApplication::processEvents();
    }

    const QString documents = TestHome::path() + QStringLiteral("/Documents");
    ManualScheduler scheduler;
    FakePasteboard pasteboard;
    Preferences defaults{Preferences::defaultPath()};
    ThemeStore themeStore{defaults};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    DropShelfPanelController panel{themeStore, {scheduler, screens, pasteboard, {}, platform::SerialQueue::Mode::synchronous}};
};

} // namespace

TEST_F(DropShelfPanelTest, AnEmptyShelfHasNoCountAndAnInertClear)
{
    LogCapture log;
    showSettled();
    EXPECT_EQ(panel.window()->size(), QSize(404, 524));
    EXPECT_EQ(panel.interaction().id(), QStringLiteral("panel.dropShelf"));
    EXPECT_EQ(log.events(), QStringList{"dropshelf: panel show"});
    EXPECT_TRUE(view().isShowingEmptyState());
    EXPECT_EQ(counts(), QStringList());
    EXPECT_FALSE(view().clearButton().isEnabled());
    click(view().clearButton());
    EXPECT_EQ(QFile::exists(AppPaths::dropShelfFile()), false) << "a dimmed clear does nothing";
    Snapshot::onDark(*panel.window(), QStringLiteral("drop-shelf-empty"));

    store().addText(QStringLiteral("one"));
    settle();
    EXPECT_EQ(counts(), QStringList{"1"});
    EXPECT_TRUE(view().clearButton().isEnabled());
}

TEST_F(DropShelfPanelTest, DropsAddFilesLinksPicturesAndTextAndRefuseTheRest)
{
    showSettled();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/a/one.txt"), QUrl::fromLocalFile("/a/two.txt"), QUrl::fromLocalFile("/a/three.txt")});
    files.setText("one.txt two.txt three.txt");
    EXPECT_TRUE(view().handleDrop(files));
    EXPECT_EQ(store().items().size(), 3);

    QMimeData link;
    link.setUrls({QUrl("https://example.com/path?q=1#top")});
    EXPECT_TRUE(view().handleDrop(link));
    EXPECT_EQ(store().items().front().kind, Kind::text);
    EXPECT_EQ(store().items().front().value, "https://example.com/path?q=1#top");

    QMimeData picture;
    picture.setImageData(QImage::fromData(png()));
    EXPECT_TRUE(view().handleDrop(picture));
    settle();
    EXPECT_EQ(store().items().front().kind, Kind::image);

    QMimeData other;
    other.setData("application/x-something", "bytes");
    EXPECT_FALSE(view().handleDrop(other));
    QDragEnterEvent refused(QPoint(100, 200), Qt::CopyAction | Qt::MoveAction, &other, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(view().isDropTargeted());
    QDragEnterEvent taken(QPoint(100, 200), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view(), &taken);
    EXPECT_TRUE(taken.isAccepted());
    EXPECT_EQ(taken.dropAction(), Qt::CopyAction) << "never a move of the user's file";
    EXPECT_TRUE(view().isDropTargeted());
    Snapshot::onDark(*panel.window(), QStringLiteral("drop-shelf-targeted"));
    QDragLeaveEvent left;
    QCoreApplication::sendEvent(&view(), &left);
    EXPECT_FALSE(view().isDropTargeted());
    EXPECT_EQ(store().items().size(), 5);
    settle();
    EXPECT_EQ(view().rows().size(), 5);
    Snapshot::onDark(*panel.window(), QStringLiteral("drop-shelf-entries"));
}

TEST_F(DropShelfPanelTest, AClickCopiesExactlyTheEntryAndMovesTheCheckMark)
{
    showSettled();
    store().addFile(documents + "/report.pdf");
    store().addText(QStringLiteral("second"));
    settle();
    click(row(0));
    EXPECT_EQ(pasteboard.content(), (FakePasteboard::Content{{Pasteboard::plainText, "second"}}));
    EXPECT_TRUE(row(0).checkMark().isVisible());
    scheduler.advance(0.5);
    click(row(1));
    const QByteArray url = QUrl::fromLocalFile(documents + "/report.pdf").toEncoded();
    EXPECT_EQ(pasteboard.content(), (FakePasteboard::Content{{Pasteboard::plainText, (documents + "/report.pdf").toUtf8()},
                                                             {"text/uri-list", url + "\r\n"},
                                                             {"x-special/gnome-copied-files", "copy\n" + url}}));
    EXPECT_FALSE(row(0).checkMark().isVisible()) << "the mark moves at once";
    EXPECT_TRUE(row(1).checkMark().isVisible());
    scheduler.advance(1.0);
    EXPECT_TRUE(row(1).checkMark().isVisible()) << "the first click's reset leaves the second mark";
    scheduler.advance(0.11);
    EXPECT_FALSE(row(1).checkMark().isVisible());
}

TEST_F(DropShelfPanelTest, AMissingPictureLeavesTheClipboardAsItWas)
{
    showSettled();
    store().addImage(QImage::fromData(png()));
    settle();
    const QString blob = store().items().front().value;
    EXPECT_EQ(row(0).glyph(), QString()) << "a picture that reads shows itself";
    click(row(0));
    EXPECT_EQ(pasteboard.content().value(Pasteboard::png), png());
    scheduler.advance(2);

    pasteboard.copyText(QStringLiteral("the user's copy"));
    QFile::remove(AppPaths::dropShelfBlobsDirectory() + '/' + blob);
    store().addText(QStringLiteral("refresh"));
    settle();
    EXPECT_EQ(row(1).glyph(), QStringLiteral("photo"));
    const int writes = pasteboard.writes;
    click(row(1));
    EXPECT_EQ(pasteboard.writes, writes);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("the user's copy"));
    EXPECT_FALSE(row(1).checkMark().isVisible());
}

TEST_F(DropShelfPanelTest, StashingFlashesOnlyWhenSomethingWasAdded)
{
    showSettled();
    click(view().stashButton());
    settle();
    EXPECT_EQ(view().stashButton().text(), QStringLiteral("Stash Clipboard"));
    EXPECT_TRUE(store().items().isEmpty());

    pasteboard.copyText(QStringLiteral("parked"));
    click(view().stashButton());
    settle();
    EXPECT_EQ(view().stashButton().text(), QStringLiteral("Stashed"));
    scheduler.advance(1.2);
    EXPECT_EQ(view().stashButton().text(), QStringLiteral("Stash Clipboard"));
}

TEST_F(DropShelfPanelTest, AStashWhoseOwnerDoesNotAnswerSaysSoAndAddsNothing)
{
    showSettled();
    pasteboard.copyText(QStringLiteral("held by a hung program"));
    pasteboard.holdReads = true;
    click(view().stashButton());
    settle();
    EXPECT_EQ(view().stashButton().text(), QStringLiteral("Stash Clipboard")) << "nothing is said before the owner had its time";
    pasteboard.leaveUnanswered();
    settle();
    EXPECT_EQ(view().stashButton().text(), QStringLiteral("The clipboard's owner did not answer"));
    EXPECT_TRUE(store().items().isEmpty());
    scheduler.advance(DropShelfPanelView::flashDuration + 0.1);
    EXPECT_EQ(view().stashButton().text(), QStringLiteral("The clipboard's owner did not answer")) << "a failure stays to be read";
    scheduler.advance(DropShelfPanelView::failureDuration);
    EXPECT_EQ(view().stashButton().text(), QStringLiteral("Stash Clipboard"));
}

TEST_F(DropShelfPanelTest, RowsShowTitlesSubtitlesAndTheRemoveButtonOnHover)
{
    showSettled();
    store().addFile(documents + "/report.pdf");
    store().addText(QStringLiteral("\n\nfirst line\r\nsecond line"));
    settle();
    struct Case {
        int row;
        QString title;
        QString subtitle;
    };
    const DropShelfStore::DiskState present{true, {}};
    for (const Case &c : {Case{0, "first line", "22 characters"}, Case{1, "report.pdf", "Documents"}}) {
        EXPECT_EQ(DropShelfItemRow::title(row(c.row).item()), c.title);
        EXPECT_EQ(DropShelfItemRow::subtitle(row(c.row).item(), present), c.subtitle);
        const QStringList labels = [&] {
            QStringList texts;
            for (const QLabel *label : row(c.row).findChildren<QLabel *>())
                texts << label->toolTip() + label->text();
            return texts;
        }();
        EXPECT_TRUE(labels.contains(c.subtitle)) << labels.join(" | ").toStdString();
    }
    EXPECT_EQ(row(0).glyph(), QStringLiteral("text.alignleft"));
    QFile::remove(documents + "/report.pdf");
    store().addText(QStringLiteral("refresh"));
    settle();
    EXPECT_EQ(DropShelfItemRow::subtitle(row(2).item(), {false, {}}), QStringLiteral("Missing"));
    QStringList shown;
    for (const QLabel *label : row(2).findChildren<QLabel *>())
        shown << label->text();
    EXPECT_TRUE(shown.contains("Missing")) << shown.join(" | ").toStdString();

    hover(row(0));
    EXPECT_TRUE(row(0).isHovering());
    EXPECT_TRUE(row(0).removeButton().isVisible());
    click(row(0).removeButton());
    EXPECT_EQ(store().items().size(), 2);

    settle();
    click(row(0)); // copied: the mark replaces the remove button even while hovered
    EXPECT_EQ(pasteboard.text(), QStringLiteral("first line\r\nsecond line"));
    hover(row(0));
    EXPECT_TRUE(row(0).checkMark().isVisible());
    EXPECT_FALSE(row(0).removeButton().isVisible());
}

TEST_F(DropShelfPanelTest, AFileGoneAfterShelvingShowsMissingAtTheNextDrawingAndBackWhenItReturns)
{
    showSettled();
    store().addFile(documents + "/report.pdf");
    settle();
    ASSERT_EQ(row(0).subtitleLabel().text(), QStringLiteral("Documents"));

    ASSERT_TRUE(QDir(documents).removeRecursively());
    panel.hide(false);
    showSettled();
    row(0).grab();
    EXPECT_EQ(row(0).subtitleLabel().text(), QStringLiteral("Missing")) << "reopened with the list unchanged";

    ASSERT_TRUE(QDir().mkpath(documents));
    QFile report(documents + "/report.pdf");
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    row(0).grab();
    EXPECT_EQ(row(0).subtitleLabel().text(), QStringLiteral("Documents"));
}

// While the shelf is shown, nothing need draw it again for a file deleted or brought back to
// show as it is within a second; a hidden shelf looks at no file.
TEST_F(DropShelfPanelTest, AShownShelfSaysWithinASecondThatAFileWentOrCameBack)
{
    showSettled();
    store().addFile(documents + "/report.pdf");
    settle();
    ASSERT_EQ(row(0).subtitleLabel().text(), QStringLiteral("Documents"));

    ASSERT_TRUE(QDir(documents).removeRecursively());
    scheduler.advance(DropShelfPanelView::presenceInterval);
    EXPECT_EQ(row(0).subtitleLabel().text(), QStringLiteral("Missing"));
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QFile(documents + "/report.pdf").open(QIODevice::WriteOnly));
    scheduler.advance(DropShelfPanelView::presenceInterval);
    EXPECT_EQ(row(0).subtitleLabel().text(), QStringLiteral("Documents"));

    panel.hide(false);
    scheduler.advance(1);
    ASSERT_FALSE(panel.isVisible());
    ASSERT_TRUE(QDir(documents).removeRecursively());
    scheduler.advance(5 * DropShelfPanelView::presenceInterval);
    EXPECT_EQ(row(0).subtitleLabel().text(), QStringLiteral("Documents")) << "looked at while hidden";
}

TEST_F(DropShelfPanelTest, ADragCarriesACopyOfTheEntry)
{
    store().addFile(documents + "/report.pdf");
    store().addImage(QImage::fromData(png()));
    settle();
    const std::unique_ptr<QMimeData> file(DropShelfPanelView::dragDataFor(store().items().at(1), store()));
    EXPECT_EQ(file->urls(), QList<QUrl>{QUrl::fromLocalFile(documents + "/report.pdf")});
    EXPECT_EQ(file->text(), documents + "/report.pdf");
    const std::unique_ptr<QMimeData> picture(DropShelfPanelView::dragDataFor(store().items().at(0), store()));
    EXPECT_EQ(picture->data(Pasteboard::png), png());
    EXPECT_EQ(picture->urls(), QList<QUrl>{QUrl::fromLocalFile(*store().imagePath(store().items().at(0)))});
    QFile::remove(*store().imagePath(store().items().at(0)));
    EXPECT_EQ(DropShelfPanelView::dragDataFor(store().items().at(0), store()), nullptr) << "a missing picture drags nothing";
}

TEST_F(DropShelfPanelTest, TheRowsLieOnTheCardsGlass)
{
    for (const char *text : {"one", "two", "three"})
        store().addText(QString::fromLatin1(text));
    showSettled();
    settle();
    ASSERT_EQ(view().rows().size(), 3);
    auto *graphics = panel.window()->findChild<QGraphicsView *>();
    ASSERT_TRUE(graphics);
    const QImage shot = Snapshot::onDark(*panel.window(), QStringLiteral("drop-shelf-rows"));
    const double ratio = shot.devicePixelRatio();
    const auto atWindow = [&](QWidget &widget, QPointF inWidget) {
        QWidget *embedded = widget.window();
        const QPointF inScene = embedded->graphicsProxyWidget()->mapToScene(QPointF(widget.mapTo(embedded, QPoint())) + inWidget);
        return ((graphics->mapFromScene(inScene) + graphics->viewport()->mapTo(panel.window(), QPoint())).toPointF() * ratio).toPoint();
    };
    // The glass between the footer's buttons (a shade darker) is what the list must lie on too.
    QWidget &stash = view().stashButton();
    const QRgb glass = shot.pixel(atWindow(stash, QPointF(stash.width() + 30, stash.height() / 2.0)));
    ASSERT_GT(qAlpha(glass), 0);
    DropShelfItemRow &last = row(2);
    for (const QPointF beside : {QPointF(-6, last.height() / 2.0), QPointF(last.width() / 2.0, last.height() + 3), QPointF(last.width() / 2.0, last.height() + 60)}) {
        const QRgb pixel = shot.pixel(atWindow(last, beside));
        EXPECT_NEAR(qAlpha(pixel), qAlpha(glass), 12) << beside.x() << "," << beside.y();
        EXPECT_NEAR(qGray(pixel), qGray(glass), 6) << beside.x() << "," << beside.y();
    }

    // Enough rows to scroll: the bar is the panels' thin one, its track the glass.
    for (int i = 0; i < 12; ++i)
        store().addText(QStringLiteral("more %1").arg(i));
    settle();
    const auto bars = view().findChildren<QScrollBar *>();
    const auto shown = std::find_if(bars.begin(), bars.end(), [](QScrollBar *bar) { return bar->isVisible() && bar->orientation() == Qt::Vertical; });
    ASSERT_NE(shown, bars.end()) << "the rows do not scroll";
    EXPECT_LE((*shown)->width(), 8);
    const QImage bar = (*shown)->grab().toImage();
    EXPECT_LT(qAlpha(bar.pixel(bar.width() / 2, bar.height() - 3)), 40) << "a light track over the glass";
}
