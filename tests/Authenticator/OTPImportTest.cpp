#include "DAVev/Authenticator/Engine/OTPImport.h"

#include "tests/Authenticator/OTPTestSupport.h"

using namespace tavrix;
using tavrix::test::ProtobufWriter;
using tavrix::test::thrownBy;

namespace {

const QString otpLink = QStringLiteral("otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP");

QString migrationData()
{
    const QByteArray entry = ProtobufWriter().bytesField(1, "k").bytesField(2, "Example:alice").bytes();
    return QString::fromLatin1(ProtobufWriter().bytesField(1, entry).bytes().toBase64());
}

} // namespace

TEST(OTPImport, SendsMigrationLinksToTheMigrationReaderTrimmed)
{
    for (const QString &text : {"otpauth-migration://offline?data=" + migrationData(), "OTPAUTH-Migration://offline?data=" + migrationData(),
                                " \n\totpauth-migration://offline?data=" + migrationData() + "\r\n "}) {
        const QList<OTPAccount> accounts = OTPImport::parse(text);
        ASSERT_EQ(accounts.size(), 1) << text.toStdString();
        EXPECT_EQ(accounts[0].accountName, "alice");
    }
    EXPECT_TRUE(OTPImport::parse("otpauth-migration://offline?data=").isEmpty());
    // Letters reach the reader as written: the error carries them.
    EXPECT_EQ(thrownBy([] { OTPImport::parse(" OTPAUTH-MIGRATION://x "); }), OTPError::malformedURI("OTPAUTH-MIGRATION://x"));
}

TEST(OTPImport, SendsEverythingElseWholeToTheLinkReader)
{
    const QList<OTPAccount> accounts = OTPImport::parse("\u00a0 " + otpLink + " \n");
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].issuer, QStringLiteral("Example"));

    EXPECT_EQ(thrownBy([] { OTPImport::parse("otpauth-migration:data=" + migrationData()); }), OTPError::invalidScheme("otpauth-migration"));
    EXPECT_EQ(thrownBy([] { OTPImport::parse("   "); }), OTPError::invalidScheme(""));
    EXPECT_EQ(thrownBy([] { OTPImport::parse(otpLink + "\n" + otpLink); }).value().kind(), OTPError::Case::malformedURI);
}
