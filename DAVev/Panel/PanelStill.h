#pragma once

#include <QImage>
#include <QWidget>

namespace tavrix {

// A picture of a widget that stands in for it while it fades: an opacity effect draws nothing
// inside a panel card, whose widgets reach the screen through a graphics proxy. Takes no input.
class PanelStill : public QWidget {
    Q_OBJECT
public:
    explicit PanelStill(QWidget *parent = nullptr);

    // Pictures `widget` as laid out at its present geometry, and takes that geometry.
    void take(QWidget &widget);
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_picture;
    double m_opacity = 1;
};

} // namespace tavrix
