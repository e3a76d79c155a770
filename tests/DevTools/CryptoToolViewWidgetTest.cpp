#include "DAVev/DevTools/AESSection.h"
#include "DAVev/DevTools/CryptoToolView.h"
#include "DAVev/DevTools/IconButton.h"
#include "DAVev/Panel/MenuButton.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/Panel/SegmentChip.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/DevTools/ToolEditor.h"
#include "DAVev/Panel/WrapTextEdit.h"
#include "DAVev/Panel/ToolField.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/Snapshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace tavrix;
using Category = tavrix::DevCrypto::Category;
using tavrix::test::devtools::click;
using tavrix::test::devtools::ToolHarness;

namespace {

class CryptoToolTest : public ::testing::Test, protected ToolHarness {
protected:
    void SetUp() override
    {
        view.resize(440, 420);
        view.show();
    }
    void type(const QString &text) { view.input().setText(text); }
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&view.input().editor(), Qt::Key_V, Qt::ControlModifier);
    }
    QString out() const { return view.result().out; }
    AESSection &aes() const { return view.aes(); }

    CryptoToolView view{services};
};

} // namespace

TEST_F(CryptoToolTest, HashesTheBytesExactlyAsTyped)
{
    EXPECT_TRUE(view.showsEmpty());
    EXPECT_FALSE(view.copyPill().isVisible());
    EXPECT_TRUE(view.oneWayNote().isVisible());
    EXPECT_EQ(view.algorithmMenu().items().value(view.algorithmMenu().current()), QStringLiteral("MD5"));
    type(QStringLiteral("abc"));
    EXPECT_EQ(out(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_TRUE(view.copyPill().isVisible());
    click(view.toggleChip());
    EXPECT_EQ(out(), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    view.chooseHash(DevCrypto::Hash::crc32);
    EXPECT_EQ(out(), QStringLiteral("352441C2"));
    click(view.toggleChip());
    EXPECT_EQ(out(), QStringLiteral("352441c2"));
    type(QStringLiteral("abc\n"));
    EXPECT_NE(out(), QStringLiteral("352441c2")) << "the line break is input";
    view.chooseHash(DevCrypto::Hash::md5);
    type(QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b"));
    EXPECT_EQ(out(), DevCrypto::hashText(QString::fromUtf8("a\xc2\xa0" "b"), DevCrypto::Hash::md5, false));
    EXPECT_NE(out(), DevCrypto::hashText(QStringLiteral("a b"), DevCrypto::Hash::md5, false));

    click(view.copyPill());
    EXPECT_EQ(pasteboard.text(), out());
    EXPECT_EQ(view.copyPill().text(), QStringLiteral("Copied"));
    type({});
    EXPECT_TRUE(view.showsEmpty());
    EXPECT_FALSE(view.copyPill().isVisible());
}

TEST_F(CryptoToolTest, EncodesAtOnceAndShowsDecodeFailuresAsAnOrangeRow)
{
    type(QStringLiteral("abc"));
    click(view.categoryBar().chip(1));
    EXPECT_EQ(out(), QStringLiteral("YWJj"));
    EXPECT_TRUE(view.toggleChip().isVisible());
    click(view.toggleChip());
    EXPECT_TRUE(view.isToggleOn());
    view.chooseEncoding(DevCrypto::Encoding::hex);
    EXPECT_FALSE(view.toggleChip().isVisible());
    view.chooseEncoding(DevCrypto::Encoding::base64);
    EXPECT_TRUE(view.toggleChip().isVisible());
    EXPECT_TRUE(view.isToggleOn()) << "as it was";
    view.chooseEncoding(DevCrypto::Encoding::url);
    type(QStringLiteral("a b/é"));
    EXPECT_EQ(out(), QStringLiteral("a%20b%2F%C3%A9"));

    view.chooseEncoding(DevCrypto::Encoding::hex);
    click(view.directionBar().chip(1));
    type(QStringLiteral("zz"));
    EXPECT_EQ(view.shownError(), QStringLiteral("The input is not valid for this encoding."));
    EXPECT_FALSE(view.copyPill().isVisible());
    type(QStringLiteral("616263"));
    EXPECT_EQ(out(), QStringLiteral("abc"));
    EXPECT_EQ(view.shownError(), std::nullopt);

    click(view.categoryBar().chip(2));
    EXPECT_EQ(aes().directionBar().selected(), 1) << "decode carries over as decrypt";
}

TEST_F(CryptoToolTest, ANewAESSectionAndItsDice)
{
    click(view.categoryBar().chip(2));
    EXPECT_EQ(aes().directionBar().selected(), 0);
    EXPECT_EQ(aes().modeMenu().items().value(aes().modeMenu().current()), QStringLiteral("CBC"));
    EXPECT_EQ(aes().paddingMenu().items().value(aes().paddingMenu().current()), QStringLiteral("PKCS7"));
    EXPECT_EQ(aes().cipherMenu().items(), (QStringList{QStringLiteral("Base64"), QStringLiteral("Hex")}));
    type(QStringLiteral("x"));
    EXPECT_EQ(view.shownError(), QStringLiteral("The key must be 16, 24 or 32 bytes long."));

    struct Dice {
        DevCrypto::DataFormat format;
        int keyLength;
        int cbcIV;
        int gcmIV;
    };
    const Dice cases[] = {{DevCrypto::DataFormat::utf8, 32, 16, 12}, {DevCrypto::DataFormat::hex, 64, 32, 24},
                          {DevCrypto::DataFormat::base64, 44, 24, 16}};
    for (const Dice &c : cases) {
        aes().chooseKeyFormat(c.format);
        aes().chooseIVFormat(c.format);
        aes().chooseMode(DevCrypto::AESMode::cbc);
        click(aes().keyDice());
        click(aes().ivDice());
        EXPECT_EQ(aes().keyField().text().size(), c.keyLength);
        EXPECT_EQ(aes().ivField().text().size(), c.cbcIV);
        aes().chooseMode(DevCrypto::AESMode::gcm);
        click(aes().ivDice());
        EXPECT_EQ(aes().ivField().text().size(), c.gcmIV);
    }
}

TEST_F(CryptoToolTest, GCMHidesPaddingAndECBTheIV)
{
    click(view.categoryBar().chip(2));
    aes().keyField().setText(QStringLiteral("0123456789abcdef"));
    aes().ivField().setText(QStringLiteral("0123456789abcdef"));
    type(QStringLiteral("hello"));
    ASSERT_EQ(view.shownError(), std::nullopt);
    aes().chooseMode(DevCrypto::AESMode::gcm);
    EXPECT_FALSE(aes().paddingMenu().isVisible());
    EXPECT_EQ(view.shownError(), QStringLiteral("The IV must be 12 bytes long."));
    click(aes().ivDice());
    EXPECT_EQ(view.shownError(), std::nullopt);
    aes().chooseMode(DevCrypto::AESMode::ecb);
    EXPECT_FALSE(aes().ivRow().isVisible());
    const QString ecb = out();
    aes().ivField().setText(QStringLiteral("whatever"));
    EXPECT_EQ(out(), ecb) << "the IV plays no part in ECB";
    aes().chooseKeyFormat(DevCrypto::DataFormat::hex);
    EXPECT_EQ(aes().keyField().text(), QStringLiteral("0123456789abcdef")) << "not converted";
    EXPECT_EQ(view.shownError(), QStringLiteral("The key must be 16, 24 or 32 bytes long.")) << "8 bytes read as hex";
}

TEST_F(CryptoToolTest, RoundTripsThroughThePasteboardInEveryMode)
{
    click(view.categoryBar().chip(2));
    aes().keyField().setText(QStringLiteral("0123456789abcdef0123456789abcdef"));
    const QString plain = QStringLiteral("Grüße, 世界 \n and more than one block of text");
    for (const DevCrypto::AESMode mode : {DevCrypto::AESMode::cbc, DevCrypto::AESMode::gcm, DevCrypto::AESMode::ecb}) {
        for (const DevCrypto::DataFormat format : {DevCrypto::DataFormat::base64, DevCrypto::DataFormat::hex}) {
            aes().chooseMode(mode);
            click(aes().ivDice());
            aes().chooseCipherFormat(format);
            view.setDecoding(false);
            type(plain);
            ASSERT_EQ(view.shownError(), std::nullopt);
            click(view.copyPill());
            click(aes().directionBar().chip(1));
            type(*pasteboard.text());
            EXPECT_EQ(out(), plain) << rawValue(mode).toStdString() << " " << rawValue(format).toStdString();
        }
    }
    view.setDecoding(false);
    aes().chooseMode(DevCrypto::AESMode::cbc);
    aes().choosePadding(DevCrypto::Padding::none);
    type(QStringLiteral("12345"));
    EXPECT_EQ(view.shownError(), QStringLiteral("Without padding the input must be a whole number of 16-byte blocks."));
}

// Every output is laid out on the main thread: the input takes no paste that could make one
// longer than the output lays out within a frame.
TEST_F(CryptoToolTest, APastePastTheInputsBoundIsRefusedAndSaysSo)
{
    const QString tooLong = QStringLiteral("Too long for the editor, which holds at most 10000 characters. Nothing was changed.");
    const QString atBound = QStringLiteral("0123456789").repeated(1'000);
    const struct {
        const char *name;
        QString before;
        QString pasted;
        bool select;
        bool refused;
    } cases[] = {
        {"a text of the bound's length", {}, atBound, false, false},
        {"one character more", {}, atBound + u'0', false, true},
        {"a paste that adds to a text", atBound.first(9'990), QStringLiteral("01234567890"), false, true},
        {"a paste that replaces the whole text", atBound.first(9'990), atBound, true, false},
        {"ten times the bound", {}, atBound.repeated(10), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        type(c.before);
        if (c.select)
            view.input().editor().selectAll();
        else
            view.input().editor().select(c.before.size(), c.before.size());
        paste(c.pasted);
        const QString kept = c.refused ? c.before : c.select ? c.pasted : c.before + c.pasted;
        EXPECT_TRUE(view.input().text() == kept) << view.input().text().size() << " characters kept";
        EXPECT_EQ(view.shownError(), c.refused ? std::optional(tooLong) : std::nullopt);
        EXPECT_EQ(view.copyPill().isVisible(), !c.refused);
        if (!c.refused) {
            EXPECT_EQ(out(), DevCrypto::hashText(kept, DevCrypto::Hash::md5, false));
        }
    }
    type(QStringLiteral("abc"));
    EXPECT_EQ(view.shownError(), std::nullopt) << "the next change shows the output again";
    EXPECT_EQ(out(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

// Encoded text wraps anywhere, since wrapping a line without word boundaries at words costs the
// square of its length; decoded text keeps to words.
TEST_F(CryptoToolTest, NoInputAtTheBoundMakesAnOutputPastTheOutputsLimit)
{
    type(QStringLiteral("abc"));
    click(view.categoryBar().chip(1));
    ASSERT_EQ(view.output().wordWrapMode(), QTextOption::WrapAnywhere);
    view.setDecoding(true);
    type(QStringLiteral("YWJj"));
    EXPECT_EQ(view.output().wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    view.setDecoding(false);

    const qsizetype bound = CryptoToolView::inputBound.length;
    const QString threeBytes = QString(bound, QChar(0x4E2D));
    const QString quotes = QString(bound, u'"');
    const QString surrogates = QStringLiteral("\U0001F600").repeated(bound / 2);
    qsizetype longest = 0;
    for (const QString &input : {threeBytes, quotes, surrogates}) {
        type({});
        paste(input);
        ASSERT_TRUE(view.input().text() == input) << "taken at the bound";
        for (const DevCrypto::Encoding encoding : allCases<DevCrypto::Encoding>()) {
            view.chooseEncoding(encoding);
            EXPECT_LE(out().size(), CryptoToolView::outputLimit) << rawValue(encoding).toStdString();
            longest = std::max(longest, out().size());
        }
        click(view.categoryBar().chip(2));
        aes().keyField().setText(QStringLiteral("0123456789abcdef"));
        aes().chooseCipherFormat(DevCrypto::DataFormat::hex);
        for (const DevCrypto::AESMode mode : {DevCrypto::AESMode::cbc, DevCrypto::AESMode::gcm, DevCrypto::AESMode::ecb}) {
            aes().chooseMode(mode);
            click(aes().ivDice());
            ASSERT_EQ(view.shownError(), std::nullopt);
            EXPECT_LE(out().size(), CryptoToolView::outputLimit) << rawValue(mode).toStdString();
        }
        click(view.categoryBar().chip(1));
    }
    EXPECT_EQ(longest, CryptoToolView::outputLimit) << "URL encoding of a three-byte character is the widest";
    EXPECT_EQ(view.output().wordWrapMode(), QTextOption::WrapAnywhere);
}
