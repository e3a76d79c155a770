#include "DAVev/Authenticator/AuthRow.h"
#include "DAVev/Authenticator/Engine/OTPGenerator.h"
#include "tests/Authenticator/PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace tavrix;

TEST(AuthRow, CodesAreGroupedInTwoHalvesAndCopiedWithoutTheSpace)
{
    const std::pair<QString, QString> cases[] = {
        {"123456", "123 456"}, {"1234567", "123 4567"}, {"12345678", "1234 5678"}, {"0123456789", "01234 56789"},
        {"12345", "12345"}, {"", ""},
    };
    for (const auto &[code, shown] : cases)
        EXPECT_EQ(AuthRow::grouped(code), shown) << code.toStdString();
    const OTPAccount eight = test::panelOtp("a", "GitHub", OTPType::totp, 30, 0, OTPDigits::eight());
    EXPECT_EQ(AuthRow::face(eight, 1'700'000'010).code.size(), 8) << "the face holds the code as copied";
}

TEST(AuthRow, TitleSubtitleAndInitialFollowWhatTheRecordHolds)
{
    struct Case {
        std::optional<QString> issuer;
        QString name;
        QString title;
        std::optional<QString> subtitle;
        QString initial;
    };
    const Case cases[] = {
        {std::nullopt, "ann@example.com", "ann@example.com", std::nullopt, "A"},
        {"", "bob", "bob", std::nullopt, "B"},
        {"GitHub", "", "GitHub", std::nullopt, "G"},
        {"GitHub", "cat", "GitHub", "cat", "G"},
        {"", "", "", std::nullopt, "?"},
        {"<img src=x>", "é", "<img src=x>", "é", "<"},
    };
    for (const Case &c : cases) {
        OTPAccount otp = test::panelOtp(c.name, c.issuer);
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(AuthRow::title(otp), c.title);
        EXPECT_EQ(AuthRow::subtitle(otp), c.subtitle);
        EXPECT_EQ(AuthRow::initial(otp), c.initial);
    }
    EXPECT_EQ(AuthRow::tileName(test::panelOtp("x", "")), std::nullopt) << "an empty issuer tiles like an absent one";
}

TEST(AuthRow, ACodeRunsOutAtTenSecondsACounterNeverAndADamagedRecordHasNone)
{
    const OTPAccount totp = test::panelOtp("t", "GitHub");
    // A 30 s window starts at 1'700'000'010.
    EXPECT_EQ(AuthRow::face(totp, 1'700'000'029).seconds, 11);
    EXPECT_FALSE(AuthRow::runsOut(AuthRow::face(totp, 1'700'000'029)));
    EXPECT_EQ(AuthRow::face(totp, 1'700'000'030).seconds, 10);
    EXPECT_TRUE(AuthRow::runsOut(AuthRow::face(totp, 1'700'000'030)));
    EXPECT_DOUBLE_EQ(AuthRow::face(totp, 1'700'000'010).progress, 0) << "a window's first instant";

    const OTPAccount hotp = test::panelOtp("h", "Bank", OTPType::hotp, 30, 5);
    const AuthRow::Face counter = AuthRow::face(hotp, 1'700'000'020);
    EXPECT_EQ(counter.code, OTPGenerator::generate(hotp.secret, 5, hotp.algorithm, hotp.digits).value);
    EXPECT_FALSE(counter.seconds);
    EXPECT_FALSE(AuthRow::runsOut(counter));

    OTPAccount damaged = totp;
    damaged.period = 0;
    EXPECT_TRUE(AuthRow::face(damaged, 1'700'000'020).code.isEmpty());
}
