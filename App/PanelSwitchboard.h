#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrix {

// The shell's floating panels by name, and the rule that one shows at a time: showing a panel
// first hides the others, in an order the caller gives. A name that was never added (a panel
// not built yet) is skipped wherever it appears; a lazy panel is built by its first toggle.
// Main thread only.
class PanelSwitchboard {
public:
    struct Panel {
        std::function<bool()> isVisible;
        std::function<void()> show;
        std::function<void(bool restoreFocus)> hide;
    };

    // A panel controller with `isVisible()`, `show()` and `hide(bool restoreFocus)`.
    template <typename Controller>
    static Panel of(Controller &controller)
    {
        return {
            [&controller] { return controller.isVisible(); },
            [&controller] { controller.show(); },
            [&controller](bool restoreFocus) { controller.hide(restoreFocus); },
        };
    }

    void add(const QString &name, Panel panel);
    // A panel made by `make` when it is first toggled; until then it counts as hidden.
    void addLazy(const QString &name, std::function<Panel()> make);
    // Makes a lazy panel now, for a use other than its toggle; nothing when it is made already.
    void build(const QString &name);
    bool isVisible(const QString &name) const;

    // A visible panel is hidden with focus given back; otherwise every other panel of `order`
    // is hidden without giving focus back, and then this one is shown.
    void toggle(const QString &name, const QStringList &order);
    // Hides each panel of `order` except `except`; `restoreFocus` answers for each name.
    void hideOthers(const QStringList &order, const QString &except,
                    const std::function<bool(const QString &name)> &restoreFocus) const;

private:
    QHash<QString, Panel> m_panels;
    QHash<QString, std::function<Panel()>> m_makers;
};

} // namespace tavrix
