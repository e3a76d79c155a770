#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/WrapLayout.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

std::vector<qsizetype> starts(const WrapLayout &layout)
{
    std::vector<qsizetype> rows;
    for (qsizetype row = 0; row < layout.rowCount(); ++row)
        rows.push_back(layout.rowStart(row));
    return rows;
}

} // namespace

TEST(WrapLayout, BreaksAtLineEndsAndAtTheWidthNeverInsideASurrogatePair)
{
    WrapLayout layout(PanelText::monospace(12), 80);
    const qreal cell = layout.glyphAt(u"x", 0, 0).width;
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString text = QStringLiteral("xxxxxxxxxx\n\nxxx") + emoji + QStringLiteral("xxxxx\n");
    layout.relayout(text, cell * 4.5);
    // Four cells a row: "xxxx" "xxxx" "xx\n" "\n", then the rest however wide the pair is.
    const std::vector<qsizetype> rows = starts(layout);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 4);
    EXPECT_EQ(rows[2], 8);
    EXPECT_EQ(rows[3], 11) << "a row ends after its line break";
    EXPECT_EQ(rows[4], 12);
    EXPECT_EQ(rows.back(), text.size()) << "a text ending in a line break has an empty last row";
    for (const qsizetype start : rows)
        EXPECT_FALSE(start < text.size() && text[start].isLowSurrogate()) << "a row starts inside a pair at " << start;
    EXPECT_EQ(layout.rowOf(4), 1) << "the caret at a wrap shows at the next row's start";
    EXPECT_EQ(layout.rowEnd(text, 2), 10) << "before the line break";
}

// However a text is edited, the rows that follow the edit are the rows of the whole text laid
// out afresh.
TEST(WrapLayout, RowsFollowingEditsAreTheRowsOfAFreshLayout)
{
    QRandomGenerator random(7);
    const QString pieces[] = {QStringLiteral("a"),   QStringLiteral("bc"), QStringLiteral("\t"), QStringLiteral("\n"),
                              QStringLiteral("中文"), QString::fromUcs4(U"\U0001F600"), QStringLiteral("      "),
                              QStringLiteral("word ").repeated(7)};
    const auto piece = [&] {
        QString made;
        for (int count = random.bounded(1, 6); count > 0; --count)
            made += pieces[random.bounded(int(std::size(pieces)))];
        return made;
    };
    WrapLayout edited(PanelText::monospace(12), 80);
    WrapLayout fresh(PanelText::monospace(12), 80);
    QString text;
    for (int i = 0; i < 40; ++i)
        text += piece();
    edited.relayout(text, 150);
    for (int step = 0; step < 600; ++step) {
        // Positions never split a pair, as the editor's never do.
        const auto boundary = [&](qsizetype at) { return at > 0 && at < text.size() && text[at].isLowSurrogate() ? at - 1 : at; };
        const qsizetype from = boundary(random.bounded(int(text.size() + 1)));
        const qsizetype to = boundary(std::min<qsizetype>(text.size(), from + random.bounded(0, 30)));
        const QString inserted = random.bounded(3) == 0 ? QString() : piece();
        text.replace(from, std::max(from, to) - from, inserted);
        edited.update(text, from, std::max(from, to) - from, inserted.size());
        fresh.relayout(text, 150);
        ASSERT_EQ(starts(edited), starts(fresh)) << "after step " << step << " replacing at " << from;
    }
}

TEST(WrapLayout, PositionsAndPlacesAgreeAlongARow)
{
    WrapLayout layout(PanelText::monospace(12), 80);
    const QString text = QStringLiteral("ab\tc中d");
    layout.relayout(text, 1000);
    for (qsizetype position = 0; position <= text.size(); ++position)
        EXPECT_EQ(layout.positionAt(text, 0, layout.xOf(text, position)), position);
    EXPECT_EQ(layout.xOf(text, 3), 80) << "a tab reaches the next stop";
    EXPECT_EQ(layout.positionAt(text, 0, 5000), text.size());
}
