#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrix {

// The texts of one language: every "*.strings" file of its folder, read in file-name order
// (so each area can keep its own file; the first definition of a key wins). A file holds
// lines of the form  "key" = "value";  with /* */ and // comments and the escapes \" \\ \n \t \r.
class StringTable {
public:
    // Nothing when the folder does not exist.
    static std::optional<StringTable> loadFolder(const QString &folder);
    // Adds the entries of one file's text; returns a description of each fault found.
    QStringList parse(const QString &text, const QString &sourceName);

    std::optional<QString> value(const QString &key) const;
    QStringList keys() const { return m_texts.keys(); }
    // The faults of every file read so far, "file:line: what".
    const QStringList &faults() const { return m_faults; }

private:
    QHash<QString, QString> m_texts;
    QStringList m_faults;
};

} // namespace tavrix
