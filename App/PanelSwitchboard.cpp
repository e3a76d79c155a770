#include "App/PanelSwitchboard.h"

namespace tavrix {

void PanelSwitchboard::add(const QString &name, Panel panel)
{
    m_panels.insert(name, std::move(panel));
}

void PanelSwitchboard::addLazy(const QString &name, std::function<Panel()> make)
{
    m_makers.insert(name, std::move(make));
}

bool PanelSwitchboard::isVisible(const QString &name) const
{
    const auto panel = m_panels.constFind(name);
    return panel != m_panels.constEnd() && panel->isVisible();
}

void PanelSwitchboard::build(const QString &name)
{
    if (const std::function<Panel()> make = m_makers.take(name))
        add(name, make());
}

void PanelSwitchboard::toggle(const QString &name, const QStringList &order)
{
    build(name);
    if (isVisible(name)) {
        m_panels.value(name).hide(true);
        return;
    }
    hideOthers(order, name, [](const QString &) { return false; });
    const auto panel = m_panels.constFind(name);
    if (panel != m_panels.constEnd())
        panel->show();
}

void PanelSwitchboard::hideOthers(const QStringList &order, const QString &except,
                                  const std::function<bool(const QString &name)> &restoreFocus) const
{
    for (const QString &name : order) {
        const auto panel = m_panels.constFind(name);
        if (name != except && panel != m_panels.constEnd())
            panel->hide(restoreFocus(name));
    }
}

} // namespace tavrix
