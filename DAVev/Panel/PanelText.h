#pragma once

#include <QFont>
#include <QStringList>

namespace tavrix {

// The shared text styles. Sizes are device-independent pixels; the family list is Inter with
// Noto Sans CJK SC for Han, kana and Hangul and Noto Sans Devanagari UI for Hindi ("rounded"
// falls back to the same families).
class PanelText {
public:
    static QFont title() { return font(14, QFont::DemiBold); }
    static QFont section() { return font(10.5, QFont::DemiBold); }
    static QFont label() { return font(11.5, QFont::Medium); }
    static QFont caption() { return font(10.5, QFont::Normal); }
    static QFont hotkey() { return font(10.5, QFont::Medium); }

    static QStringList families();
    static QFont font(double pixelSize, QFont::Weight weight);
    // The theme's monospace family, for values and key chips.
    static QFont monospace(double pixelSize, QFont::Weight weight = QFont::Normal);
};

} // namespace tavrix
