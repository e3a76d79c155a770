#include "DAVev/Core/L10n.h"
#include "DAVev/DevTools/Engine/DevCrypto.h"
#include "DAVev/DevTools/Engine/DevJSON.h"
#include "tests/DevTools/QtPrinting.h"

#include <gtest/gtest.h>

using tavrix::DevMessage;
using tavrix::L10n;

namespace {

const char *const keys[] = {
    "devtools.crypto.err.badinput", "devtools.crypto.err.notutf8", "devtools.crypto.err.key",
    "devtools.crypto.err.keylen",   "devtools.crypto.err.iv",      "devtools.crypto.err.ivlen",
    "devtools.crypto.err.blocklen", "devtools.crypto.err.encrypt", "devtools.crypto.err.decrypt",
    "devtools.json.valid",          "devtools.json.keys",          "devtools.json.items",
    "devtools.json.invalid",
};

class DevResultText : public ::testing::Test {
protected:
    void TearDown() override { L10n::setStoredChoice(std::nullopt); }
};

} // namespace

TEST_F(DevResultText, EveryKeyHasEnglishAndChineseText)
{
    for (const char *code : {"en", "zh-Hans"}) {
        L10n::setStoredChoice(QString::fromLatin1(code));
        QStringList seen;
        for (const char *key : keys) {
            const QString text = DevMessage{QString::fromLatin1(key), 1}.text();
            EXPECT_NE(text, QString::fromLatin1(key)) << code;
            EXPECT_FALSE(seen.contains(text)) << key;
            seen << text;
        }
    }
}

TEST_F(DevResultText, NumbersFillThePlaceholder)
{
    L10n::setStoredChoice(QStringLiteral("en"));
    const tavrix::DevCrypto::AESParams gcm{tavrix::DevCrypto::AESMode::gcm, QString(16, u'k'), tavrix::DevCrypto::DataFormat::utf8,
                                           QStringLiteral("short"), tavrix::DevCrypto::DataFormat::utf8,
                                           tavrix::DevCrypto::Padding::pkcs7, tavrix::DevCrypto::DataFormat::hex};
    const auto result = tavrix::DevCrypto::aesEncrypt(QStringLiteral("x"), gcm);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->text(), QStringLiteral("The IV must be 12 bytes long."));
    EXPECT_EQ(tavrix::DevJSON::inspect(QStringLiteral("[1,2,3]")).summary->text(), QStringLiteral("Valid JSON · 3 items"));
    EXPECT_EQ(tavrix::DevJSON::inspect(QStringLiteral("\"") + QChar(0xD800) + u'"').error,
              QStringLiteral("The text is not valid JSON."));
}
