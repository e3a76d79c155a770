#include "DAVev/DevTools/ColorToolView.h"
#include "DAVev/DevTools/IconButton.h"
#include "DAVev/Panel/ToolField.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/Snapshot.h"

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::Snapshot;
using tavrix::test::devtools::click;
using tavrix::test::devtools::ToolHarness;

namespace {

class ColorToolTest : public ::testing::Test, protected ToolHarness {
protected:
    void SetUp() override
    {
        view.resize(440, 400);
        view.show();
    }
    void type(const QString &text) { view.input().setText(text); }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < 3; ++i)
            if (view.row(i).isVisible())
                out << view.row(i).text();
        return out;
    }
    // The card's ink: the darkest or lightest pixel of its hex code.
    QColor cardInk(const QString &name)
    {
        const QImage shot = Snapshot::onDark(view.card(), name);
        const QRect text = QRect(16, 20, 120, shot.height() / shot.devicePixelRatio() - 40);
        QColor best = shot.pixelColor(text.topLeft() * shot.devicePixelRatio());
        const int base = best.lightness();
        for (int y = text.top(); y < text.bottom(); ++y)
            for (int x = text.left(); x < text.right(); ++x) {
                const QColor c = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
                if (std::abs(c.lightness() - base) > std::abs(best.lightness() - base))
                    best = c;
            }
        return best;
    }

    ColorToolView view{services};
};

} // namespace

TEST_F(ColorToolTest, ReadsEveryNotationAndSaysWhenItCannot)
{
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(view.invalidLine(), std::nullopt);
    for (const QString &bad : {QStringLiteral("   "), QStringLiteral("nope")}) {
        type(bad);
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(view.invalidLine(), QStringLiteral("Not a colour this tool can read.")) << bad.toStdString();
    }
    type(QStringLiteral("#336699"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("rgb(51, 102, 153)"), QStringLiteral("hsl(210, 50%, 40%)"),
                                   QStringLiteral("hsb(210, 67%, 60%)")}));
    EXPECT_EQ(view.invalidLine(), std::nullopt);
    EXPECT_GT(cardInk(QStringLiteral("devtools-color-336699")).lightness(), 200) << "white ink";
    type(QStringLiteral("#FFFFFFFE"));
    EXPECT_EQ(rows().front(), QStringLiteral("rgba(255, 255, 255, 1)"));
    const QImage translucent = Snapshot::of(view.card(), QStringLiteral("devtools-color-translucent"));
    EXPECT_LT(translucent.pixelColor(translucent.width() - 30, 10).alpha(), 255);
    type(QStringLiteral("#999999"));
    EXPECT_GT(cardInk(QStringLiteral("devtools-color-999999")).lightness(), 200) << "luma exactly 0.6: white";
    type(QStringLiteral("#9A9A9A"));
    EXPECT_LT(cardInk(QStringLiteral("devtools-color-9a9a9a")).lightness(), 80) << "black at 0.85";
}

TEST_F(ColorToolTest, EachCopyKeepsItsOwnMark)
{
    type(QStringLiteral("#336699"));
    click(view.card());
    EXPECT_EQ(pasteboard.text(), QStringLiteral("#336699"));
    EXPECT_TRUE(view.isCopied(QStringLiteral("#336699")));
    scheduler.advance(1.0);
    click(view.row(0));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("rgb(51, 102, 153)"));
    EXPECT_FALSE(view.isCopied(QStringLiteral("#336699"))) << "the card's mark goes at once";
    scheduler.advance(0.5);
    EXPECT_TRUE(view.isCopied(QStringLiteral("rgb(51, 102, 153)"))) << "the card's reset leaves the row alone";
    scheduler.advance(0.8);
    EXPECT_FALSE(view.isCopied(QStringLiteral("rgb(51, 102, 153)")));
}

TEST_F(ColorToolTest, TheEyedropperReplacesTheTextCancelKeepsItAndAFailureSaysSo)
{
    type(QStringLiteral("hsl(0, 0%, 0%)"));
    click(view.pickButton());
    ASSERT_TRUE(sampler.isSampling());
    sampler.answer(platform::ColorSampleCancelled{});
    EXPECT_EQ(view.input().text(), QStringLiteral("hsl(0, 0%, 0%)"));
    click(view.pickButton());
    sampler.answer(QColor(0x12, 0x34, 0x56, 128));
    EXPECT_EQ(view.input().text(), QStringLiteral("#123456"));
    click(view.pickButton());
    sampler.answer(platform::ColorSampleFailure{QStringLiteral("no X11 session")});
    EXPECT_EQ(view.pickFailedLine(), QStringLiteral("The screen colour could not be read (an X11 session is needed)."));
    EXPECT_EQ(view.input().text(), QStringLiteral("#123456"));
    QTest::keyClicks(&view.input(), QStringLiteral("7"));
    EXPECT_EQ(view.pickFailedLine(), std::nullopt) << "until the next edit";
}
