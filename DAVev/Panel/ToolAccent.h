#pragma once

#include "DAVev/Panel/PanelInk.h"

namespace tavrix {

// The small tool panels' own accent: their primary buttons, drop outline and chosen row.
inline QColor toolAccent()
{
    return PanelInk::rgb(0.62, 0.70, 1.00);
}

} // namespace tavrix
