#include "DAVev/Core/TextBound.h"
#include "DAVev/Screenshot/ResizableTextBox.h"
#include "tests/Support/QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// An owner 400 points high; the text frame (100, 200, 220, 60) is y-up in it.
class ResizableTextBoxTest : public ::testing::Test {
protected:
    QWidget owner;
    ResizableTextBox *box = [this] {
        owner.resize(600, 400);
        return new ResizableTextBox(QRectF(100, 200, 220, 60), Qt::red, 15, 400, &owner);
    }();
};

} // namespace

TEST_F(ResizableTextBoxTest, TheBoxGrowsTheFrameBy12AndTheTextSits20Inside)
{
    EXPECT_EQ(box->boxFrame(), QRectF(88, 188, 244, 84));
    EXPECT_EQ(box->geometry(), QRect(88, 400 - 272, 244, 84)) << "placed y-down in the owner";
    EXPECT_EQ(box->textView()->geometry(), QRect(20, 20, 204, 44));
    // Handle 0 is the frame's bottom-left corner: (12, 72) in the box's y-down space.
    EXPECT_EQ(box->handle(0)->geometry(), QRect(1, 61, 22, 22));
    EXPECT_EQ(box->handle(7)->geometry(), QRect(221, 1, 22, 22));
    EXPECT_EQ(box->handle(4)->geometry(), QRect(221, 31, 22, 22));
    EXPECT_EQ(box->handle(0)->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(box->handle(2)->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(box->handle(6)->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(box->handle(3)->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(box->cursor().shape(), Qt::OpenHandCursor);

    const QImage handle = box->handle(0)->grab().toImage();
    EXPECT_EQ(handle.pixelColor(11, 11), QColor(Qt::white)) << "a white disc on the handle point";
    const QColor ring = handle.pixelColor(11, 6);
    EXPECT_GT(ring.blue() - ring.red(), 60) << "the accent ring at radius 5";
}

TEST_F(ResizableTextBoxTest, EachHandleResizesByItsRow)
{
    const QRectF frame(0, 0, 200, 100);
    const QSizeF d(10, 5);
    const std::vector<std::pair<int, QRectF>> rows{
        {0, {10, 5, 190, 95}}, {1, {0, 5, 200, 95}}, {2, {0, 5, 210, 95}}, {3, {10, 0, 190, 100}},
        {4, {0, 0, 210, 100}}, {5, {10, 0, 190, 105}}, {6, {0, 0, 200, 105}}, {7, {0, 0, 210, 105}},
    };
    for (const auto &[handle, expected] : rows)
        EXPECT_EQ(ResizableTextBox::resized(frame, handle, d), expected) << "handle " << handle;
}

TEST_F(ResizableTextBoxTest, ShrinkingStopsAt94By60AndALeftHandleKeepsMovingTheOrigin)
{
    std::vector<QRectF> reports;
    box->onFrameChange = [&](const QRectF &frame) { reports.push_back(frame); };
    box->resizeBy(7, QSizeF(-500, -500));
    EXPECT_EQ(box->boxFrame(), QRectF(88, 188, 94, 60));
    EXPECT_EQ(reports.back(), QRectF(100, 200, 70, 36)) << "the frame inset by 12";
    box->resizeBy(0, QSizeF(30, 20));
    EXPECT_EQ(box->boxFrame(), QRectF(118, 208, 94, 60)) << "the origin slides at the minimum";
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ResizableTextBoxTest, DraggingTheMarginMovesTheFrameAtItsSize)
{
    std::vector<QRectF> reports;
    box->onFrameChange = [&](const QRectF &frame) { reports.push_back(frame); };
    owner.show();
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(box->cursor().shape(), Qt::ClosedHandCursor);
    for (const QPoint step : {QPoint(15, 10), QPoint(25, 30)}) {
        QMouseEvent move(QEvent::MouseMove, step, box->mapToGlobal(step), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
    }
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(25, 30));
    EXPECT_EQ(box->cursor().shape(), Qt::OpenHandCursor);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], QRectF(110, 195, 220, 60)) << "10 right, 5 down (y-up: minus)";
    EXPECT_EQ(reports[1].size(), QSizeF(220, 60));
}

TEST_F(ResizableTextBoxTest, ReturnAddsALineAndEscapeAsksToFinish)
{
    int commits = 0;
    box->onCommit = [&] { ++commits; };
    QTest::keyClicks(box->textView(), QStringLiteral("one"));
    QTest::keyClick(box->textView(), Qt::Key_Return);
    QTest::keyClicks(box->textView(), QStringLiteral("two"));
    EXPECT_EQ(box->textView()->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(commits, 0);
    QTest::keyClick(box->textView(), Qt::Key_Escape);
    EXPECT_EQ(commits, 1);
}

// A paste past the text fields' bound is not taken, and a tip under the box says why.
TEST_F(ResizableTextBoxTest, ALongPasteIsRefusedWithATipUnderTheBox)
{
    owner.show();
    QGuiApplication::clipboard()->setText(QString(20'000, u'x'));
    box->textView()->paste();
    EXPECT_EQ(box->textView()->toPlainText(), QString());
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), TextBound::plainTextField.refusal(TextBound::Excess::line));
    QGuiApplication::clipboard()->setText(QStringLiteral("short"));
    box->textView()->paste();
    EXPECT_EQ(box->textView()->toPlainText(), QStringLiteral("short"));
    QToolTip::hideText();
    QGuiApplication::clipboard()->clear();
}
