#pragma once

#include "DAVev/Panel/PanelTheme.h"

#include <QColor>

namespace tavrix {

// The launcher card's own colours in one theme; only the launcher view and its key caps use them.
struct PanelPalette {
    QColor panelTop;
    QColor panelBottom;
    QColor border;
    QColor keyBg;
    QColor keyBorder;
    QColor keyText;
    QColor brand;
    QColor sub;
    QColor pillBg;
    QColor pillBorder;
    QColor pillText;
    QColor tooltipBg;
    QColor tooltipText;
    QColor ring;

    // Built anew on every call.
    static PanelPalette make(PanelTheme theme);

    bool operator==(const PanelPalette &other) const = default;
};

} // namespace tavrix
