#pragma once

#include <QObject>

namespace tavrix::platform {
class Preferences;
}

namespace tavrix {

// Whether the notch activity view is on, kept in the preference "notchEnabled" (off when absent).
class NotchPrefs : public QObject {
    Q_OBJECT
public:
    static constexpr const char *preferenceKey = "notchEnabled";

    explicit NotchPrefs(platform::Preferences &preferences, QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    // Stores the value and announces it.
    void setEnabled(bool enabled);

signals:
    void enabledChanged(bool enabled);

private:
    platform::Preferences &m_preferences;
    bool m_enabled;
};

} // namespace tavrix
