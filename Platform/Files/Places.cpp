#include "Platform/Files/Places.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>

namespace tavrix::platform {

namespace {

QString environmentFolder(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return Places::home() + QLatin1Char('/') + fallbackUnderHome;
}

} // namespace

QString Places::home()
{
    const QString value = qEnvironmentVariable("HOME");
    return value.isEmpty() ? QDir::homePath() : QDir::cleanPath(value);
}

QString Places::dataFolder()
{
    return environmentFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Tavrix");
}

QString Places::configFolder()
{
    return environmentFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Tavrix");
}

QString Places::desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString Places::downloads()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString Places::makePrivateTemporaryFolder(const QString &prefix)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir(base).exists())
        base = QDir::tempPath();
    QByteArray pattern = QFile::encodeName(base + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data())) // mkdtemp creates the folder 0700
        return {};
    return QFile::decodeName(pattern);
}

} // namespace tavrix::platform
