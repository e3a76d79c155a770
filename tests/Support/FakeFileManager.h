#pragma once

#include <QObject>
#include <QStringList>

namespace tavrix::test {

// The desktop's file manager (org.freedesktop.FileManager1) for a private bus: it notes each
// request as "folders <uris>" or "items <uris>". Register it at "/org/freedesktop/FileManager1".
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList calls;

public slots:
    void ShowFolders(const QStringList &uris, const QString &) { calls << QStringLiteral("folders ") + uris.join(' '); }
    void ShowItems(const QStringList &uris, const QString &) { calls << QStringLiteral("items ") + uris.join(' '); }
};

} // namespace tavrix::test
