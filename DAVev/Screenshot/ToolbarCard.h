#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;

namespace tavrix {

// A row of the capture toolbar on its card: 8 points of padding, a 12-point rounded dark
// glass with a white hairline and a soft shadow. Items sit 4 points apart, centred vertically.
class ToolbarCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double padding = 8;
    static constexpr double radius = 12;
    // The card's glass, opaque: the ground it is drawn over where nothing shows through.
    static QColor opaqueGlass() { return QColor::fromRgbF(0.08f, 0.08f, 0.09f); }

    // `spacing` between the items' frames.
    explicit ToolbarCard(double spacing, QWidget *parent = nullptr);

    QHBoxLayout *row() const { return m_row; }
    // A divider: 1 × 26 at primary 0.12.
    void addDivider();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QHBoxLayout *m_row;
};

} // namespace tavrix
