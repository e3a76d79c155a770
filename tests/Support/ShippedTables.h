#pragma once

#include "DAVev/Core/StringTable.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace tavrix::test {

// One ".strings" file of one language, read on its own so that faults name their file.
struct TableFile {
    QString language; // "de"
    QString name;     // "Settings.strings"
    StringTable table;
    QStringList faults; // "Settings.strings:12: what"

    QString path() const { return language + QStringLiteral(".lproj/") + name; }
};

// Every string file of every "<code>.lproj" folder under `bundleFolder`, by language and name.
inline QList<TableFile> readTableFiles(const QString &bundleFolder)
{
    QList<TableFile> files;
    const QDir bundle(bundleFolder);
    for (const QString &folder : bundle.entryList({QStringLiteral("*.lproj")}, QDir::Dirs, QDir::Name)) {
        const QDir dir(bundle.filePath(folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.strings")}, QDir::Files, QDir::Name)) {
            TableFile file{folder.chopped(6), name, {}, {}};
            QFile source(dir.filePath(name));
            if (source.open(QIODevice::ReadOnly))
                file.faults = file.table.parse(QString::fromUtf8(source.readAll()), name);
            else
                file.faults << name + QStringLiteral(": cannot be read");
            files.append(std::move(file));
        }
    }
    return files;
}

} // namespace tavrix::test
