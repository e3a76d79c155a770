#pragma once

#include "DAVev/Binding/Binding.h"
#include "DAVev/Help/HelpEntry.h"

#include <QList>

#include <vector>

namespace tavrix {

// The help page's guide: its rows in their fixed order, and the hotkey each row shows, worked
// out from the bindings of the two Option layers as they are now.
class HelpGuide {
public:
    static const std::vector<HelpEntry> &entries();

    // The chip text of `entry`, empty when the row has no hotkey. `left` and `right` are the
    // layers' bindings in stored order; disabled bindings count.
    static QString displayedHotkey(const HelpEntry &entry, const QList<Binding> &left, const QList<Binding> &right,
                                   bool globalArrowShortcuts);
    // "Left", "Right", "Up", "Down" as arrows; every other token as it is.
    static QString symbol(const QString &token);
};

} // namespace tavrix
