#pragma once

#include "DAVev/Help/SettingsSection.h"

#include <QAbstractButton>

#include <functional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class HoverFade;

// One section of the settings sidebar: its symbol and title on an accent fill while selected,
// a faint fill fading in while hovered.
class SettingsSidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSidebarRow(SettingsSection section, const QString &title, bool selected, std::function<void()> action,
                       platform::Scheduler &scheduler, QWidget *parent = nullptr);

    SettingsSection section() const { return m_section; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const;
    QSize sizeHint() const override;
    // The title as drawn: elided to the row's width, the whole title then in the tooltip.
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF titleBox() const;
    void showWholeTitleWhereElided();

    SettingsSection m_section;
    bool m_selected;
    HoverFade *m_hover;
};

} // namespace tavrix
