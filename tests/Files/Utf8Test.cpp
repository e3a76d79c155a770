#include "Platform/Files/Utf8.h"

#include <gtest/gtest.h>

using tavrix::platform::Utf8;

namespace {

const QString markThenA = QString(QChar(0xFEFF)) + u'A';

} // namespace

TEST(Utf8, KeepsALeadingAndAnEmbeddedByteOrderMark)
{
    for (const char *hex : {"efbbbf41", "41efbbbf"}) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        const QString expected = bytes.startsWith('A') ? QString(u'A') + QChar(0xFEFF) : markThenA;
        EXPECT_EQ(Utf8::text(bytes), expected) << hex;
        EXPECT_EQ(Utf8::text(bytes.toStdString()), expected) << hex;
        EXPECT_EQ(Utf8::strictText(bytes), expected) << hex;
    }
    // The same bytes a second time in a row are not a new start.
    EXPECT_EQ(Utf8::text(QByteArray::fromHex("efbbbfefbbbf")), QString(2, QChar(0xFEFF)));
}

TEST(Utf8, StrictTextRefusesMalformedBytesWhereTextReplacesThem)
{
    EXPECT_EQ(Utf8::strictText(QByteArray("a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
    EXPECT_EQ(Utf8::strictText(QByteArray()), QString());
    // Invalid lead, truncated, surrogate, overlong, beyond U+10FFFF, lone continuation.
    for (const char *bad : {"ff", "c3", "eda080", "c0af", "f4908080", "80"}) {
        EXPECT_FALSE(Utf8::strictText(QByteArray::fromHex(bad)).has_value()) << bad;
        EXPECT_TRUE(Utf8::text(QByteArray::fromHex(bad)).contains(QChar::ReplacementCharacter)) << bad;
    }
}
