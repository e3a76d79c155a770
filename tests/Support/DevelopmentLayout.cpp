#include "tests/Support/DevelopmentLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavrix::test {

QString installDevelopmentLayout(const QString &executable, const QString &root)
{
    const QString built = QFileInfo(executable).path() + QStringLiteral("/DAVev_DAVev.bundle");
    const QString bundle = root + QStringLiteral("/share/tavrix/DAVev_DAVev.bundle");
    if (!QDir().mkpath(root + QStringLiteral("/bin")) || !QFile::copy(executable, root + QStringLiteral("/bin/tavrix")))
        return QStringLiteral("could not copy %1 into %2/bin").arg(executable, root);
    const QDir builtBin = QFileInfo(executable).dir();
    for (const QString &module : builtBin.entryList({QStringLiteral("libtavrix-*.so")}, QDir::Files)) {
        if (!QFile::copy(builtBin.filePath(module), root + QStringLiteral("/bin/") + module))
            return QStringLiteral("could not copy %1 into %2/bin").arg(module, root);
    }
    QDirIterator files(built, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = bundle + source.mid(built.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return QStringLiteral("could not copy %1").arg(target);
    }
    QFile info(bundle + QStringLiteral("/Info.json"));
    if (!info.open(QIODevice::ReadOnly))
        return QStringLiteral("the bundle has no Info.json: %1").arg(info.fileName());
    QJsonObject keys = QJsonDocument::fromJson(info.readAll()).object();
    info.close();
    keys.insert(QStringLiteral("TavrixAPIEnvironment"), QStringLiteral("development"));
    keys.remove(QStringLiteral("TavrixAPIBaseURL"));
    if (!info.open(QIODevice::WriteOnly | QIODevice::Truncate) || info.write(QJsonDocument(keys).toJson()) < 0)
        return QStringLiteral("could not write %1").arg(info.fileName());
    return {};
}

} // namespace tavrix::test
