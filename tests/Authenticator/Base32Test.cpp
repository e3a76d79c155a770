#include "DAVev/Authenticator/Engine/Base32.h"

#include "tests/Authenticator/OTPTestSupport.h"

using namespace tavrix;
using tavrix::test::thrownBy;

namespace {

struct Vector {
    const char *bytes;
    const char *padded;
};

// RFC 4648 section 10.
const Vector rfcVectors[] = {
    {"", ""},
    {"f", "MY======"},
    {"fo", "MZXQ===="},
    {"foo", "MZXW6==="},
    {"foob", "MZXW6YQ="},
    {"fooba", "MZXW6YTB"},
    {"foobar", "MZXW6YTBOI======"},
};

QString withSkippedBetweenCharacters(const QString &text)
{
    const QStringList separators{" ", "-", "\t", "\n", "\r\n", "\r", "="};
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i)
        result += text.at(i) + separators.at(i % separators.size());
    return result;
}

QString mixedCase(const QString &text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); i += 2)
        result[i] = result.at(i).toLower();
    return result;
}

} // namespace

TEST(Base32, EncodesTheRfcVectorsWithAndWithoutPadding)
{
    for (const Vector &vector : rfcVectors) {
        const QString padded = QString::fromLatin1(vector.padded);
        EXPECT_EQ(Base32::encode(vector.bytes, true), padded);
        EXPECT_EQ(Base32::encode(vector.bytes, false), QString(padded).remove(u'='));
    }
}

TEST(Base32, DecodesTheRfcVectorsInEveryForgivenSpelling)
{
    for (const Vector &vector : rfcVectors) {
        const QString padded = QString::fromLatin1(vector.padded);
        const QString unpadded = QString(padded).remove(u'=');
        for (const QString &spelling : {padded, unpadded, padded.toLower(), mixedCase(unpadded), withSkippedBetweenCharacters(padded),
                                        withSkippedBetweenCharacters(unpadded.toLower())})
            EXPECT_EQ(Base32::decode(spelling), QByteArray(vector.bytes)) << spelling.toStdString();
    }
}

TEST(Base32, OddSymbolCountsKeepOnlyWholeBytes)
{
    EXPECT_EQ(Base32::decode("M"), QByteArray());
    EXPECT_EQ(Base32::decode("MY").size(), 1);
    EXPECT_EQ(Base32::decode("MZX"), QByteArray("f"));
    EXPECT_EQ(Base32::decode("MZXW6Y"), QByteArray("foo"));
    EXPECT_EQ(Base32::decode("======"), QByteArray());
    EXPECT_EQ(Base32::decode("   "), QByteArray());
    EXPECT_EQ(Base32::decode("MZ=XW=6==="), QByteArray("foo"));
}

TEST(Base32, ReportsTheFirstInvalidCharacterAsAWholeGrapheme)
{
    const struct {
        QString text;
        QString reported;
    } cases[] = {
        {"MZX1W8", "1"},
        {"MZXW0", "0"},
        {"MZ+X", "+"},
        {"MZ/X", "/"},
        {QString::fromUtf8("MZ\u00a0X"), QString::fromUtf8("\u00a0")},
        {QString::fromUtf8("MZ\u00e9X"), QString::fromUtf8("\u00e9")},
        // A letter of the alphabet carrying a combining accent is one character, not "A".
        {QString::fromUtf8("MZA\u0301X"), QString::fromUtf8("A\u0301")},
        {QString::fromUtf8("MZ\U0001F600"), QString::fromUtf8("\U0001F600")},
    };
    for (const auto &c : cases) {
        const auto error = thrownBy([&] { Base32::decode(c.text); });
        EXPECT_EQ(error, OTPError::invalidBase32(c.reported)) << c.text.toStdString();
    }
}

TEST(Base32, RoundTripsAnyBytes)
{
    QByteArray bytes;
    for (int length = 0; length < 40; ++length) {
        EXPECT_EQ(Base32::decode(Base32::encode(bytes, false)), bytes);
        EXPECT_EQ(Base32::decode(Base32::encode(bytes, true)), bytes);
        bytes.append(char(length * 37 + 11));
    }
    EXPECT_EQ(Base32::encode("\x01", true).size(), 8);
    EXPECT_EQ(Base32::encode("\x01", false).size(), 2);
}
