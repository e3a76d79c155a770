#pragma once

#include "DAVev/Panel/PanelSurface.h"

#include <functional>

class QAbstractButton;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class HoverFade;

// One page in the city manager's list: its symbol and title, a check when it is the page on
// show, and for saved places a delete button while the pointer is over the row.
class WeatherManagerRow : public PanelSurface {
    Q_OBJECT
public:
    static constexpr double hoverDuration = 0.12;

    struct Content {
        QString icon;
        QString title;
        bool selected = false;
        std::function<void()> onTap;
        std::function<void()> onDelete; // empty: the row cannot be deleted
    };

    WeatherManagerRow(Content content, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    bool isSelected() const { return m_selected; }
    QAbstractButton &mainButton() const { return *m_main; }
    // Nothing for a row that cannot be deleted.
    QAbstractButton *deleteButton() const { return m_delete; }
    HoverFade &hover() const { return *m_hover; }

private:
    QString m_title;
    bool m_selected;
    QAbstractButton *m_main;
    QAbstractButton *m_delete = nullptr;
    HoverFade *m_hover;
};

} // namespace tavrix
