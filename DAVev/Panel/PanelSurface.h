#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace tavrix {

// A rounded rectangle with continuous corners behind a group of controls, filled with each
// colour in turn (a layer over a layer).
class PanelSurface : public QWidget {
    Q_OBJECT
public:
    PanelSurface(QList<QColor> fills, double radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<QColor> m_fills;
    double m_radius;
};

} // namespace tavrix
