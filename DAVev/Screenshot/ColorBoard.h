#pragma once

#include "DAVev/Core/RGBAColor.h"

#include <QWidget>

#include <array>
#include <functional>

namespace tavrix {

// Forty more colours: three rows of ten hues (vivid, deep, pale) and a row of greys from white
// to black, 22-point cells 6 apart with 14 points of padding. A press picks the cell's colour.
class ColorBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int columns = 10;
    static constexpr double cell = 22;
    static constexpr double gap = 6;
    static constexpr double padding = 14;
    using Rows = std::array<std::array<RGBAColor, columns>, 4>;

    explicit ColorBoard(std::function<void(const RGBAColor &)> onPick, QWidget *parent = nullptr);

    // In double precision from hue, saturation and brightness.
    static Rows rows();
    static RGBAColor fromHSB(double hue, double saturation, double brightness);
    QRectF cellRect(int row, int column) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void(const RGBAColor &)> m_onPick;
};

} // namespace tavrix
