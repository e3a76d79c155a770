#pragma once

#include "DAVev/Core/RawEnum.h"
#include "DAVev/DevTools/ToolServices.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace tavrix {

class CrossfadeOverlay;
class PanelPresentation;

// The toolbox's content: the title with its hotkey hint, the tab bar, and the one tool view of
// the selected tab, made afresh whenever its tab is chosen; on screen the change cross-fades.
// No key switches tabs.
class DevToolsPanelView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { json, time, qr, crypto, color };

    static constexpr QSize contentSize{440, 468};

    DevToolsPanelView(DevToolsServices services, PanelPresentation &presentation, QWidget *parent = nullptr);

    static constexpr double tabChangeDuration = 0.15;

    Tab tab() const { return m_tab; }
    void selectTab(Tab tab);
    bool isChangingTab() const;
    QWidget *toolView() const { return m_tool; }
    QAbstractButton &tabButton(Tab tab) const;
    // The root takes the keyboard focus, so that no field holds it after a show or a tab change.
    void takeFocus();
    // What a user left in `previous`, the view this one replaces in another language: its tab,
    // and the JSON tool's text.
    void takeOver(const DevToolsPanelView &previous);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *header();
    QWidget *tabBar();
    QWidget *makeTool(Tab tab);

    DevToolsServices m_services;
    PanelPresentation &m_presentation;
    Tab m_tab = Tab::json;
    QList<QAbstractButton *> m_tabButtons;
    QVBoxLayout *m_toolColumn;
    QWidget *m_tool = nullptr;
    CrossfadeOverlay *m_tabFade;
};

template <>
struct RawValues<DevToolsPanelView::Tab> {
    static constexpr std::array<std::pair<DevToolsPanelView::Tab, const char *>, 5> cases{{
        {DevToolsPanelView::Tab::json, "json"}, {DevToolsPanelView::Tab::time, "time"}, {DevToolsPanelView::Tab::qr, "qr"},
        {DevToolsPanelView::Tab::crypto, "crypto"}, {DevToolsPanelView::Tab::color, "color"},
    }};
};

} // namespace tavrix
