#pragma once

#include <QObject>

namespace tavrix::platform {
class LoginItemService;
}

namespace tavrix {

// Whether the application starts at login, for the status menu's entry. Mirrors the
// registration at creation, refresh and toggle; main thread only.
class LoginItemManager : public QObject {
    Q_OBJECT
public:
    explicit LoginItemManager(platform::LoginItemService &service, QObject *parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    void refresh();
    void toggle();

signals:
    void isEnabledChanged(bool enabled);

private:
    void setEnabled(bool enabled);

    platform::LoginItemService &m_service;
    bool m_isEnabled = false;
};

} // namespace tavrix
