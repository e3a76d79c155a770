#pragma once

#include "DAVev/Help/SettingsSection.h"

#include <QObject>

namespace tavrix {

// Which page the settings window shows; the window follows every change while it is open.
class SettingsNavigation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    SettingsSection section() const { return m_section; }
    // Announced on every write, also when the page stays the same.
    void setSection(SettingsSection section)
    {
        m_section = section;
        emit sectionChanged(section);
    }

signals:
    void sectionChanged(tavrix::SettingsSection section);

private:
    SettingsSection m_section = SettingsSection::account;
};

} // namespace tavrix
