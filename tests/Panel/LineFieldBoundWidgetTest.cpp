#include "DAVev/Core/L10n.h"
#include "DAVev/Core/TextBound.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/ToolField.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace tavrix;

// A paste of megabytes on one line keeps the bound's first characters, at once, and a tip under
// the field says the rest was left out; a paste within the bound goes in whole and says nothing.
TEST(LineFieldBound, ALongPasteKeepsTheBoundsFirstCharactersAndSaysSo)
{
    const qsizetype limit = TextBound::plainTextField.lineLength;
    QLineEdit field;
    LineFieldBound::apply(field);
    field.resize(300, 30);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));

    QGuiApplication::clipboard()->setText(QString(limit, u'a'));
    field.paste();
    EXPECT_EQ(field.text().size(), limit);
    EXPECT_FALSE(QToolTip::isVisible()) << "a paste within the bound said something";

    field.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("{\"key\":12345},").repeated(450'000));
    field.paste();
    EXPECT_EQ(field.text(), QStringLiteral("{\"key\":12345},").repeated(450'000).left(limit));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), Lp("editor.cut", limit));
    QToolTip::hideText();
    QGuiApplication::clipboard()->clear();
}

// The toolbox's fields and the other fields drawn like them hold the same bound.
TEST(LineFieldBound, ToolFieldsHoldTheBound)
{
    ToolField field(QStringLiteral("Key"), ToolField::Look{});
    EXPECT_EQ(field.maxLength(), TextBound::plainTextField.lineLength);
}
