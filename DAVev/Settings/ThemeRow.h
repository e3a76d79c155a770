#pragma once

#include "DAVev/Panel/PanelTheme.h"

#include <QAbstractButton>

#include <functional>

namespace tavrix {

// A theme of the appearance page: a small preview of the theme, its name and description,
// and a filled check circle when it is the chosen one.
class ThemeRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QSize thumbSize{48, 30};

    ThemeRow(PanelTheme theme, bool selected, std::function<void()> action, QWidget *parent = nullptr);

    PanelTheme theme() const { return m_theme; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering; }
    // The theme's picture, or the clay gradient when the theme has none or it is missing.
    static QImage thumb(PanelTheme theme, double devicePixelRatio = 1);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;

private:
    PanelTheme m_theme;
    bool m_selected;
    bool m_hovering = false;
};

} // namespace tavrix
