#pragma once

#include "DAVev/Shortcuts/ShortcutScan.h"

#include <QObject>

namespace tavrix {

// What the cheat sheet shows: the application's name and the content's state, each published
// when it changes. Main thread only.
class ShortcutCheatSheetModel : public QObject {
    Q_OBJECT
public:
    enum class State { ready, loading, needsPermission, empty };

    using QObject::QObject;

    State state() const { return m_state; }
    // ready: the groups in menu order.
    const QList<ShortcutGroup> &groups() const { return m_groups; }
    // needsPermission: the session has no accessibility bus to turn on.
    bool busMissing() const { return m_busMissing; }
    // empty: the application did not answer in time.
    bool noAnswer() const { return m_noAnswer; }
    const QString &appName() const { return m_appName; }

    void setAppName(const QString &name);
    void setLoading();
    // The name before the state; a scan that needs permission keeps the name shown.
    void apply(const ShortcutScan &scan);

signals:
    void stateChanged();
    void appNameChanged();

private:
    void setState(State state, QList<ShortcutGroup> groups = {}, bool busMissing = false, bool noAnswer = false);

    State m_state = State::loading;
    QList<ShortcutGroup> m_groups;
    bool m_busMissing = false;
    bool m_noAnswer = false;
    QString m_appName;
};

} // namespace tavrix
