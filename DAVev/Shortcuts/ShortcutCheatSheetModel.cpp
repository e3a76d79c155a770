#include "DAVev/Shortcuts/ShortcutCheatSheetModel.h"

namespace tavrix {

void ShortcutCheatSheetModel::setAppName(const QString &name)
{
    if (name == m_appName)
        return;
    m_appName = name;
    emit appNameChanged();
}

void ShortcutCheatSheetModel::setLoading()
{
    setState(State::loading);
}

void ShortcutCheatSheetModel::apply(const ShortcutScan &scan)
{
    switch (scan.kind) {
    case ShortcutScan::Kind::ready:
        setAppName(scan.appName);
        setState(State::ready, scan.groups);
        break;
    case ShortcutScan::Kind::empty:
        setAppName(scan.appName);
        setState(State::empty, {}, false, scan.noAnswer);
        break;
    case ShortcutScan::Kind::needsPermission: setState(State::needsPermission, {}, scan.busMissing); break;
    }
}

void ShortcutCheatSheetModel::setState(State state, QList<ShortcutGroup> groups, bool busMissing, bool noAnswer)
{
    if (state == m_state && groups == m_groups && busMissing == m_busMissing && noAnswer == m_noAnswer)
        return;
    m_state = state;
    m_groups = std::move(groups);
    m_busMissing = busMissing;
    m_noAnswer = noAnswer;
    emit stateChanged();
}

} // namespace tavrix
