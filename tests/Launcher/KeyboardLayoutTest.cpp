#include "DAVev/Launcher/KeyboardLayout.h"

#include "DAVev/Binding/KeyCode.h"

#include <QSet>

#include <gtest/gtest.h>

namespace KeyboardLayout = tavrix::KeyboardLayout;
using tavrix::KeyCap;

TEST(KeyboardLayout, ContentSizeIsFixed)
{
    EXPECT_EQ(KeyboardLayout::contentSize(), QSizeF(1246, 597));
}

TEST(KeyboardLayout, NumberRowIsLargerThanTheOthers)
{
    EXPECT_EQ(KeyboardLayout::keyWidth(0), 85);
    EXPECT_EQ(KeyboardLayout::rowHeight(0), 85);
    for (const int row : {1, 2, 3}) {
        EXPECT_EQ(KeyboardLayout::keyWidth(row), 75) << row;
        EXPECT_EQ(KeyboardLayout::rowHeight(row), 75) << row;
    }
}

TEST(KeyboardLayout, FourRowsOfValidDistinctTokensThatDisplayAsThemselves)
{
    const auto &rows = KeyboardLayout::rows();
    ASSERT_EQ(rows.size(), 4);
    const qsizetype sizes[] = {12, 12, 11, 10};
    const qreal widths[] = {1174, 1054, 965, 876};
    QSet<QString> tokens;
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(rows[row].size(), sizes[row]) << row;
        const qsizetype caps = rows[row].size();
        EXPECT_EQ(caps * KeyboardLayout::keyWidth(row) + (caps - 1) * KeyboardLayout::gap, widths[row]);
        for (const KeyCap &cap : rows[row]) {
            EXPECT_TRUE(tavrix::KeyCode::isValid(cap.token)) << cap.token.toStdString();
            EXPECT_EQ(cap.display(), cap.token);
            tokens.insert(cap.token);
        }
    }
    EXPECT_EQ(tokens.size(), 45);
    EXPECT_FALSE(tokens.contains(QStringLiteral("\\")));
    EXPECT_FALSE(tokens.contains(QStringLiteral("`")));
    EXPECT_EQ(rows.front().front().token, QStringLiteral("1"));
    EXPECT_EQ(rows[1].front().token, QStringLiteral("Q"));
    EXPECT_EQ(rows[3].back().token, QStringLiteral("/"));
}

TEST(KeyboardLayout, CapsAreIdentifiedByToken)
{
    EXPECT_EQ(KeyCap{QStringLiteral("Q")}, KeyCap{QStringLiteral("Q")});
    EXPECT_EQ(qHash(KeyCap{QStringLiteral("Q")}), qHash(KeyCap{QStringLiteral("Q")}));
    EXPECT_NE(KeyCap{QStringLiteral("Q")}, KeyCap{QStringLiteral("W")});
    EXPECT_EQ(KeyCap{KeyboardLayout::spaceToken}.display(), QStringLiteral("␣"));
}
