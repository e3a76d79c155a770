#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavrix::platform {

// Small reads of the kernel's text files under a root folder ("/" on a running system, a
// fixture tree in tests). Paths are relative to the root ("proc/stat"). Nothing throws or
// logs: a file that cannot be read is simply absent.
class SystemFiles {
public:
    explicit SystemFiles(QString root = QStringLiteral("/"));

    const QString &root() const { return m_root; }
    QString path(const QString &relative) const;

    std::optional<QByteArray> read(const QString &relative) const;
    // The first line, trimmed; absent when unreadable or empty.
    std::optional<QByteArray> line(const QString &relative) const;
    // A file holding one decimal integer.
    std::optional<std::int64_t> integer(const QString &relative) const;
    bool exists(const QString &relative) const;
    // The names in a folder, sorted; empty when it cannot be listed.
    QStringList entries(const QString &relative) const;
    // Where a symbolic link points; empty when it is not one.
    QString linkTarget(const QString &relative) const;

    // A decimal integer with surrounding blanks; absent for anything else.
    static std::optional<std::int64_t> parseInteger(const QByteArray &text);

private:
    QString m_root;
};

} // namespace tavrix::platform
