#pragma once

class QLayout;
class QWidget;

namespace tavrix {

// Views that rebuild their content in place: what they replace may be the very control whose
// click led here, so it leaves the widget tree at once (no lookup finds it any more) and is
// deleted once control returns to the event loop.
class LayoutReset {
public:
    static void discardLater(QWidget &widget);
    // Empties `layout`, discarding its widgets that way.
    static void clear(QLayout &layout);
};

} // namespace tavrix
