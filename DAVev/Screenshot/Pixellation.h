#pragma once

#include <QImage>

#include <vector>

namespace tavrix {

// The still in square cells of one mean colour each, the source of every mosaic. Cells are
// max(width / 48, 10) pixels (fractional: cell k spans [⌊k·s⌋, ⌊(k+1)·s⌋)), counted from the
// still's bottom-left corner. The mean, not a sample: a sample could land on a glyph stroke.
class Pixellation {
public:
    static double cellSize(int pixelWidth);
    // Cell boundaries along one axis of `length` pixels: 0, ⌊s⌋, ⌊2s⌋, … up to `length`.
    static std::vector<int> cellEdges(int length, double cell);
    // Same size and device pixel ratio as `still`; null for a null still.
    static QImage pixellate(const QImage &still);
};

} // namespace tavrix
