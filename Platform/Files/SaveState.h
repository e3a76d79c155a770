#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tavrix::platform {

// Whether what one store holds in memory is on disk. The store records the outcome of each of
// its writes here; a failure is announced once (`failed`), until a write succeeds again
// (`recovered`). The store says how it writes its data again and how it gets everything onto
// disk before the process ends; a `SaveLedger` watching it uses both. Main thread only.
class SaveState : public QObject {
    Q_OBJECT
public:
    // `name` is the store's file name, as stderr, the log and the next start say it.
    explicit SaveState(QString name, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    // For a store whose name says what it holds, which changes.
    void setName(QString name) { m_name = std::move(name); }
    bool failing() const { return m_reason.has_value(); }
    // Why the latest write failed; empty when written.
    QString reason() const { return m_reason.value_or(QString()); }

    // `writeAgain` starts a write of the current data (its outcome is recorded when it ends);
    // `finish` writes whatever is pending or failed and returns once that is done. Without a
    // `finish`, a failing store is written again.
    void setWriter(std::function<void()> writeAgain, std::function<void()> finish = {});

    // Nothing when the write succeeded, else the reason it failed.
    void record(const std::optional<QString> &error);

    void writeAgain();
    void finish();

signals:
    void failed(const QString &reason);
    void recovered();

private:
    QString m_name;
    std::optional<QString> m_reason;
    std::function<void()> m_writeAgain;
    std::function<void()> m_finish;
};

} // namespace tavrix::platform
