#pragma once

#include "Platform/Files/SaveState.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <variant>

namespace tavrix::platform {

// The typed key-value store of user preferences. A value keeps its type: reading it as
// another type gives nothing, and an absent key is distinct from false or 0. Every change
// is written at once (or at the end of the open `SaveBatch`), atomically and owner-only, and
// announced with `changed(key)`. Each write's outcome goes to `saveState`: after a failed one
// the values hold in memory and are written again at the next change, when a SaveLedger
// retries, and at quit.
class Preferences : public QObject {
    Q_OBJECT
public:
    using Value = std::variant<bool, qint64, double, QString, QByteArray, QStringList>;

    // Flags, names, short lists and small data: a few kilobytes. A larger file is not read.
    static constexpr qint64 maxFileBytes = 8 * 1024 * 1024;

    // Loads `path` when it exists; an unreadable file is kept aside and the store starts empty.
    explicit Preferences(QString path, QObject *parent = nullptr);

    // What the load did with a file it could not read: where the file was kept aside, or why
    // it could not be moved (then nothing is ever written over it). Nothing when it read well.
    struct Unreadable {
        std::optional<QString> keptAs;
        QString whyNotMoved;
        // Why it was not read, e.g. "too large (209715200 bytes, limit 8388608 bytes)" or "not a
        // regular file (a FIFO)"; empty when its bytes did not decode.
        QString problem;
    };
    const std::optional<Unreadable> &unreadable() const { return m_unreadable; }

    // The keys of the file's entries this version cannot read (of an unknown type or shape).
    // They are no values here, but every write keeps them as they stand until they are set.
    QStringList notUnderstoodKeys() const;

    // $XDG_CONFIG_HOME/Tavrix/preferences.json
    static QString defaultPath();

    const QString &path() const { return m_path; }
    bool contains(const QString &key) const { return m_values.count(key) > 0; }

    std::optional<bool> boolValue(const QString &key) const { return get<bool>(key); }
    std::optional<qint64> intValue(const QString &key) const { return get<qint64>(key); }
    std::optional<double> doubleValue(const QString &key) const { return get<double>(key); }
    std::optional<QString> stringValue(const QString &key) const { return get<QString>(key); }
    std::optional<QByteArray> dataValue(const QString &key) const { return get<QByteArray>(key); }
    std::optional<QStringList> stringListValue(const QString &key) const { return get<QStringList>(key); }

    // The lenient read most flags want: absent or another type gives `fallback`.
    bool boolOr(const QString &key, bool fallback) const { return boolValue(key).value_or(fallback); }

    void set(const QString &key, Value value);
    void remove(const QString &key);

    SaveState &saveState() { return m_saveState; }

signals:
    void changed(const QString &key);

private:
    template <typename T>
    std::optional<T> get(const QString &key) const
    {
        const auto found = m_values.find(key);
        if (found == m_values.end())
            return std::nullopt;
        if (const T *value = std::get_if<T>(&found->second))
            return *value;
        return std::nullopt;
    }

    void load();
    void save();

    QString m_path;
    std::map<QString, Value> m_values;
    std::map<QString, QByteArray> m_notUnderstood; // key → the entry's JSON text
    SaveState m_saveState;
    std::optional<Unreadable> m_unreadable;
};

} // namespace tavrix::platform
