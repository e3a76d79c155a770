#include "DAVev/DevTools/Engine/DevCodec.h"
#include "tests/DevTools/QtPrinting.h"

#include <gtest/gtest.h>

using tavrix::DevCodec;

TEST(DevCodec, Base64OfBytesFbFf)
{
    EXPECT_EQ(DevCodec::base64Encode(QByteArray::fromHex("fbff")), QStringLiteral("+/8="));
    EXPECT_EQ(DevCodec::base64Decode(QStringLiteral("+/8")), QByteArray::fromHex("fbff"));
    EXPECT_EQ(DevCodec::base64Decode(QStringLiteral("+/8=")), QByteArray::fromHex("fbff"));
}

TEST(DevCodec, ReadingRuleForNumbers)
{
    struct Case {
        const char *digits;
        int base;
        quint32 maximum;
        std::optional<quint32> expected;
    };
    const Case cases[] = {
        {"ff", 16, 0xFF, 0xFF},   {"FF", 16, 0xFF, 0xFF},  {"+f", 16, 0xFF, 0x0F}, {"-0", 16, 0xFF, 0},
        {"-00", 10, 0xFF, 0},     {"-1", 16, 0xFF, {}},    {"+", 16, 0xFF, {}},    {"", 10, 0xFF, {}},
        {"100", 16, 0xFF, {}},    {"0100", 16, 0xFFFF, 0x100}, {"1g", 16, 0xFF, {}}, {"a", 10, 0xFF, {}},
        {"4294967295", 10, 0xFFFFFFFF, 0xFFFFFFFFu}, {"4294967296", 10, 0xFFFFFFFF, {}},
        {"99999999999999999999999", 10, 0xFFFFFFFF, {}}, {"+-1", 10, 0xFF, {}}, {"٣", 10, 0xFF, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevCodec::readNumber(QString::fromUtf8(c.digits), c.base, c.maximum), c.expected) << c.digits;
}

TEST(DevCodec, CharactersAreGraphemeClusters)
{
    const QString text = QStringLiteral("a\r\ne\u0301") + QString::fromUtf8("\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3");
    const QList<QStringView> characters = DevCodec::characters(text);
    ASSERT_EQ(characters.size(), 4);
    EXPECT_EQ(characters[1], u"\r\n");
    EXPECT_EQ(characters[2].size(), 2);
    EXPECT_EQ(characters[3].size(), 4);
    EXPECT_TRUE(DevCodec::characters(QString()).isEmpty());
}

