#include "DAVev/Authenticator/Engine/OTPGenerator.h"

#include "tests/Authenticator/OTPTestSupport.h"

#include <limits>

using namespace tavrix;

namespace {

const QByteArray sha1Seed = "12345678901234567890";
const QByteArray sha256Seed = "12345678901234567890123456789012";
const QByteArray sha512Seed = "1234567890123456789012345678901234567890123456789012345678901234";

OTPAccount timeBased(QByteArray secret, OTPAlgorithm algorithm = OTPAlgorithm::sha1, OTPDigits digits = OTPDigits::six(), qint64 period = 30)
{
    return OTPAccount{QUuid::createUuid(), std::nullopt, QStringLiteral("alice"), OTPType::totp, secret, algorithm, digits, period, 0};
}

QDateTime at(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC);
}

} // namespace

TEST(OTPGenerator, ReproducesRfc4226AppendixD)
{
    const char *six[] = {"755224", "287082", "359152", "969429", "338314", "254676", "287922", "162583", "399871", "520489"};
    const char *ten[] = {"1284755224", "1094287082", "0137359152", "1726969429", "1640338314",
                         "0868254676", "1918287922", "0082162583", "0673399871", "0645520489"};
    for (quint64 counter = 0; counter < 10; ++counter) {
        EXPECT_EQ(OTPGenerator::generate(sha1Seed, counter, OTPAlgorithm::sha1, OTPDigits::six()), (OTPCode{six[counter], counter}));
        EXPECT_EQ(OTPGenerator::generate(sha1Seed, counter, OTPAlgorithm::sha1, *OTPDigits::fromRaw(10)).value, ten[counter]);
    }
    EXPECT_EQ(OTPGenerator::generate(sha1Seed, 0, OTPAlgorithm::sha1, *OTPDigits::fromRaw(1)).value, "4");
}

TEST(OTPGenerator, ReproducesRfc6238AppendixB)
{
    const struct {
        qint64 time;
        quint64 counter;
        const char *sha1;
        const char *sha256;
        const char *sha512;
    } vectors[] = {
        {59, 0x1, "94287082", "46119246", "90693936"},
        {1111111109, 0x23523EC, "07081804", "68084774", "25091201"},
        {1111111111, 0x23523ED, "14050471", "67062674", "99943326"},
        {1234567890, 0x273EF07, "89005924", "91819424", "93441116"},
        {2000000000, 0x3F940AA, "69279037", "90698825", "38618901"},
        {20000000000, 0x27BC86AA, "65353130", "77737706", "47863826"},
    };
    for (const auto &v : vectors) {
        const auto state = [&](const QByteArray &seed, OTPAlgorithm algorithm) {
            return OTPGenerator::totp(timeBased(seed, algorithm, OTPDigits::eight()), at(double(v.time)));
        };
        EXPECT_EQ(state(sha1Seed, OTPAlgorithm::sha1).code, v.sha1) << v.time;
        EXPECT_EQ(state(sha256Seed, OTPAlgorithm::sha256).code, v.sha256) << v.time;
        EXPECT_EQ(state(sha512Seed, OTPAlgorithm::sha512).code, v.sha512) << v.time;
        EXPECT_EQ(state(sha1Seed, OTPAlgorithm::sha1).counter, v.counter) << v.time;
    }
}

TEST(OTPGenerator, TotpWindowAtItsEdges)
{
    const OTPAccount account = timeBased(sha1Seed);
    const TOTPState start = OTPGenerator::totp(account, at(60));
    EXPECT_EQ(start.counter, 2u);
    EXPECT_EQ(start.secondsRemaining, 30);
    EXPECT_EQ(start.progress, 0.0);
    EXPECT_EQ(start.windowStart, at(60));
    EXPECT_EQ(start.windowEnd, at(90));

    const TOTPState late = OTPGenerator::totp(account, at(89.5));
    EXPECT_EQ(late.counter, 2u);
    EXPECT_EQ(late.secondsRemaining, 1);
    EXPECT_DOUBLE_EQ(late.progress, 29.5 / 30);

    const TOTPState middle = OTPGenerator::totp(account, at(70.25));
    EXPECT_EQ(middle.secondsRemaining, 20);
    EXPECT_DOUBLE_EQ(middle.progress, 10.25 / 30);
}

TEST(OTPGenerator, TotpBefore1970CountsAsTheEpoch)
{
    const TOTPState state = OTPGenerator::totp(timeBased(sha1Seed), at(-1000));
    EXPECT_EQ(state.counter, 0u);
    EXPECT_EQ(state.windowStart, at(0));
    EXPECT_EQ(state.secondsRemaining, 30);
    EXPECT_EQ(state.progress, 0.0);
    EXPECT_EQ(state.code, OTPGenerator::generate(sha1Seed, 0, OTPAlgorithm::sha1, OTPDigits::six()).value);
}

TEST(OTPGenerator, LongerPeriodsGiveLongerWindows)
{
    const QDateTime instant = at(1234567890.7);
    const TOTPState thirty = OTPGenerator::totp(timeBased(sha1Seed), instant);
    const TOTPState sixty = OTPGenerator::totp(timeBased(sha1Seed, OTPAlgorithm::sha1, OTPDigits::six(), 60), instant);
    EXPECT_EQ(sixty.counter, thirty.counter / 2);
    EXPECT_EQ(sixty.windowStart.secsTo(sixty.windowEnd), 60);
    EXPECT_EQ(thirty.windowStart.secsTo(thirty.windowEnd), 30);
}

TEST(OTPGenerator, PeriodsThatCannotBeATimeStepHaveADefinedState)
{
    for (qint64 period : {qint64(0), qint64(-5), std::numeric_limits<qint64>::min()}) {
        const OTPAccount account = timeBased(sha1Seed, OTPAlgorithm::sha1, OTPDigits::six(), period);
        const TOTPState state = OTPGenerator::totp(account, at(1234567890));
        EXPECT_EQ(state, (TOTPState{QString(), 0, 0, 0, at(0), at(0)})) << period;
        EXPECT_FALSE(OTPGenerator::totpMatches(state.code, account, at(1234567890), 1)) << period;
    }
    const OTPAccount endless = timeBased(sha1Seed, OTPAlgorithm::sha1, OTPDigits::six(), std::numeric_limits<qint64>::max());
    const TOTPState state = OTPGenerator::totp(endless, at(1234567890));
    EXPECT_EQ(state.counter, 0u);
    EXPECT_GT(state.secondsRemaining, 0);
    EXPECT_TRUE(state.windowEnd.isValid());
    EXPECT_GT(state.windowEnd, at(1234567890));
}

TEST(OTPGenerator, DriftMatching)
{
    const OTPAccount account = timeBased(sha1Seed);
    const QDateTime now = at(1111111111);
    const quint64 step = OTPGenerator::totp(account, now).counter;
    const auto codeAt = [&](quint64 counter) { return OTPGenerator::generate(sha1Seed, counter, OTPAlgorithm::sha1, OTPDigits::six()).value; };

    for (quint64 counter : {step - 1, step, step + 1})
        EXPECT_TRUE(OTPGenerator::totpMatches(codeAt(counter), account, now, 1));
    EXPECT_FALSE(OTPGenerator::totpMatches(codeAt(step + 2), account, now, 1));
    EXPECT_FALSE(OTPGenerator::totpMatches(codeAt(step - 1), account, now, 0));
    EXPECT_TRUE(OTPGenerator::totpMatches(codeAt(step), account, now, 0));
    EXPECT_FALSE(OTPGenerator::totpMatches(codeAt(step), account, now, -1));

    const QString current = codeAt(step);
    EXPECT_FALSE(OTPGenerator::totpMatches(current.left(3) + u' ' + current.mid(3), account, now, 1));
    EXPECT_FALSE(OTPGenerator::totpMatches(u' ' + current, account, now, 1));
}

TEST(OTPGenerator, DriftAtTheFirstStepTriesNoStepBeforeIt)
{
    const OTPAccount account = timeBased(sha1Seed);
    const auto codeAt = [](quint64 counter) { return OTPGenerator::generate(sha1Seed, counter, OTPAlgorithm::sha1, OTPDigits::six()).value; };
    EXPECT_TRUE(OTPGenerator::totpMatches(codeAt(0), account, at(10), 1));
    EXPECT_TRUE(OTPGenerator::totpMatches(codeAt(1), account, at(10), 1));
    EXPECT_FALSE(OTPGenerator::totpMatches(codeAt(std::numeric_limits<quint64>::max()), account, at(10), 1));
}

TEST(OTPGenerator, HotpLeavesTheCounterToTheCaller)
{
    OTPAccount account = timeBased(sha1Seed);
    account.type = OTPType::hotp;
    account.counter = 4;
    EXPECT_EQ(OTPGenerator::hotp(account), OTPGenerator::hotp(account));
    EXPECT_EQ(OTPGenerator::hotp(account).value, "338314");
    const OTPAccount next = OTPGenerator::advanced(account);
    EXPECT_EQ(next.counter, 5u);
    EXPECT_EQ(OTPGenerator::hotp(next).value, "254676");
    account.counter = std::numeric_limits<quint64>::max();
    EXPECT_EQ(OTPGenerator::advanced(account).counter, 0u);
}

TEST(OTPGenerator, EmptySecretStillGivesACode)
{
    EXPECT_EQ(OTPGenerator::generate(QByteArray(), 0, OTPAlgorithm::sha256, OTPDigits::six()).value.size(), 6);
}
