#include <QCoreApplication>
#include <QProcess>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <string>

// Calendar days are local days: every calendar test must hold whatever the system zone is.
TEST(CalendarTimeZones, TheCalendarTestsPassInBeijingTokyoAndNewYork)
{
    for (const char *zone : {"Asia/Shanghai", "Asia/Tokyo", "America/New_York"}) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=-CalendarTimeZones.TheCalendarTests*:SolarTermsAstronomy.*:NewMoonAstronomy.*"),
                     QStringLiteral("--gtest_brief=1")});
        ASSERT_TRUE(child.waitForFinished(240'000)) << zone;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << zone;
        EXPECT_EQ(child.exitCode(), 0) << "under TZ=" << zone << ":\n" << child.readAll().toStdString();
    }
}

TEST(CalendarTimeZones, IcuAndQtUseTheSameSystemZone)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    std::string icuId;
    zone->getID(id).toUTF8String(icuId);
    const QByteArray qtId = QTimeZone::systemTimeZoneId();
    if (!qEnvironmentVariableIsEmpty("TZ")) {
        EXPECT_EQ(icuId, qgetenv("TZ").toStdString());
    }
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(1'750'000'000);
    int32_t raw = 0;
    int32_t daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone->getOffset(static_cast<UDate>(instant.toMSecsSinceEpoch()), false, raw, daylight, status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ((raw + daylight) / 1000, instant.offsetFromUtc()) << icuId << " vs " << qtId.toStdString();
}
