#pragma once

#include "DAVev/Core/JsonReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tavrix {

// The records of a stored list that do not decode (damaged, or written by a newer version).
// Each is set aside as it was while the rest of the list loads, travels with the list and is
// written back with it, so that no save drops what the app could not show. Every store that
// reads a list keeps one per list.
class UnreadRecords {
public:
    // What a store set aside as it loaded, for the one notice that says so.
    struct Notice {
        QString file;
        qsizetype count = 0;
        // Where a copy is, or empty when it could not be made: then only `file` holds them.
        QString keptIn;

        // What the user is told, once.
        QString text() const;
    };

    // Each element of the array `list` read by `read`; an element `read` throws on is kept here
    // instead. A `list` that is no array still throws.
    template <typename Read>
    auto readEach(const JsonReader &list, Read read) -> std::vector<decltype(read(std::declval<const JsonReader &>()))>
    {
        std::vector<decltype(read(std::declval<const JsonReader &>()))> out;
        const std::size_t count = list.arraySize();
        out.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            const JsonReader element = list.element(index);
            try {
                out.push_back(read(element));
            } catch (const std::exception &error) {
                keep(element, error);
            }
        }
        return out;
    }

    bool isEmpty() const { return m_records.empty(); }
    qsizetype size() const { return qsizetype(m_records.size()); }
    const std::vector<nlohmann::json> &records() const { return m_records; }
    // Why each did not decode: its place in the list and the member that failed.
    const QStringList &reasons() const { return m_reasons; }

    // Puts the records back after the elements of the array `list`.
    void appendTo(nlohmann::json &list) const;
    // Adds the records of `other` that this lacks (as when two copies of a list merge).
    void unite(const UnreadRecords &other);

    // The records as a JSON array, for a file that keeps them where a person can find them.
    QByteArray toBytes() const;
    // Writes `toBytes` to "<store file>.set-aside" (0600, replaced whole) and says so in the log
    // under `category`, each record by its place and why it did not decode, never by its content.
    // False (the log says why) when the file could not be written.
    bool keepBeside(const QString &storeFile, const QString &category);
    // Writes `bytes` (the records set aside, in the store's own shape) to "<store file>.set-aside"
    // (0600, replaced whole); its name, or empty when it could not be written (the log says why).
    static QString writeBeside(const QString &storeFile, const QByteArray &bytes, const QString &category);
    // The name of the file `keepBeside` wrote; empty before, or when it could not.
    const QString &keptIn() const { return m_keptIn; }
    // The same line in the log, for a store that keeps the file itself (in its own form).
    void log(const QString &category, const QString &storeFile, const QString &keptIn) const;

    Notice notice(const QString &storeFile) const;

    static QString setAsidePath(const QString &storeFile) { return storeFile + QStringLiteral(".set-aside"); }

    bool operator==(const UnreadRecords &other) const { return m_records == other.m_records; }

private:
    void keep(const JsonReader &element, const std::exception &error);

    std::vector<nlohmann::json> m_records;
    // Why each did not decode, by its place in the list.
    QStringList m_reasons;
    QString m_keptIn;
};

} // namespace tavrix
