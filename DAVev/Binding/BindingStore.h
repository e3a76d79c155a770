#pragma once

#include "DAVev/Binding/Binding.h"
#include "DAVev/Core/UnreadRecords.h"
#include "Platform/Files/SaveState.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tavrix {

namespace platform {
class Preferences;
}

// The bindings of one launcher layer: an ordered list kept in memory, announced with
// `bindingsChanged` on every change (before it is saved) and written to the layer's file after
// every change. Each write's outcome goes to `saveState`: after a failed one the list holds in
// memory and is written again at the next change, when a SaveLedger retries, and at quit. A seeded layer starts from the built-in defaults and is brought up to date by
// one-time migrations, each guarded by a preference flag. Main thread only.
class BindingStore : public QObject {
    Q_OBJECT
public:
    // A layer binds at most one action to each of about fifty keys: a few kilobytes. A larger
    // file is set aside.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

    // Loads the layer. A file that exists but cannot be used leaves the store on its defaults
    // in memory, without saving or migrating; the next change saves and keeps that file aside.
    BindingStore(QString fileURL, bool seedDefaults, platform::Preferences &preferences, QObject *parent = nullptr);

    const QList<Binding> &bindings() const { return m_bindings; }
    const QString &fileURL() const { return m_fileURL; }
    // True from a load that found the file present but unreadable until the next successful
    // save: work done on the list meanwhile would overwrite that file.
    bool holdsUnreadableFile() const { return m_holdsUnreadableFile; }
    // The bindings of the file that did not decode: set aside, and kept in the file.
    UnreadRecords::Notice setAside() const { return m_unread.notice(m_fileURL); }

    // Calls `receiver` with the current list at once and then with every new list.
    QMetaObject::Connection observe(QObject *context, std::function<void(const QList<Binding> &)> receiver);

    // The first enabled binding on exactly this token.
    std::optional<Binding> binding(const QString &token) const;

    // Replaces whatever the token had by one new option-only binding at the end of the list.
    void bind(const QString &token, const ActionRef &action, const QString &label);
    // Moves the first binding on `a` to `b` and the first binding on `b`, if any, to `a`.
    void swap(const QString &a, const QString &b);
    // Removes every binding on the token, whatever its state.
    void removeBinding(const QString &token);
    void add(const Binding &binding);
    // Replaces the first binding with the same id; nothing happens when there is none.
    void update(const Binding &binding);
    void remove(const QUuid &id);
    void replaceAll(const QList<Binding> &bindings);
    // Inside an open `platform::SaveBatch` the write waits for the batch's end.
    void save();
    platform::SaveState &saveState() { return m_saveState; }

    // True when this seeded layer was read from its file while none of its migration flags was
    // set: the preferences that held them were lost or reset.
    bool lostMigrationFlags() const { return m_lostMigrationFlags; }
    // One-time migrations guarded by `flags` must not run over a layer read from its file once
    // the preferences were lost: they would replace keys the user has set. Then this logs why
    // `migrations` are skipped, sets every flag and answers true.
    bool keepsBindingsOfLostFlags(const QStringList &flags, const QString &migrations, bool preferencesLost);

    // The 14 built-in bindings of the left layer, with fresh ids on every call.
    static QList<Binding> defaults();

signals:
    void bindingsChanged(const QList<Binding> &bindings);

private:
    struct MigrationStep;
    struct Migration;
    static const QList<Migration> &migrations();

    void load(bool seedDefaults);
    QString fileName() const;
    void runMigrations();
    void runStep(const QString &flag, const MigrationStep &step, QList<Binding> &bindings) const;
    void publish(QList<Binding> bindings);
    void write();

    QString m_fileURL;
    platform::Preferences &m_preferences;
    QList<Binding> m_bindings;
    UnreadRecords m_unread;
    bool m_holdsUnreadableFile = false;
    bool m_readFromFile = false;
    bool m_lostMigrationFlags = false;
    platform::SaveState m_saveState;
};

} // namespace tavrix
