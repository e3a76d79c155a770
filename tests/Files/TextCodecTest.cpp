#include "Platform/Files/TextCodec.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using tavrix::platform::TextCodec;

TEST(TextCodec, DecodesStrictlyOrNotAtAll)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *encoding;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"UTF-8", "caf\xC3\xA9", "UTF-8", QStringLiteral("café")},
        {"a mark is not taken off", "\xEF\xBB\xBF" "a", "UTF-8", QStringLiteral("\uFEFFa")},
        {"invalid UTF-8", "caf\xE9", "UTF-8", std::nullopt},
        {"a sequence cut short at the end", "\xE4\xB8", "UTF-8", std::nullopt},
        {"GB 18030", "\xD6\xD0\xCE\xC4", "gb18030", QStringLiteral("中文")},
        {"GB 18030 lead byte before a line feed", "\xE9\n", "gb18030", std::nullopt},
        {"Windows-1252", "caf\xE9 \x80", "windows-1252", QStringLiteral("café €")},
        {"a byte Windows-1252 leaves undefined", "ok\x9D", "windows-1252", std::nullopt},
        {"Mac OS Roman", "\x81\x8E", "macintosh", QStringLiteral("\u00C5\u00E9")},
        {"UTF-16 LE", QByteArray("a\0\x2D\x4E", 4), "UTF-16LE", QStringLiteral("a中")},
        {"UTF-16 of an odd length", QByteArray("a\0b", 3), "UTF-16LE", std::nullopt},
        {"an unknown encoding", "a", "no-such-encoding", std::nullopt},
        {"nothing", "", "UTF-8", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextCodec::decode(c.bytes, QString::fromLatin1(c.encoding)), c.text);
    }
}

TEST(TextCodec, EncodesOnlyWhatTheEncodingHolds)
{
    EXPECT_EQ(TextCodec::encode(QStringLiteral("café €"), QStringLiteral("windows-1252")), QByteArray("caf\xE9 \x80"));
    EXPECT_FALSE(TextCodec::encode(QStringLiteral("中"), QStringLiteral("windows-1252")).has_value());
    EXPECT_FALSE(TextCodec::encode(QStringLiteral("\u0081"), QStringLiteral("windows-1252")).has_value())
        << "a byte the code page leaves undefined";
    EXPECT_TRUE(TextCodec::encode(QStringLiteral("中\U0001F600"), QStringLiteral("gb18030")).has_value());
    EXPECT_EQ(TextCodec::encode(QStringLiteral("a"), QStringLiteral("UTF-16BE")), QByteArray("\0a", 2));
    EXPECT_FALSE(TextCodec::encode(QString(QChar(0xD800)), QStringLiteral("UTF-16LE")).has_value()) << "a lone surrogate";
}

TEST(TextCodec, ByteOrderMarksNameTheirEncoding)
{
    struct Case {
        QByteArray bytes;
        const char *encoding;
        int length;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFx", "UTF-8", 3},
        {QByteArray("\xFF\xFE\0\0", 4), "UTF-32LE", 4},
        {QByteArray("\0\0\xFE\xFF", 4), "UTF-32BE", 4},
        {"\xFF\xFEx", "UTF-16LE", 2},
        {"\xFE\xFFx", "UTF-16BE", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding);
        const auto mark = TextCodec::detectByteOrderMark(c.bytes);
        ASSERT_TRUE(mark.has_value());
        EXPECT_EQ(mark->encoding, QString::fromLatin1(c.encoding));
        EXPECT_EQ(mark->length, c.length);
        EXPECT_EQ(TextCodec::byteOrderMark(mark->encoding), c.bytes.left(c.length));
    }
    EXPECT_FALSE(TextCodec::detectByteOrderMark(QByteArray("# x")).has_value());
    EXPECT_EQ(TextCodec::byteOrderMark(QStringLiteral("gb18030")), QByteArray());
}
