#include "DAVev/Core/ModuleBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace tavrix {

namespace {

const QString bundleName = QStringLiteral("DAVev_DAVev.bundle");

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString folderOfThisCode()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&folderOfThisCode), &info) == 0 || !info.dli_fname)
        return executableFolder();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

QStringList ModuleBundle::candidates()
{
    const QString exe = executableFolder();
    QStringList list{
        QDir::cleanPath(exe + QStringLiteral("/../share/tavrix/") + bundleName),
        folderOfThisCode() + QLatin1Char('/') + bundleName,
        exe + QLatin1Char('/') + bundleName,
    };
    list.removeDuplicates();
    return list;
}

platform::Bundle ModuleBundle::locateOrStop(const QStringList &candidates)
{
    auto bundle = platform::Bundle::locate(candidates);
    if (!bundle) {
        std::fprintf(stderr, "%s\n", missingMessage);
        std::abort();
    }
    return *bundle;
}

const platform::Bundle &ModuleBundle::get()
{
    static const platform::Bundle found = locateOrStop(candidates());
    return found;
}

} // namespace tavrix
