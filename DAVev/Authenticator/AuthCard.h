#pragma once

#include <QColor>
#include <QWidget>

namespace tavrix {

// The card look of the authenticator's settings: a rounded rectangle filled with one colour
// under a 1-point inner border in another.
class AuthCard : public QWidget {
    Q_OBJECT
public:
    AuthCard(double radius, QColor fill, QColor stroke, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_radius;
    QColor m_fill;
    QColor m_stroke;
};

} // namespace tavrix
