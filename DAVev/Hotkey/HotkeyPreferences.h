#pragma once

#include <QObject>

namespace tavrix::platform {
class Preferences;
}

namespace tavrix {

// The two user options that decide which chords the hotkey engine leaves to typing.
// Every set announces the value first and then writes it, even when it did not change.
class HotkeyPreferences : public QObject {
    Q_OBJECT
public:
    static inline const QString globalArrowsKey = QStringLiteral("tv.hotkeys.globalArrows");
    static inline const QString forceLayoutCollisionsKey = QStringLiteral("tv.hotkeys.forceLayoutCollisions");

    explicit HotkeyPreferences(platform::Preferences &defaults, QObject *parent = nullptr);

    bool globalArrowShortcuts() const { return m_globalArrowShortcuts; }
    bool forceLayoutCollisions() const { return m_forceLayoutCollisions; }
    void setGlobalArrowShortcuts(bool enabled);
    void setForceLayoutCollisions(bool enabled);

signals:
    void globalArrowShortcutsChanged(bool enabled);
    void forceLayoutCollisionsChanged(bool enabled);

private:
    platform::Preferences &m_defaults;
    bool m_globalArrowShortcuts;
    bool m_forceLayoutCollisions;
};

} // namespace tavrix
