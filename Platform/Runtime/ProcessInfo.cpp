#include "Platform/Runtime/ProcessInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <ctime>

namespace tavrix::platform {

namespace {
std::atomic<bool> underTests{false};
}

QString ProcessInfo::processName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1);
}

bool ProcessInfo::isRunningUnderTests()
{
    return underTests.load();
}

void ProcessInfo::markRunningUnderTests()
{
    underTests.store(true);
}

double ProcessInfo::systemUptime()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

QString ProcessInfo::operatingSystemVersionString()
{
    return QStringLiteral("%1, %2 %3").arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
}

} // namespace tavrix::platform
