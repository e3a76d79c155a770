#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class PanelPrimaryButton;

// What a panel shows when it has nothing to list: a symbol on a circle, a title, an optional
// message and, when both a title and an action are given, a primary button.
class PanelEmptyState : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString icon;
        QString title;
        std::optional<QString> message;
        std::optional<QString> actionTitle;
        std::optional<QString> actionIcon;
        std::function<void()> action;
    };

    PanelEmptyState(Content content, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    // The button, when the state shows one.
    PanelPrimaryButton *actionButton() const { return m_button; }

private:
    PanelPrimaryButton *m_button = nullptr;
};

} // namespace tavrix
