#include "DAVev/DevTools/Engine/DevCrypto.h"
#include "tests/DevTools/QtPrinting.h"

#include <gtest/gtest.h>

using tavrix::DevCrypto;
using tavrix::DevMessage;
using Encoding = DevCrypto::Encoding;
using Hash = DevCrypto::Hash;

namespace {

const QString badInput = QStringLiteral("devtools.crypto.err.badinput");
const QString notUtf8 = QStringLiteral("devtools.crypto.err.notutf8");

void expectDecoded(const QString &input, Encoding encoding, const QString &expected, bool urlSafe = false)
{
    const auto result = DevCrypto::decode(input, encoding, urlSafe);
    EXPECT_FALSE(result.error.has_value()) << input.toStdString() << " → " << result.error->key.toStdString();
    EXPECT_EQ(result.text.value_or(QStringLiteral("<none>")), expected) << input.toStdString();
}

void expectDecodeError(const QString &input, Encoding encoding, const QString &key, bool urlSafe = false)
{
    const auto result = DevCrypto::decode(input, encoding, urlSafe);
    EXPECT_FALSE(result.text.has_value()) << input.toStdString();
    EXPECT_EQ(result.error, DevMessage{key}) << input.toStdString();
}

} // namespace

TEST(DevCrypto, RawValuesAreTheMenuLabelsAndMatchExactly)
{
    using tavrix::allCases;
    using tavrix::fromRawValue;
    using tavrix::rawValue;
    QStringList labels;
    for (const Encoding encoding : allCases<Encoding>())
        labels << rawValue(encoding);
    EXPECT_EQ(labels, (QStringList{"Base64", "URL", "Hex", "Unicode \\u", "HTML Entity", "Base32"}));
    EXPECT_EQ(rawValue(Hash::sha1), QStringLiteral("SHA-1"));
    EXPECT_EQ(rawValue(DevCrypto::Padding::none), QStringLiteral("None"));
    EXPECT_EQ(fromRawValue<Hash>(u"CRC32"), Hash::crc32);
    EXPECT_EQ(fromRawValue<Hash>(u"crc32"), std::nullopt);
    EXPECT_EQ(fromRawValue<DevCrypto::Category>(u"aes"), DevCrypto::Category::aes);
    EXPECT_EQ(fromRawValue<DevCrypto::DataFormat>(u"UTF-8"), DevCrypto::DataFormat::utf8);
    EXPECT_EQ(allCases<DevCrypto::AESMode>().size(), 3u);
}

TEST(DevCrypto, DigestsAndChecksumInBothCases)
{
    struct Case {
        Hash hash;
        const char *input;
        const char *expected;
    };
    const Case cases[] = {
        {Hash::md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {Hash::md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {Hash::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {Hash::sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {Hash::sha384, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {Hash::sha512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {Hash::crc32, "abc", "352441c2"},
        {Hash::crc32, "", "00000000"},
        {Hash::crc32, "123456789", "cbf43926"},
        {Hash::crc32, "a", "e8b7be43"},
    };
    for (const Case &c : cases) {
        const QString input = QString::fromUtf8(c.input);
        EXPECT_EQ(DevCrypto::hashText(input, c.hash, false), QString::fromLatin1(c.expected)) << c.input;
        EXPECT_EQ(DevCrypto::hashText(input, c.hash, true), QString::fromLatin1(c.expected).toUpper()) << c.input;
    }
}

TEST(DevCrypto, EncodersGiveTheKnownForms)
{
    struct Case {
        Encoding encoding;
        QString input;
        QString expected;
        bool urlSafe = false;
    };
    const QString fbff = QString::fromUtf8("\xEF\xBF\xBF"); // U+FFFF is EF BF BF
    const Case cases[] = {
        {Encoding::base64, "abc", "YWJj"},
        {Encoding::base64, "a", "YQ=="},
        {Encoding::base64, fbff, "77+/"},
        {Encoding::base64, fbff, "77-_", true},
        {Encoding::base64, "a", "YQ", true},
        {Encoding::url, "a b/é", "a%20b%2F%C3%A9"},
        {Encoding::url, "-._~", "-._~"},
        {Encoding::url, "a+b&c=d", "a%2Bb%26c%3Dd"},
        {Encoding::hex, "AB", "4142"},
        {Encoding::hex, "é", "c3a9"},
        {Encoding::unicode, "é", "\\u00e9"},
        {Encoding::unicode, "A\\", "A\\"},
        {Encoding::unicode, QString::fromUtf8("\xF0\x9F\x98\x80"), "\\ud83d\\ude00"},
        {Encoding::html, "a<b & 'c'", "a&lt;b &amp; &#39;c&#39;"},
        {Encoding::html, "\"x\">", "&quot;x&quot;&gt;"},
        {Encoding::base32, "abc", "MFRGG==="},
        {Encoding::base32, "f", "MY======"},
        {Encoding::base32, "foobar", "MZXW6YTBOI======"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevCrypto::encode(c.input, c.encoding, c.urlSafe), c.expected) << c.input.toStdString();
    for (const Encoding encoding : tavrix::allCases<Encoding>())
        EXPECT_EQ(DevCrypto::encode(QString(), encoding, false), QString());
}

TEST(DevCrypto, Base64OfBytesFbFfUsesBothAlphabets)
{
    // FB FF are not UTF-8, so they reach the encoder only through decoding.
    expectDecodeError(QStringLiteral("+/8="), Encoding::base64, notUtf8);
    expectDecodeError(QStringLiteral("-_8"), Encoding::base64, notUtf8, true);
    // Without the flag "-" and "_" are foreign characters and skipped, leaving one symbol.
    expectDecodeError(QStringLiteral("-_8"), Encoding::base64, badInput, false);
}

TEST(DevCrypto, Base64Decoding)
{
    expectDecoded(QStringLiteral("YWJj"), Encoding::base64, QStringLiteral("abc"));
    expectDecoded(QStringLiteral(" \n YWJj \r\n"), Encoding::base64, QStringLiteral("abc"));
    expectDecoded(QStringLiteral("YQ"), Encoding::base64, QStringLiteral("a"));
    expectDecoded(QStringLiteral("YQ=="), Encoding::base64, QStringLiteral("a"));
    expectDecoded(QStringLiteral("77-_"), Encoding::base64, QString::fromUtf8("\xEF\xBF\xBF"), true);
    expectDecoded(QStringLiteral("YW\r\nJj"), Encoding::base64, QStringLiteral("abc"));
    expectDecoded(QString(), Encoding::base64, QString());
    expectDecodeError(QStringLiteral("Y"), Encoding::base64, badInput);
    expectDecodeError(QStringLiteral("YQ==YQ=="), Encoding::base64, badInput);
}

TEST(DevCrypto, UrlDecoding)
{
    expectDecoded(QStringLiteral("a%20b%2F%C3%A9"), Encoding::url, QStringLiteral("a b/é"));
    expectDecoded(QStringLiteral("a%2fb"), Encoding::url, QStringLiteral("a/b"));
    expectDecoded(QStringLiteral("a+b"), Encoding::url, QStringLiteral("a+b"));
    expectDecoded(QStringLiteral("é"), Encoding::url, QStringLiteral("é"));
    expectDecodeError(QStringLiteral("%zz"), Encoding::url, badInput);
    expectDecodeError(QStringLiteral("abc%4"), Encoding::url, badInput);
    expectDecodeError(QStringLiteral("%FF"), Encoding::url, badInput);
}

TEST(DevCrypto, HexDecoding)
{
    expectDecoded(QStringLiteral("4142"), Encoding::hex, QStringLiteral("AB"));
    expectDecoded(QStringLiteral("41 42"), Encoding::hex, QStringLiteral("AB"));
    expectDecoded(QStringLiteral("41\n42"), Encoding::hex, QStringLiteral("AB"));
    expectDecoded(QStringLiteral("c3A9"), Encoding::hex, QStringLiteral("é"));
    expectDecoded(QStringLiteral("+f"), Encoding::hex, QStringLiteral("\x0F"));
    expectDecoded(QStringLiteral("-0"), Encoding::hex, QString(QChar(0)));
    expectDecoded(QString(), Encoding::hex, QString());
    expectDecodeError(QStringLiteral("414"), Encoding::hex, badInput);
    expectDecodeError(QStringLiteral("0x41"), Encoding::hex, badInput);
    expectDecodeError(QStringLiteral("-1"), Encoding::hex, badInput);
    expectDecodeError(QStringLiteral("++"), Encoding::hex, badInput);
    expectDecodeError(QStringLiteral("ff"), Encoding::hex, notUtf8);
    expectDecodeError(QStringLiteral("eda080"), Encoding::hex, notUtf8); // an encoded surrogate
    expectDecodeError(QStringLiteral("c0af"), Encoding::hex, notUtf8);   // an overlong form
}

TEST(DevCrypto, UnicodeUnescaping)
{
    expectDecoded(QStringLiteral("\\u00e9"), Encoding::unicode, QStringLiteral("é"));
    expectDecoded(QStringLiteral("x\\u00E9y"), Encoding::unicode, QStringLiteral("xéy"));
    expectDecoded(QStringLiteral("\\ud83d\\ude00"), Encoding::unicode, QString::fromUtf8("\xF0\x9F\x98\x80"));
    expectDecoded(QStringLiteral("\\ud83d"), Encoding::unicode, QString(QChar::ReplacementCharacter));
    expectDecoded(QStringLiteral("\\ude00\\ud83d!"), Encoding::unicode,
                  QString(QChar::ReplacementCharacter) + QChar::ReplacementCharacter + u'!');
    for (const char *unchanged : {"\\U00e9", "a\\u00e", "\\u00g9", "\\U0001F600", "\\x41", "\\u{41}", "\\u-001"})
        expectDecoded(QString::fromLatin1(unchanged), Encoding::unicode, QString::fromLatin1(unchanged));
    expectDecoded(QStringLiteral("\\u+041"), Encoding::unicode, QStringLiteral("A"));
    // A CR LF is one character: the escape after it still starts at a whole character.
    expectDecoded(QStringLiteral("\r\n\\u0041"), Encoding::unicode, QStringLiteral("\r\nA"));
}

TEST(DevCrypto, HtmlUnescaping)
{
    expectDecoded(QStringLiteral("&lt;&gt;&amp;&quot;&apos;&nbsp;"), Encoding::html,
                  QStringLiteral("<>&\"'") + QChar(0x00A0));
    expectDecoded(QStringLiteral("&#39;&#x27;&#X27;"), Encoding::html, QStringLiteral("'''"));
    expectDecoded(QStringLiteral("&#65;&#x41;"), Encoding::html, QStringLiteral("AA"));
    expectDecoded(QStringLiteral("&#0;"), Encoding::html, QString(QChar(0)));
    expectDecoded(QStringLiteral("&#x1F600;"), Encoding::html, QString::fromUtf8("\xF0\x9F\x98\x80"));
    for (const char *unchanged : {"&AMP;", "&foo;", "&amp", "&#;", "&#x;", "&#xD800;", "&#x110000;", "&#99999999999;",
                                  "&#-1;", "a & b"})
        expectDecoded(QString::fromLatin1(unchanged), Encoding::html, QString::fromLatin1(unchanged));
    // The ";" must lie within the 12 characters after the "&".
    expectDecoded(QStringLiteral("&#0000000065;"), Encoding::html, QStringLiteral("A"));
    expectDecoded(QStringLiteral("&#00000000065;"), Encoding::html, QStringLiteral("&#00000000065;"));
    expectDecoded(QStringLiteral("&&lt;"), Encoding::html, QStringLiteral("&<"));
}

TEST(DevCrypto, Base32Decoding)
{
    for (const char *input : {"MFRGG===", "mfrgg===", "MFRGG", "MF RGG", "M=F=R=G=G"})
        expectDecoded(QString::fromLatin1(input), Encoding::base32, QStringLiteral("abc"));
    expectDecoded(QStringLiteral("MZXW6YTBOI======"), Encoding::base32, QStringLiteral("foobar"));
    expectDecoded(QStringLiteral("M"), Encoding::base32, QString());
    expectDecoded(QStringLiteral("===="), Encoding::base32, QString());
    expectDecodeError(QStringLiteral("MFRGG1"), Encoding::base32, badInput);
    expectDecodeError(QStringLiteral("MFRGGé"), Encoding::base32, badInput);
    expectDecodeError(QStringLiteral("74"), Encoding::base32, notUtf8); // FF
}

TEST(DevCrypto, EncodingsRoundTripUnicodeText)
{
    const QString text = QString::fromUtf8("Grüße, 世界 \xF0\x9F\x98\x80 <&\"'> a+b/c %");
    for (const Encoding encoding : tavrix::allCases<Encoding>()) {
        for (const bool urlSafe : {false, true}) {
            const auto back = DevCrypto::decode(DevCrypto::encode(text, encoding, urlSafe), encoding, urlSafe);
            EXPECT_EQ(back.text.value_or(QString()), text) << tavrix::rawValue(encoding).toStdString();
        }
    }
}

// U+FEFF is an ordinary character wherever a decoder meets it, first in the text or not.
TEST(DevCrypto, DecodersKeepAByteOrderMark)
{
    const QString mark(QChar(0xFEFF));
    const struct {
        const char *input;
        Encoding encoding;
        QString expected;
    } cases[] = {
        {"&#xFEFF;x", Encoding::html, mark + u'x'},
        {"x&#65279;", Encoding::html, u'x' + mark},
        {"\\ufeffx", Encoding::unicode, mark + u'x'},
        {"%EF%BB%BFx", Encoding::url, mark + u'x'},
        {"77u/eA==", Encoding::base64, mark + u'x'},
        {"efbbbf78", Encoding::hex, mark + u'x'},
        {"565366A=", Encoding::base32, mark + u'x'},
    };
    for (const auto &c : cases)
        expectDecoded(QString::fromLatin1(c.input), c.encoding, c.expected);
    for (const Encoding encoding : tavrix::allCases<Encoding>())
        expectDecoded(DevCrypto::encode(mark + mark, encoding, false), encoding, mark + mark);
}
